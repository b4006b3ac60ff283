/*
 * Keeps a beam's type, spectrum and mean wavelength consistent with each other. The constructors
 * register two options and a wavelength parameter that work on this object's own members. An X-ray
 * tube is held as a mean wavelength, a line separation and an intensity ratio; its Kalpha1 line is
 * not stored but worked out from these three, so under the tube spectrum SetTube changes them
 * together. A new wavelength ticks a clock by which dependent calculations can tell that they are
 * out of date.
 */
#include "diffraction/Radiation.h"

#include "model/ElementTables.h"
#include "refinable/TesseraException.h"

#include <iostream>

namespace Tessera {

namespace {

// The type and spectrum values are also positions in the text arrays below, so both orders have to
// match. Electron has no text there.
constexpr long Neutron = 0;
constexpr long XRay = 1;
constexpr long Electron = 2;
constexpr long Monochromatic = 0;
constexpr long XRayTube = 1;

// Texts of the options, shared by every radiation; an option keeps pointers to
// them, so they live until the process ends.
const std::string& RadiationOptionName()
{
    static const std::string* const name = new std::string("Radiation");
    return *name;
}
const std::string* RadiationChoiceNames()
{
    static const std::string* const names = new std::string[2]{"Neutron", "X-Ray"};
    return names;
}
const std::string& SpectrumOptionName()
{
    static const std::string* const name = new std::string("Spectrum");
    return *name;
}
const std::string* SpectrumChoiceNames()
{
    static const std::string* const names = new std::string[2]{"Monochromatic", "X-Ray Tube"};
    return names;
}

// The tube-line table's wavelength of name, or a library error naming it.
float TubeLineWavelength(const std::string& name)
{
    const TubeWavelengthRow* row = FindTubeWavelength(name.c_str());
    if (row == nullptr) {
        throw TesseraException("Radiation::SetXRayTube(): no X-ray tube line named " + name);
    }
    return row->wavelength;
}

} // namespace

Radiation::Radiation() : wavelength_(1)
{
    // The element has to exist before InitOptionsAndPar, which hands its address to the parameter.
    wavelength_(0) = 1.0f;
    InitOptionsAndPar();
    radiationTypeOption_.SetChoice(XRay);
    spectrumOption_.SetChoice(Monochromatic);
}

Radiation::Radiation(const Radiation& other)
    : RefinableObj(),
      wavelength_(other.wavelength_),
      xRayTubeName_(other.xRayTubeName_),
      tubeDeltaLambda_(other.tubeDeltaLambda_),
      tubeAlpha2Alpha1Ratio_(other.tubeAlpha2Alpha1Ratio_),
      linearPolarRate_(other.linearPolarRate_)
{
    // Options and parameter are registered by the address of members, so the copy registers its
    // own and then takes over only the choices of other.
    InitOptionsAndPar();
    radiationTypeOption_.SetChoice(other.GetRadiationType());
    spectrumOption_.SetChoice(other.GetSpectrumType());
    clockWavelength_.Tick();
}

Radiation::~Radiation()
{
    // The window shows the options, members that die before the base.
    WXDeletePeer();
}

const std::string& Radiation::GetObjectType() const
{
    static const std::string type("Radiation");
    return type;
}

void Radiation::InitOptionsAndPar()
{
    radiationTypeOption_.Init(2, &RadiationOptionName(), RadiationChoiceNames());
    AddOption(&radiationTypeOption_);
    spectrumOption_.Init(2, &SpectrumOptionName(), SpectrumChoiceNames());
    AddOption(&spectrumOption_);

    RefinablePar par("Wavelength", wavelength_.GetDataPointer(), 0.05f, 20.0f, ParTypeWavelength,
                     0, true, true, true, false, 1.0f, 1.0f);
    par.AttachClock(clockWavelength_);
    par.SetDerivativeStep(1e-4f);
    AddParameter(par);
}

void Radiation::SetRadiationType(long type)
{
    radiationTypeOption_.SetChoice(type);
    if (type == Neutron) linearPolarRate_ = 0.0f;
}

void Radiation::SetWavelength(float lambda)
{
    wavelength_.Resize(1);
    wavelength_(0) = lambda;
    clockWavelength_.Tick();
}

void Radiation::SetXRayTube(const std::string& name, float alpha2Alpha1Ratio)
{
    // Every line is looked up before anything changes.
    const bool singleLine = name.size() >= 3;
    // "Cu" has two characters and is looked up as "CuA1" and "CuA2"; "CuA1" is looked up as it
    // stands.
    const float lambda1 = TubeLineWavelength(singleLine ? name : name + "A1");
    const float lambda2 = singleLine ? lambda1 : TubeLineWavelength(name + "A2");

    xRayTubeName_ = name;
    radiationTypeOption_.SetChoice(XRay);
    wavelength_.Resize(1);
    linearPolarRate_ = 0.0f;
    if (singleLine) {
        spectrumOption_.SetChoice(Monochromatic);
        wavelength_(0) = lambda1;
    } else {
        spectrumOption_.SetChoice(XRayTube);
        // SetTube ticks the wavelength clock itself, hence the return before the tick below.
        SetTube(lambda1, lambda2 - lambda1, alpha2Alpha1Ratio);
        return;
    }
    clockWavelength_.Tick();
}

void Radiation::SetTube(float lambda1, float deltaLambda, float ratio)
{
    tubeAlpha2Alpha1Ratio_ = ratio;
    tubeDeltaLambda_ = deltaLambda;
    // With a ratio of 0.5 and a separation of 0.003 the mean lies 0.003 x 0.5 / 1.5 = 0.001 above
    // lambda1; a ratio of 0 gives lambda1 itself. The ratio must not be -1, which would make the
    // divisor 0.
    wavelength_(0) = lambda1 + deltaLambda * ratio / (1 + ratio);
    clockWavelength_.Tick();
}

float Radiation::Kalpha1Wavelength() const
{
    // Undoes the weighting of SetTube: a mean of 1.001, a separation of 0.003 and a ratio of 0.5
    // give back 1.000. The ratio and separation must still be the ones the mean was built with.
    return wavelength_(0) - tubeDeltaLambda_ * tubeAlpha2Alpha1Ratio_ / (1 + tubeAlpha2Alpha1Ratio_);
}

void Radiation::SetTubeAlpha2Alpha1Ratio(float ratio)
{
    // Kalpha1Wavelength() is evaluated with the old ratio before SetTube overwrites it. Storing
    // the new ratio first would shift the Kalpha1 line.
    if (GetSpectrumType() == XRayTube)
        SetTube(Kalpha1Wavelength(), tubeDeltaLambda_, ratio);
    else
        tubeAlpha2Alpha1Ratio_ = ratio;
}

void Radiation::SetTubeDeltaLambda(float deltaLambda)
{
    // As for the ratio, the Kalpha1 line is worked out from the old separation before the new one
    // is stored.
    if (GetSpectrumType() == XRayTube)
        SetTube(Kalpha1Wavelength(), deltaLambda, tubeAlpha2Alpha1Ratio_);
    else
        tubeDeltaLambda_ = deltaLambda;
}

void Radiation::Print() const
{
    std::cout << "Radiation:" << " ";
    switch (GetRadiationType()) {
    case Neutron: std::cout << "Neutron,"; break;
    case XRay: std::cout << "X-Ray,"; break;
    case Electron: std::cout << "Electron,"; break;
    default: break;
    }
    std::cout << "Wavelength=" << " ";
    if (GetSpectrumType() == Monochromatic) {
        std::cout << "monochromatic:" << " " << wavelength_(0);
    } else if (GetSpectrumType() == XRayTube) {
        std::cout << "tube:" << " " << xRayTubeName_ << ", Alpha1/Alpha2= "
                  << tubeAlpha2Alpha1Ratio_;
    }
    std::cout << std::endl;
}

WindowPeer* Radiation::WXCreate(wxWindow* parent)
{
    // Without an installed factory there is no window, and the caller gets null.
    if (RadiationWindowHook == nullptr) return nullptr;
    peerWindow_ = RadiationWindowHook(parent, this);
    return peerWindow_;
}

} // namespace Tessera
