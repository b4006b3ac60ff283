#pragma once
// Element-wise scaled copies and sums over the points of a pattern, cloned
// for the vector instruction sets; every clone gives the bits of the plain
// loop.

namespace Tessera {

// out[i] = float(scale x in[i]) for i = 0 .. n - 1, the product in double.
void CopyScaled(float* out, const float* in, double scale, long n);
// out[i] = float(out[i] + scale x in[i]), in double.
void AddScaled(float* out, const float* in, double scale, long n);
// out[i] += in[i] x scale, in float.
void AddScaledFloat(float* out, const float* in, float scale, long n);

} // namespace Tessera
