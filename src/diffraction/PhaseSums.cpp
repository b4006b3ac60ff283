#include "diffraction/PhaseSums.h"

#include "diffraction/TabulatedSinCos.h"
#include "vector/FloatToInteger.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace Tessera {
namespace {

// Reflections per block: 64 of them, with their indices and sums, stay in
// the first-level cache while all points are added.
constexpr long BlockSize = 64;

// v modulo 10000 as a true remainder. Reducing each factor first keeps every
// product below 10^8 and the sum of three below 2^31, whatever the indices and
// coordinates; the remainder of the sum is that of the unreduced phase.
uint32_t Reduced(long v)
{
    const long r = v % TabulatedSinCosSize;
    return static_cast<uint32_t>(r < 0 ? r + TabulatedSinCosSize : r);
}

// One block of reflections and one point, exact.
inline void ExactReal(const float* th, const float* tk, const float* tl, long n, const float* point, float w,
                      float* __restrict re)
{
    for (long r = 0; r < n; ++r) {
        const float phi = th[r] * point[0] + tk[r] * point[1] + tl[r] * point[2];
        re[r] += std::cos(phi) * w;
    }
}

inline void ExactComplex(const float* th, const float* tk, const float* tl, long n, const float* point, float w,
                         float* __restrict re, float* __restrict im)
{
    for (long r = 0; r < n; ++r) {
        const float phi = th[r] * point[0] + tk[r] * point[1] + tl[r] * point[2];
        re[r] += std::cos(phi) * w;
        im[r] += std::sin(phi) * w;
    }
}

// One block of reflections and one point through the tables; the indices and
// the point are reduced modulo 10000.
inline void TabulatedReal(const uint32_t* hq, const uint32_t* kq, const uint32_t* lq, long n,
                          const uint32_t* point, float w, const CosSinPair* table, float* __restrict re)
{
    const uint32_t ix = point[0], iy = point[1], iz = point[2];
    for (long r = 0; r < n; ++r) {
        const uint32_t idx = (hq[r] * ix + kq[r] * iy + lq[r] * iz) % TabulatedSinCosSize;
        re[r] += w * table[idx].cos;
    }
}

inline void TabulatedComplex(const uint32_t* hq, const uint32_t* kq, const uint32_t* lq, long n,
                             const uint32_t* point, float w, const CosSinPair* table, float* __restrict re,
                             float* __restrict im)
{
    const uint32_t ix = point[0], iy = point[1], iz = point[2];
    for (long r = 0; r < n; ++r) {
        const uint32_t idx = (hq[r] * ix + kq[r] * iy + lq[r] * iz) % TabulatedSinCosSize;
        const CosSinPair cs = table[idx];
        re[r] += w * cs.cos;
        im[r] += w * cs.sin;
    }
}

// The blocked loops. Cloned for AVX2, where the tabulated loop vectorizes
// with gathers; contraction into fused multiply-adds is off for the whole
// library, so every clone gives the bits of the scalar path. ThreadSanitizer
// builds do without the clones: their run-time resolver runs before the
// sanitizer is set up and crashes the program at start.
#ifdef __SANITIZE_THREAD__
#define PHASE_SUM_CLONES
#else
#define PHASE_SUM_CLONES __attribute__((target_clones("avx2", "default")))
#endif

PHASE_SUM_CLONES void SumExact(const PhaseSumInput& in, float* const* real, float* const* imag)
{
    for (long r0 = 0; r0 < in.reflectionCount; r0 += BlockSize) {
        const long n = std::min(BlockSize, in.reflectionCount - r0);
        const float* point = in.points;
        for (int c = 0; c < in.componentCount; ++c) {
            float* re = real[in.power[c]] + r0;
            float* im = in.withImaginary ? imag[in.power[c]] + r0 : nullptr;
            for (int i = 0; i < in.pointCount[c]; ++i, point += 3) {
                if (in.withImaginary)
                    ExactComplex(in.twoPiH + r0, in.twoPiK + r0, in.twoPiL + r0, n, point, in.weight[c], re, im);
                else
                    ExactReal(in.twoPiH + r0, in.twoPiK + r0, in.twoPiL + r0, n, point, in.weight[c], re);
            }
        }
    }
}

PHASE_SUM_CLONES void SumTabulated(const PhaseSumInput& in, const uint32_t* hq, const uint32_t* kq,
                                   const uint32_t* lq, const uint32_t* points, float* const* real,
                                   float* const* imag)
{
    const CosSinPair* table = TabulatedSinCos();
    for (long r0 = 0; r0 < in.reflectionCount; r0 += BlockSize) {
        const long n = std::min(BlockSize, in.reflectionCount - r0);
        const uint32_t* point = points;
        for (int c = 0; c < in.componentCount; ++c) {
            float* re = real[in.power[c]] + r0;
            float* im = in.withImaginary ? imag[in.power[c]] + r0 : nullptr;
            for (int i = 0; i < in.pointCount[c]; ++i, point += 3) {
                if (in.withImaginary)
                    TabulatedComplex(hq + r0, kq + r0, lq + r0, n, point, in.weight[c], table, re, im);
                else
                    TabulatedReal(hq + r0, kq + r0, lq + r0, n, point, in.weight[c], table, re);
            }
        }
    }
}

} // namespace

long TabulatedCoordinate(float x)
{
    return TruncateToLong(x * 10000);
}

int TabulatedPhaseIndex(long h, long k, long l, long iX, long iY, long iZ)
{
    return static_cast<int>((Reduced(h) * Reduced(iX) + Reduced(k) * Reduced(iY) + Reduced(l) * Reduced(iZ))
                            % TabulatedSinCosSize);
}

void AddPhaseSumsExact(const PhaseSumInput& input, float* const* real, float* const* imag)
{
    SumExact(input, real, imag);
}

void AddPhaseSumsTabulated(const PhaseSumInput& input, float* const* real, float* const* imag)
{
    const long n = input.reflectionCount;
    std::vector<uint32_t> indices(3 * static_cast<size_t>(n));
    uint32_t* hq = indices.data();
    uint32_t* kq = hq + n;
    uint32_t* lq = kq + n;
    for (long r = 0; r < n; ++r) {
        hq[r] = Reduced(input.intH[r]);
        kq[r] = Reduced(input.intK[r]);
        lq[r] = Reduced(input.intL[r]);
    }
    long pointTotal = 0;
    for (int c = 0; c < input.componentCount; ++c) pointTotal += input.pointCount[c];
    std::vector<uint32_t> points(3 * static_cast<size_t>(pointTotal));
    for (long i = 0; i < 3 * pointTotal; ++i) points[i] = Reduced(TabulatedCoordinate(input.points[i]));
    SumTabulated(input, hq, kq, lq, points.data(), real, imag);
}

} // namespace Tessera
