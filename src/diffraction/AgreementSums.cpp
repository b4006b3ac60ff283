#include "diffraction/AgreementSums.h"

namespace Tessera {
namespace {

// Adds term(i) for i = begin .. end - 1 to the lanes of the sums, the term of
// position i - begin to lane (i - begin) % SumLanes. The full blocks keep the
// lanes in registers and vectorize; the lane order is that of a plain loop.
template <int SumCount, class Term>
inline void AddToLanes(long begin, long end, LaneSum* const (&sums)[SumCount], Term term)
{
    double acc[SumCount][SumLanes];
    for (int s = 0; s < SumCount; ++s)
        for (int j = 0; j < SumLanes; ++j) acc[s][j] = sums[s]->lane[j];
    double t[SumCount];
    long i = begin;
    for (; i + SumLanes <= end; i += SumLanes) {
        for (int j = 0; j < SumLanes; ++j) {
            term(i + j, t);
            for (int s = 0; s < SumCount; ++s) acc[s][j] += t[s];
        }
    }
    for (int j = 0; i < end; ++i, ++j) {
        term(i, t);
        for (int s = 0; s < SumCount; ++s) acc[s][j] += t[s];
    }
    for (int s = 0; s < SumCount; ++s)
        for (int j = 0; j < SumLanes; ++j) sums[s]->lane[j] = acc[s][j];
}

// The loops are cloned for AVX2 and AVX-512; with contraction into fused
// multiply-adds off for the whole library, every clone gives the bits of the
// plain code. ThreadSanitizer builds do without the clones, whose run-time
// resolver runs before the sanitizer is set up.
#ifdef __SANITIZE_THREAD__
#define AGREEMENT_SUM_CLONES
#else
#define AGREEMENT_SUM_CLONES __attribute__((target_clones("avx512f", "avx2", "default")))
#endif

template <bool Weighted, bool WithBackground>
inline void FitSums(const PointData& d, const float* c, long begin, long end, LaneSum& cc, LaneSum& oc)
{
    LaneSum* const sums[2] = {&cc, &oc};
    AddToLanes<2>(begin, end, sums, [&](long i, double* t) {
        const double w = Weighted ? double(d.weight[i]) : 1.0;
        const double observed = WithBackground ? double(d.obs[i]) - d.background[i] : double(d.obs[i]);
        const double ci = c[i];
        t[0] = w * ci * ci;
        t[1] = w * observed * ci;
    });
}

template <bool Weighted>
inline void ResidualSums(const PointData& d, const float* calc, long begin, long end, LaneSum& numerator,
                         LaneSum& denominator)
{
    LaneSum* const sums[2] = {&numerator, &denominator};
    AddToLanes<2>(begin, end, sums, [&](long i, double* t) {
        const double w = Weighted ? double(d.weight[i]) : 1.0;
        const double o = d.obs[i];
        const double difference = double(calc[i]) - o;
        t[0] = w * difference * difference;
        t[1] = w * o * o;
    });
}

template <bool Weighted>
inline void ProductSum(const float* weight, const float* a, const float* b, long begin, long end, LaneSum& ab)
{
    LaneSum* const sums[1] = {&ab};
    AddToLanes<1>(begin, end, sums, [&](long i, double* t) {
        const double w = Weighted ? double(weight[i]) : 1.0;
        t[0] = w * a[i] * b[i];
    });
}

} // namespace

double LaneSum::Total() const
{
    double s[SumLanes];
    for (int j = 0; j < SumLanes; ++j) s[j] = lane[j];
    for (int half = SumLanes / 2; half > 0; half /= 2)
        for (int j = 0; j < half; ++j) s[j] += s[j + half];
    return s[0];
}

AGREEMENT_SUM_CLONES void AddFitSums(const PointData& data, const float* c, long begin, long end, LaneSum& cc,
                                     LaneSum& oc)
{
    if (data.weight != nullptr) {
        if (data.background != nullptr)
            FitSums<true, true>(data, c, begin, end, cc, oc);
        else
            FitSums<true, false>(data, c, begin, end, cc, oc);
    } else {
        if (data.background != nullptr)
            FitSums<false, true>(data, c, begin, end, cc, oc);
        else
            FitSums<false, false>(data, c, begin, end, cc, oc);
    }
}

AGREEMENT_SUM_CLONES void AddProductSum(const float* weight, const float* a, const float* b, long begin, long end,
                                        LaneSum& ab)
{
    if (weight != nullptr)
        ProductSum<true>(weight, a, b, begin, end, ab);
    else
        ProductSum<false>(weight, a, b, begin, end, ab);
}

AGREEMENT_SUM_CLONES void AddResidualSums(const PointData& data, const float* calc, long begin, long end,
                                          LaneSum& numerator, LaneSum& denominator)
{
    if (data.weight != nullptr)
        ResidualSums<true>(data, calc, begin, end, numerator, denominator);
    else
        ResidualSums<false>(data, calc, begin, end, numerator, denominator);
}

} // namespace Tessera
