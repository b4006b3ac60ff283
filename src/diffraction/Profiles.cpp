/*
 * Samples Gaussian, Lorentzian and pseudo-Voigt peaks at offsets from their centre. SampleProfile
 * selects the shape by number and builds the pseudo-Voigt from the other two. The shapes divide by
 * the width, so it must not be zero; ProfileFwhm keeps its result above zero for that reason.
 */
#include "diffraction/Profiles.h"

#include "refinable/TesseraException.h"

#include <cmath>
#include <numbers>
#include <string>

namespace Tessera {

CrystVector<float> GaussianProfile(const CrystVector<float>& offsets, float fwhm)
{
    const float ln2 = std::numbers::ln2_v<float>;
    // This height gives the continuous curve unit area; at x = fwhm / 2 the exponent is -ln 2,
    // half the height.
    const float height = 2.0f / fwhm * std::sqrt(ln2 / std::numbers::pi_v<float>);
    const float exponentScale = -4.0f * ln2 / (fwhm * fwhm);
    CrystVector<float> profile(offsets.GetElementCount());
    for (int i = 0; i < offsets.GetElementCount(); ++i) {
        const float x = offsets(i);
        profile(i) = height * std::exp(exponentScale * x * x);
    }
    return profile;
}

CrystVector<float> LorentzianProfile(const CrystVector<float>& offsets, float fwhm)
{
    const float height = 2.0f / (std::numbers::pi_v<float> * fwhm);
    // At x = fwhm / 2 the term scale * x * x is 1, which halves the height.
    const float scale = 4.0f / (fwhm * fwhm);
    CrystVector<float> profile(offsets.GetElementCount());
    for (int i = 0; i < offsets.GetElementCount(); ++i) {
        const float x = offsets(i);
        profile(i) = height / (1.0f + scale * x * x);
    }
    return profile;
}

CrystVector<float> SampleProfile(long kind, const CrystVector<float>& offsets, float fwhm, float eta)
{
    switch (kind) {
    case ProfileGaussian:
        return GaussianProfile(offsets, fwhm);
    case ProfileLorentzian:
        return LorentzianProfile(offsets, fwhm);
    case ProfilePseudoVoigt: {
        CrystVector<float> profile = GaussianProfile(offsets, fwhm);
        const CrystVector<float> lorentzian = LorentzianProfile(offsets, fwhm);
        for (int i = 0; i < profile.GetElementCount(); ++i) {
            // Both shapes have unit area, so the mix keeps it for any eta; eta is not clamped to
            // 0..1.
            profile(i) = (1.0f - eta) * profile(i) + eta * lorentzian(i);
        }
        return profile;
    }
    case 3:
        throw TesseraException("PROFILE_PSEUDO_VOIGT_FINGER_COX_JEPHCOAT Not implemented");
    case 4:
        throw TesseraException("PEARSON_VII Not implemented yet");
    default:
        throw TesseraException("PowderPatternDiffraction: unknown profile type " + std::to_string(kind));
    }
}

float ProfileFwhm(float u, float v, float w, float theta)
{
    float fwhmSq = u * theta * theta + v * theta + w;
    // The negated test also catches NaN, which a plain less-than would let through; the smallest
    // width is 1e-5.
    if (!(fwhmSq >= 1e-10f)) fwhmSq = 1e-10f;
    return std::sqrt(fwhmSq);
}

} // namespace Tessera
