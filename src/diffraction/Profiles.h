#pragma once
// Peak shapes of a powder diffraction phase, sampled at offsets in 2theta
// from the peak and normalised to unit area per radian of 2theta. Widths are
// full widths at half maximum, in radians of 2theta.
#include "vector/CrystVector.h"

namespace Tessera {

// (2 / fwhm) sqrt(ln 2 / pi) exp(-4 ln 2 x^2 / fwhm^2).
CrystVector<float> GaussianProfile(const CrystVector<float>& offsets, float fwhm);
// (2 / (pi fwhm)) / (1 + 4 x^2 / fwhm^2).
CrystVector<float> LorentzianProfile(const CrystVector<float>& offsets, float fwhm);

// The choices of a phase's "Profile Type" option.
enum ProfileKind : long { ProfileGaussian = 0, ProfileLorentzian = 1, ProfilePseudoVoigt = 2 };

// The profile of the given kind; the pseudo-Voigt mixes (1 - eta) Gaussian and
// eta Lorentzian of the same width, eta taken as given (not clamped). Kinds 3
// (Finger-Cox-Jephcoat) and 4 (Pearson VII) are not available, and neither is
// any other index: each raises a library error naming it.
CrystVector<float> SampleProfile(long kind, const CrystVector<float>& offsets, float fwhm, float eta);

// Width at Bragg angle theta (radians): sqrt(U theta^2 + V theta + W), the
// square raised to 1e-10 when smaller so that the width is never 0 or NaN.
float ProfileFwhm(float u, float v, float w, float theta);

} // namespace Tessera
