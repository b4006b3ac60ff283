#include "diffraction/PhaseSums.h"

#include "diffraction/TabulatedSinCos.h"
#include "vector/FloatToInteger.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#define PHASE_SUM_AVX2 1
#endif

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
    if (v >= 0 && v < TabulatedSinCosSize) return static_cast<uint32_t>(v);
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

// The exact blocked loops, cloned for AVX2 (the tabulated ones have their
// own AVX2 code below); contraction into fused multiply-adds is off for the
// whole library, so every clone gives the bits of the scalar path. ThreadSanitizer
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

// The tabulated block loops over components and points, with the loops of
// one block and one point given.
template <class Real, class Complex>
inline void SumTabulatedBlocks(const PhaseSumInput& in, const uint32_t* hq, const uint32_t* kq, const uint32_t* lq,
                               const uint32_t* points, float* const* real, float* const* imag, Real tabulatedReal,
                               Complex tabulatedComplex)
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
                    tabulatedComplex(hq + r0, kq + r0, lq + r0, n, point, in.weight[c], table, re, im);
                else
                    tabulatedReal(hq + r0, kq + r0, lq + r0, n, point, in.weight[c], table, re);
            }
        }
    }
}

// Without AVX2, the plain block loops.
void SumTabulated(const PhaseSumInput& in, const uint32_t* hq, const uint32_t* kq,
                                   const uint32_t* lq, const uint32_t* points, float* const* real,
                                   float* const* imag)
{
    SumTabulatedBlocks(in, hq, kq, lq, points, real, imag, TabulatedReal, TabulatedComplex);
}

#ifdef PHASE_SUM_AVX2
// With AVX2, one block and one point in two steps: the table positions of
// the block, a loop that vectorizes, then the entries, one 64-bit load per
// (cos, sin) pair, added to the block's sums of the point's power, held
// interleaved (real, imaginary) so that four pairs fill one vector. The
// products and sums are those of the plain loops, and so are the bits.
__attribute__((target("avx2"))) inline void TablePositions(const uint32_t* hq, const uint32_t* kq,
                                                          const uint32_t* lq, long n, const uint32_t* point,
                                                          uint32_t* __restrict idx)
{
    const uint32_t ix = point[0], iy = point[1], iz = point[2];
    for (long r = 0; r < n; ++r) idx[r] = (hq[r] * ix + kq[r] * iy + lq[r] * iz) % TabulatedSinCosSize;
}

__attribute__((target("avx2"))) inline __m128 TwoPairs(const CosSinPair* table, uint32_t first, uint32_t second)
{
    const __m128 low = _mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(table + first)));
    return _mm_loadh_pi(low, reinterpret_cast<const __m64*>(table + second));
}

// The cosines of the tables alone: 40 KB, which stay in the first-level
// cache where the pairs would not. Copied once the tables are filled.
const float* TabulatedCosines()
{
    static const std::vector<float> cosines = [] {
        std::vector<float> c(TabulatedSinCosSize);
        const CosSinPair* table = TabulatedSinCos();
        for (int i = 0; i < TabulatedSinCosSize; ++i) c[i] = table[i].cos;
        return c;
    }();
    return cosines.data();
}

// The real sums alone, eight cosines at a time.
__attribute__((target("avx2"))) inline void RealFromCosines(const uint32_t* hq, const uint32_t* kq,
                                                            const uint32_t* lq, long n, const uint32_t* point,
                                                            float w, const float* cosines, float* __restrict re)
{
    uint32_t idx[BlockSize];
    TablePositions(hq, kq, lq, n, point, idx);
    const __m256 weight = _mm256_set1_ps(w);
    long r = 0;
    for (; r + 8 <= n; r += 8) {
        const __m256 c = _mm256_setr_ps(cosines[idx[r]], cosines[idx[r + 1]], cosines[idx[r + 2]], cosines[idx[r + 3]],
                                        cosines[idx[r + 4]], cosines[idx[r + 5]], cosines[idx[r + 6]],
                                        cosines[idx[r + 7]]);
        _mm256_storeu_ps(re + r, _mm256_add_ps(_mm256_loadu_ps(re + r), _mm256_mul_ps(weight, c)));
    }
    for (; r < n; ++r) re[r] += w * cosines[idx[r]];
}

