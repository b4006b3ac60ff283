/*
 * Models one element or ion as a scatterer: Init copies its table rows into the object, and the
 * per-reflection methods compute from those copies. The resonant terms for X-rays are the
 * exception, being looked up by symbol at each call because they depend on the wavelength. The
 * radiation type of the data set selects the formula in each case except the temperature factor.
 * Construction registers the object and creates its Biso parameter once; Init can then be run
 * again for another element without touching that parameter.
 */
#include "model/ScatteringPowerAtom.h"

#include "diffraction/ScatteringData.h"
#include "model/ElementTables.h"
#include "model/StructureWindows.h"
#include "refinable/RefParType.h"
#include "refinable/RefinablePar.h"
#include "refinable/TesseraException.h"
#include "vector/Formatters.h"

#include <cmath>
#include <iostream>

namespace Tessera {

namespace {

// Radiation type codes of the data sets.
constexpr long NeutronRadiation = 0;
constexpr long XRayRadiation = 1;

// Photon energy in eV of a wavelength in Angstrom.
constexpr float EnergyTimesWavelength = 12398.4f;

constexpr int GaussianCount = 5;

// Each name returned here is later resolved by LookUpRGBColour, so a new entry must also exist in
// the colour table or the atom is drawn white with a console message.
const char* DefaultColourName(int atomicNumber)
{
    switch (atomicNumber) {
    case 6: return "Gray50";
    case 7: return "DarkGreen";
    case 8: return "Red";
    case 16: return "Yellow";
    case 17: return "SeaGreen";
    case 24: return "Gray20";
    case 25: return "MediumWood";
    case 26: return "Orange";
    case 27: return "Pink";
    case 28: return "Green";
    case 29: return "Copper";
    case 30: return "Gray80";
    case 34: return "Flesh";
    case 47: return "Silver";
    case 53: return "OrangeRed";
    case 60: return "CornflowerBlue";
    case 68: return "SkyBlue";
    case 73: return "Blue";
    case 77: return "ForestGreen";
    case 79: return "Gold";
    case 80: return "VioletRed";
    default: return "White";
    }
}

// Gives a power without an element five valid terms that add up to 0, so the Gaussian loops can
// run before Init.
CrystVector<float> ZeroCoefficients()
{
    CrystVector<float> v(GaussianCount);
    v.Fill(0);
    return v;
}

// The form-factor rows of Es ... Lr hold zeros: no data. An ion of those
// elements ("Es3+") finds that row by prefix, so the row itself is tested.
bool HasFormFactorData(const FormFactor5GRow& row)
{
    // One non-zero coefficient is enough to count as data.
    if (row.c != 0) return true;
    for (int i = 0; i < GaussianCount; ++i) {
        if (row.a[i] != 0 || row.b[i] != 0) return true;
    }
    return false;
}

CrystMatrix<float> OneByOne(float value)
{
    CrystMatrix<float> m(1, 1);
    m(0, 0) = value;
    return m;
}

} // namespace

// The base constructor has already claimed the id and set Biso to 1. The parameter made here
// refers to biso_ by address.
ScatteringPowerAtom::ScatteringPowerAtom() : a_(ZeroCoefficients()), b_(ZeroCoefficients())
{
    ScatteringPowerAtomRegistry().Add(this);
    InitRefParList();
}

ScatteringPowerAtom::ScatteringPowerAtom(const std::string& name, const std::string& symbol,
                                         float biso)
    : ScatteringPowerAtom()
{
    // The delegated constructor has completed, so when Init raises the
    // destructor runs and takes the power out of every registry.
    Init(name, symbol, biso);
}

// A missing neutron length does not disqualify a symbol, since Init falls back to 0 for it. The
// null test on the form-factor row must stay ahead of HasFormFactorData, which dereferences the
// row.
bool ScatteringPowerAtom::IsKnownSymbol(const std::string& symbol)
{
    const FormFactor5GRow* xray = FindFormFactor5G(symbol.c_str(), false);
    return FindElement(symbol.c_str(), false) != nullptr && xray != nullptr && HasFormFactorData(*xray)
           && FindAtomRadius(symbol.c_str(), false) != nullptr;
}

// The base destructor runs after this one and gives back the id, so the atom leaves its own
// registry first.
ScatteringPowerAtom::~ScatteringPowerAtom() { ScatteringPowerAtomRegistry().Remove(this); }

const std::string& ScatteringPowerAtom::GetObjectType() const
{
    static const std::string type = "ScatteringPowerAtom";
    return type;
}

std::string ScatteringPowerAtom::UnknownSymbolMessage(const std::string& symbol)
{
    return "ScatteringPowerAtom::Init(): unknown element symbol \"" + symbol + "\"";
}

void ScatteringPowerAtom::Init(const std::string& name, const std::string& symbol, float biso)
{
    // Checked before the first member is written, which is what keeps the object unchanged when
    // the symbol is refused. It also covers the element, form-factor and radius pointers below,
    // which come from the same look-ups and are used without a null test.
    if (!IsKnownSymbol(symbol)) {
        throw TesseraException(UnknownSymbolMessage(symbol));
    }
    const ElementRow* element = FindElement(symbol.c_str(), false);
    const FormFactor5GRow* xray = FindFormFactor5G(symbol.c_str(), false);
    const AtomRadiusRow* radius = FindAtomRadius(symbol.c_str(), false);
    const NeutronLengthRow* neutron = FindNeutronLength(symbol.c_str(), false);

    SetDefaultColour();
    SetName(name);
    symbol_ = symbol;
    biso_ = biso;
    isIsotropic_ = true;

    powerClock_.Tick();
    for (int i = 0; i < GaussianCount; ++i) {
        a_(i) = xray->a[i];
        b_(i) = xray->b[i];
    }
    c_ = xray->c;

    powerClock_.Tick();
    // The neutron row is the one look-up not covered by the symbol check, so it can be null here.
    // Both lengths are then reset, or a second Init would keep those of the previous element.
    if (neutron != nullptr) {
        neutronLength_ = neutron->lengthReal;
        neutronImagLength_ = neutron->lengthImaginary;
    } else {
        neutronLength_ = 0;
        neutronImagLength_ = 0;
        std::cout << "ScatteringPowerAtom::Init(): no neutron scattering length for " << symbol_
                  << ", using 0" << std::endl;
    }

    atomicNumber_ = element->atomicNumber;
    radius_ = radius->radius;
    // Powers of the same element get the same index, even when their symbols or Biso values
    // differ.
    dynPopCorrIndex_ = atomicNumber_;
    colourName_ = DefaultColourName(atomicNumber_);
    // Has to follow the assignment of colourName_, from which the RGB values are derived.
    LookUpRGBColour();
}

CrystVector<float> ScatteringPowerAtom::GetScatteringFactor(const ScatteringData& data, int) const
{
    const long radiation = data.GetRadiationType();
    // Other radiation types are refused before any result is allocated, so the code after the
    // neutron branch can assume X-rays.
    if (radiation != NeutronRadiation && radiation != XRayRadiation) {
        throw TesseraException("ScatteringPowerAtom::GetScatteringFactor(data): Scattering factors "
                               "not implemented for electrons yet !!!:");
    }
    CrystVector<float> f(static_cast<int>(data.GetReflectionCount()));
    if (radiation == NeutronRadiation) {
        f.Fill(neutronLength_);
        return f;
    }
    const CrystVector<float>& s = data.GetSinThetaLambda();
    // The constant term is the starting value, and each pass adds one Gaussian to all reflections.
    // With b = 4 and s = 0.5 the exponent is -4 * 0.25 = -1, so that term contributes about 0.37
    // of its a.
    f.Fill(c_);
    for (int i = 0; i < GaussianCount; ++i) {
        for (long r = 0; r < f.GetElementCount(); ++r) f(r) += a_(i) * std::exp(-b_(i) * s(r) * s(r));
    }
    return f;
}

float ScatteringPowerAtom::GetForwardScatteringFactor(int radiationType) const
{
    if (radiationType == NeutronRadiation) return neutronLength_;
    if (radiationType != XRayRadiation) {
        throw TesseraException("ScatteringPowerAtom::GetForwardScatteringFactor(data): Scattering "
                               "factors not implemented for electrons yet !!!:");
    }
    // At s = 0 every exponential is 1, so the form factor reduces to c plus the sum of the a
    // coefficients. This must stay in step with the sum in GetScatteringFactor.
    float f = c_;
    for (int i = 0; i < GaussianCount; ++i) f += a_(i);
    return f;
}

CrystVector<float> ScatteringPowerAtom::GetDebyeWallerFactor(const ScatteringData& data, int) const
{
    const CrystVector<float>& s = data.GetSinThetaLambda();
    CrystVector<float> t(static_cast<int>(data.GetReflectionCount()));
    // With Biso = 2 and s = 0.5 the exponent is -2 * 0.25 = -0.5, giving a factor of about 0.61;
    // at s = 0 the factor is 1.
    for (long r = 0; r < t.GetElementCount(); ++r) t(r) = std::exp(-biso_ * s(r) * s(r));
    return t;
}

// GetResonantTerms delivers both terms together, and this method drops the second one, as
// GetFDoublePrime drops the first.
CrystMatrix<float> ScatteringPowerAtom::GetFPrime(const ScatteringData& data, int) const
{
    float fPrime;
    float fDoublePrime;
    GetResonantTerms(data, fPrime, fDoublePrime);
    return OneByOne(fPrime);
}

CrystMatrix<float> ScatteringPowerAtom::GetFDoublePrime(const ScatteringData& data, int) const
{
    float fPrime;
    float fDoublePrime;
    GetResonantTerms(data, fPrime, fDoublePrime);
    return OneByOne(fDoublePrime);
}

void ScatteringPowerAtom::GetResonantTerms(const ScatteringData& data, float& fPrime,
                                           float& fDoublePrime) const
{
    // Both outputs are set before the radiation is examined, so callers may pass uninitialised
    // variables, and a type that is neither neutron nor X-ray yields 0 for both instead of
    // raising.
    fPrime = 0;
    fDoublePrime = 0;
    const long radiation = data.GetRadiationType();
    if (radiation == NeutronRadiation) {
        // For neutrons the imaginary scattering length takes the place of f'', while f' stays 0
        // because the real length is already returned by GetScatteringFactor.
        fDoublePrime = neutronImagLength_;
    } else if (radiation == XRayRadiation) {
        // Only the first wavelength is used, so the data set must have at least one, and it must
        // not be 0. A wavelength of 2 Angstrom gives 12398.4 / 2 = 6199.2 eV.
        const float energy = EnergyTimesWavelength / data.GetWavelength()(0);
        InterpolateAnomalous(symbol_.c_str(), energy, fPrime, fDoublePrime);
        // The tables mark missing data far below any real value.
        if (fPrime < -9000 || fDoublePrime < -9000) {
            // A gap in either term discards both, so a usable f' is dropped when its f'' is
            // missing.
            fPrime = 0;
            fDoublePrime = 0;
        }
    }
}

void ScatteringPowerAtom::Print() const
{
    std::cout << "ScatteringPowerAtom (" << GetName() << "," << FormatString(symbol_, 4)
              << ") :" << FormatFloat(biso_, 10, 4) << std::endl;
}

// The constructor calls this once. It adds the parameter without clearing the list first.
void ScatteringPowerAtom::InitRefParList()
{
    RefinablePar biso("Biso", &biso_, 0.1f, 5.0f, ParTypeIsotropic, 0, true, true, true, false, 1,
                      1);
    biso.SetDerivativeStep(0.001f);
    biso.SetOptimStep(0.5f);
    // Ties changes made through the parameter to the same clock that SetBiso ticks, so that cached
    // factors can be seen to be out of date.
    biso.AttachClock(powerClock_);
    biso.SetSigma(0.2f);
    biso.SetRestrainedToReference(true);
    AddParameter(biso);
}

WindowPeer* ScatteringPowerAtom::WXCreate(wxWindow* parent)
{
    // Without an installed factory the result is null and peerWindow_ keeps its value, so callers
    // must allow for a null window.
    if (StructureWindowHook == nullptr) return nullptr;
    peerWindow_ = StructureWindowHook->CreateWXScatteringPowerAtom(parent, this);
    return peerWindow_;
}

} // namespace Tessera
