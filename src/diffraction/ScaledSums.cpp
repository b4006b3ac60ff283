#include "diffraction/ScaledSums.h"

namespace Tessera {

// Contraction into fused multiply-adds is off for the whole library, so the
// clones round as the plain loops do. ThreadSanitizer builds do without them:
// their run-time resolver runs before the sanitizer is set up.
#ifdef __SANITIZE_THREAD__
#define SCALED_SUM_CLONES
#else
#define SCALED_SUM_CLONES __attribute__((target_clones("avx512f", "avx2", "default")))
#endif

SCALED_SUM_CLONES void CopyScaled(float* __restrict out, const float* __restrict in, double scale, long n)
{
    for (long i = 0; i < n; ++i) out[i] = static_cast<float>(scale * in[i]);
}

SCALED_SUM_CLONES void AddScaled(float* __restrict out, const float* __restrict in, double scale, long n)
{
    for (long i = 0; i < n; ++i) out[i] = static_cast<float>(out[i] + scale * in[i]);
}

SCALED_SUM_CLONES void AddScaledFloat(float* __restrict out, const float* __restrict in, float scale, long n)
{
    for (long i = 0; i < n; ++i) out[i] += in[i] * scale;
}

} // namespace Tessera