__attribute__((target("avx2"))) void SumTabulatedReal(const PhaseSumInput& in, const uint32_t* hq,
                                                      const uint32_t* kq, const uint32_t* lq,
                                                      const uint32_t* points, float* const* real,
                                                      float* const* imag)
{
    const float* cosines = TabulatedCosines();
    SumTabulatedBlocks(
        in, hq, kq, lq, points, real, imag,
        [cosines](const uint32_t* h, const uint32_t* k, const uint32_t* l, long n, const uint32_t* point, float w,
                  const CosSinPair*, float* re) { RealFromCosines(h, k, l, n, point, w, cosines, re); },
        TabulatedComplex);
}

__attribute__((target("avx2"))) void SumTabulatedInterleaved(const PhaseSumInput& in, const uint32_t* hq,
                                                             const uint32_t* kq, const uint32_t* lq,
                                                             const uint32_t* points, float* const* real,
                                                             float* const* imag)
{
    const CosSinPair* table = TabulatedSinCos();
    int powers = 0;
    for (int c = 0; c < in.componentCount; ++c) powers = std::max(powers, in.power[c] + 1);
    thread_local std::vector<float> sums;
    sums.resize(static_cast<size_t>(powers) * 2 * BlockSize);
    uint32_t idx[BlockSize];
    for (long r0 = 0; r0 < in.reflectionCount; r0 += BlockSize) {
        const long n = std::min(BlockSize, in.reflectionCount - r0);
        for (int p = 0; p < powers; ++p) {
            float* pair = sums.data() + p * 2 * BlockSize;
            for (long r = 0; r < n; ++r) {
                pair[2 * r] = real[p][r0 + r];
                pair[2 * r + 1] = imag[p][r0 + r];
            }
        }
        const uint32_t* point = points;
        for (int c = 0; c < in.componentCount; ++c) {
            float* pair = sums.data() + in.power[c] * 2 * BlockSize;
            const float w = in.weight[c];
            const __m256 weight = _mm256_set1_ps(w);
            for (int i = 0; i < in.pointCount[c]; ++i, point += 3) {
                TablePositions(hq + r0, kq + r0, lq + r0, n, point, idx);
                long r = 0;
                for (; r + 4 <= n; r += 4) {
                    const __m256 entries =
                        _mm256_set_m128(TwoPairs(table, idx[r + 2], idx[r + 3]), TwoPairs(table, idx[r], idx[r + 1]));
                    float* out = pair + 2 * r;
                    _mm256_storeu_ps(out, _mm256_add_ps(_mm256_loadu_ps(out), _mm256_mul_ps(weight, entries)));
                }
                for (; r < n; ++r) {
                    pair[2 * r] += w * table[idx[r]].cos;
                    pair[2 * r + 1] += w * table[idx[r]].sin;
                }
            }
        }
        for (int p = 0; p < powers; ++p) {
            const float* pair = sums.data() + p * 2 * BlockSize;
            for (long r = 0; r < n; ++r) {
                real[p][r0 + r] = pair[2 * r];
                imag[p][r0 + r] = pair[2 * r + 1];
            }
        }
    }
}
#endif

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
    // Reused from call to call: a structure solution sums at every trial.
    thread_local std::vector<uint32_t> indices, points;
    indices.resize(3 * static_cast<size_t>(n));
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
    points.resize(3 * static_cast<size_t>(pointTotal));
    for (long i = 0; i < 3 * pointTotal; ++i) points[i] = Reduced(TabulatedCoordinate(input.points[i]));
#ifdef PHASE_SUM_AVX2
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2) {
        if (input.withImaginary)
            SumTabulatedInterleaved(input, hq, kq, lq, points.data(), real, imag);
        else
            SumTabulatedReal(input, hq, kq, lq, points.data(), real, imag);
        return;
    }
#endif
    SumTabulated(input, hq, kq, lq, points.data(), real, imag);
}

} // namespace Tessera
