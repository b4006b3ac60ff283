#pragma once
// The scattering power of one chemical element or ion, looked up by its symbol
// in the element tables, with a refinable isotropic temperature factor: X-ray
// and neutron scattering factors, the temperature factor and the resonant
// terms for the reflections of a data set, and a radius and a default colour
// by element for drawing.
#include "model/ScatteringPower.h"
#include "vector/CrystVector.h"

#include <iosfwd>
#include <string>

namespace Tessera {

class ScatteringPowerAtom : virtual public ScatteringPower {
public:
    // No element yet (symbol "", atomic number 0, all coefficients 0) and the
    // "Biso" parameter; the save-file reader fills it in.
    ScatteringPowerAtom();
    // As above, then Init. An unknown symbol raises, and the failed power is
    // left in no registry.
    ScatteringPowerAtom(const std::string& name, const std::string& symbol, float biso);
    ScatteringPowerAtom(const ScatteringPowerAtom&) = delete;
    ScatteringPowerAtom& operator=(const ScatteringPowerAtom&) = delete;

    // Leaves ScatteringPowerAtomRegistry.
    ~ScatteringPowerAtom() override;
    const std::string& GetObjectType() const override;
    // X-ray: the 5-Gaussian form factor at each reflection's sin(theta)/lambda.
    // Neutron: the real scattering length for every reflection. Electron: raises.
    CrystVector<float> GetScatteringFactor(const ScatteringData& data, int reserved) const override;
    float GetForwardScatteringFactor(int radiationType) const override;
    // exp(-Biso s^2) per reflection, whatever the radiation.
    CrystVector<float> GetDebyeWallerFactor(const ScatteringData& data, int reserved) const override;
    CrystMatrix<float> GetFPrime(const ScatteringData& data, int reserved) const override;
    CrystMatrix<float> GetFDoublePrime(const ScatteringData& data, int reserved) const override;
    const std::string& GetSymbol() const override { return symbol_; }
    // In Angstrom, from the radius table.
    float GetRadius() const override { return radius_; }
    // One line: name, symbol and Biso.
    void Print() const override;
    void WriteXML(std::ostream& out, int indent) const override;
    void ReadXML(std::istream& in, const XMLCrystTag& startTag) override;
    // The one parameter "Biso".
    void InitRefParList() override;
    // The power's window, through the installed structure-window factory.
    WindowPeer* WXCreate(wxWindow* parent) override;

    // Takes the element's tables for symbol, then the default colour of the
    // element. An unknown symbol raises and changes nothing. The "Biso"
    // parameter is kept: it points to Biso whatever the element.
    void Init(const std::string& name, const std::string& symbol, float biso);

    int GetAtomicNumber() const { return atomicNumber_; }

    // Whether Init accepts the symbol: the element tables hold its element,
    // its form factor (with data) and its radius.
    static bool IsKnownSymbol(const std::string& symbol);
    // What Init raises for a symbol it does not know.
    static std::string UnknownSymbolMessage(const std::string& symbol);

private:
    // f' and f'' for the data set's radiation and first wavelength.
    void GetResonantTerms(const ScatteringData& data, float& fPrime, float& fDoublePrime) const;

    std::string symbol_;
    int atomicNumber_ = 0;
    // f(s) = c + sum a[i] exp(-b[i] s^2); b in square Angstrom.
    CrystVector<float> a_;
    CrystVector<float> b_;
    float c_ = 0;
    // Bound coherent scattering length, fm.
    float neutronLength_ = 0;
    float neutronImagLength_ = 0;
    float radius_ = 0;
};

} // namespace Tessera
