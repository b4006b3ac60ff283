#pragma once
// The innermost loop of the geometrical structure factors. For every
// reflection r of a range and every scattering point (a symmetry image of a
// component), it adds weight x cos(2 pi h.X) to the real sum of the point's
// power and, when asked, weight x sin(2 pi h.X) to its imaginary sum.
//
// Reflections are taken in blocks that stay in the first-level cache while
// every point is added, so the loop vectorizes; each reflection still receives
// its terms in the order component, then image, and so gets the same bits as a
// plain loop over points and reflections.

namespace Tessera {

struct PhaseSumInput {
    long reflectionCount;
    // Exact mode: 2 pi H, 2 pi K, 2 pi L as floats.
    const float* twoPiH;
    const float* twoPiK;
    const float* twoPiL;
    // Tabulated mode: the integer indices.
    const long* intH;
    const long* intK;
    const long* intL;
    // The points, grouped by component: component c has pointCount[c] points
    // (3 floats each, the components one after the other), all with
    // weight[c], summed into the vectors of power[c].
    int componentCount;
    const int* power;
    const float* weight;
    const int* pointCount;
    const float* points;
    // Whether the imaginary sums are wanted (groups without inversion centre).
    bool withImaginary;
};

// real[p] and imag[p] must hold reflectionCount floats for every power p of
// the input; imag is not touched without withImaginary.
void AddPhaseSumsExact(const PhaseSumInput& input, float* const* real, float* const* imag);

// The same through TabulatedSinCos, which must be filled: the coordinates are
// truncated to 1e-4 of the cell edge and the phase to 2 pi / 10000.
void AddPhaseSumsTabulated(const PhaseSumInput& input, float* const* real, float* const* imag);

// A coordinate in table steps: X x 10000 truncated toward zero.
long TabulatedCoordinate(float x);
// Position of the phase of H K L at (iX, iY, iZ) in the tables:
// (H iX + K iY + L iZ) modulo 10000 as a true remainder, 0 to 9999.
int TabulatedPhaseIndex(long h, long k, long l, long iX, long iY, long iZ);

} // namespace Tessera
