#pragma once
// The incident beam of one diffraction experiment: neutron or X-ray, one
// monochromatic wavelength or the two Kalpha lines of an X-ray tube folded into
// their intensity-weighted mean, and the linear polarization rate. Every data
// set and powder pattern holds one as a member; the structure factors, the
// scattering powers and the intensity corrections read it.
#include "refinable/RefinableObj.h"

#include <string>

namespace Tessera {

class Radiation;

// Creates the window of a radiation. Installed by the window framework.
using RadiationWindowFactory = WindowPeer* (*)(wxWindow* parent, Radiation* radiation);
inline constinit RadiationWindowFactory RadiationWindowHook = nullptr;

class Radiation : public RefinableObj {
public:
    // A monochromatic X-ray beam of 1 Angstrom.
    Radiation();
    // The copy has its own parameter and options, with the values and choices
    // of other; its wavelength clock is ticked once.
    Radiation(const Radiation& other);
    Radiation& operator=(const Radiation&) = delete;
    ~Radiation() override;

    const std::string& GetObjectType() const override;
    // One console line: type, spectrum and wavelength or tube.
    void Print() const override;
    WindowPeer* WXCreate(wxWindow* parent) override;
    void WriteXML(std::ostream& out, int indent) const override;
    void ReadXML(std::istream& in, const XMLCrystTag& startTag) override;

    // 0 neutron, 1 X-ray (2, electron, is understood by the listing and the
    // scattering powers but not offered by the option).
    long GetRadiationType() const { return radiationTypeOption_.GetChoice(); }
    // Neutrons are unpolarized: type 0 also sets the polarization rate to 0.
    void SetRadiationType(long type);
    // 0 monochromatic, 1 X-ray tube.
    long GetSpectrumType() const { return spectrumOption_.GetChoice(); }

    // Always one element, in Angstrom.
    const CrystVector<float>& GetWavelength() const { return wavelength_; }
    // Leaves the type, the spectrum and the tube data alone.
    void SetWavelength(float lambda);
    // A name of three characters or more is one line ("CuA1"): monochromatic,
    // the ratio is not stored. A shorter one is a tube ("Cu"): both Kalpha
    // lines, their separation and their mean weighted by the ratio
    // Kalpha2 / Kalpha1. Either way an X-ray beam without polarization. An
    // unknown name is refused with a library error and changes nothing.
    void SetXRayTube(const std::string& name, float alpha2Alpha1Ratio);

    const std::string& GetXRayTubeName() const { return xRayTubeName_; }
    float GetTubeDeltaLambda() const { return tubeDeltaLambda_; }
    float GetTubeAlpha2Alpha1Ratio() const { return tubeAlpha2Alpha1Ratio_; }
    // Under the tube spectrum both keep the Kalpha1 wavelength, move the mean
    // wavelength with the new value and tick the wavelength clock; a
    // monochromatic beam only stores the value (its wavelength is one line).
    void SetTubeAlpha2Alpha1Ratio(float ratio);
    void SetTubeDeltaLambda(float deltaLambda);
    float GetLinearPolarRate() const { return linearPolarRate_; }
    // Stored as it is, without a clock (the polarization correction compares
    // the rate itself).
    void SetLinearPolarRate(float rate) { linearPolarRate_ = rate; }

    const RefinableObjClock& GetWavelengthClock() const { return clockWavelength_; }
    const RefinableObjClock& GetRadiationTypeClock() const
    {
        return radiationTypeOption_.GetClock();
    }
    const RefinableObjClock& GetSpectrumClock() const { return spectrumOption_.GetClock(); }

private:
    void InitOptionsAndPar();
    // The tube's ratio and separation, and the mean of its two lines weighted
    // by the ratio from the Kalpha1 line; ticks the wavelength clock.
    void SetTube(float lambda1, float deltaLambda, float ratio);
    float Kalpha1Wavelength() const;

    RefObjOpt radiationTypeOption_;
    RefObjOpt spectrumOption_;
    CrystVector<float> wavelength_;
    std::string xRayTubeName_;
    float tubeDeltaLambda_ = 0.0f;
    float tubeAlpha2Alpha1Ratio_ = 0.5f;
    RefinableObjClock clockWavelength_;
    float linearPolarRate_ = 0.0f;
};

} // namespace Tessera
