// The Radiation element, nested in the element of its data set or pattern:
//   <Radiation XRayTube="Cu">
//     <Option Name="Radiation" Choice="1" ChoiceName="X-Ray"/>
//     <Option Name="Spectrum" Choice="1" ChoiceName="X-Ray Tube"/>
//     <LinearPolarRate>0</LinearPolarRate>
//     <Par Refined="0" Limited="1" Min="0.05" Max="20" Name="Wavelength">1.54184</Par>
//   </Radiation>
// The end tag has no line end: the owner writes it.
#include "diffraction/Radiation.h"

#include "io/ElementText.h"
#include "io/XMLCrystTag.h"
#include "io/XmlText.h"
#include "model/ElementTables.h"
#include "refinable/RefinablePar.h"

#include <istream>
#include <ostream>

namespace Tessera {

namespace {

constexpr long MonochromaticSpectrum = 0;
constexpr long TubeSpectrum = 1;

// Whether the tube table has every line that SetXRayTube looks up for name.
bool TubeTableKnows(const std::string& name)
{
    if (name.size() >= 3) return FindTubeWavelength(name.c_str()) != nullptr;
    return FindTubeWavelength((name + "A1").c_str()) != nullptr &&
           FindTubeWavelength((name + "A2").c_str()) != nullptr;
}

} // namespace

void Radiation::WriteXML(std::ostream& out, int indent) const
{
    long spectrum = GetSpectrumType();
    if (spectrum != MonochromaticSpectrum && spectrum != TubeSpectrum) {
        XmlWarn("Radiation::WriteXML(): spectrum " + std::to_string(spectrum) +
                " is not saved; written as monochromatic");
        spectrum = MonochromaticSpectrum;
    }
    XMLCrystTag tag("Radiation");
    if (spectrum == TubeSpectrum) tag.AppendAttribute("XRayTube", xRayTubeName_);
    WriteTagLine(out, indent, tag);
    radiationTypeOption_.WriteXML(out, indent + 1);
    out << '\n';
    spectrumOption_.WriteXML(out, indent + 1);
    out << '\n';
    WriteNumberElement(out, indent + 1, "LinearPolarRate", linearPolarRate_);
    out << '\n';
    GetPar(wavelength_.GetDataPointer())->WriteXML(out, "Wavelength", indent + 1);
    out << '\n';
    tag.SetEndTag(true);
    WriteIndent(out, indent);
    out << tag;
}

void Radiation::ReadXML(std::istream& in, const XMLCrystTag& startTag)
{
    for (int i = 0; i < static_cast<int>(startTag.GetAttributeCount()); ++i) {
        if (startTag.GetAttributeName(i) != "XRayTube") continue;
        const std::string& tube = startTag.GetAttributeValue(i);
        // The body still sets the type, the spectrum and the wavelength.
        if (TubeTableKnows(tube)) SetXRayTube(tube, 0.5f);
        else XmlWarn("Radiation::ReadXML(): no X-ray tube line for XRayTube=\"" + tube + "\"; ignored");
    }
    ForEachChildTag(in, startTag, [&](const XMLCrystTag& tag) {
        if (tag.IsEndTag()) return;
        if (tag.GetName() == "Option") {
            for (int i = 0; i < static_cast<int>(tag.GetAttributeCount()); ++i) {
                if (tag.GetAttributeName(i) != "Name") continue;
                if (tag.GetAttributeValue(i) == "Radiation") radiationTypeOption_.ReadXML(in, tag);
                if (tag.GetAttributeValue(i) == "Spectrum") spectrumOption_.ReadXML(in, tag);
            }
        } else if (!HasBody(tag)) {
            return;
        } else if (tag.GetName() == "LinearPolarRate") {
            float rate = 0;
            if (ReadNumberElement(in, rate)) SetLinearPolarRate(rate);
        } else if (tag.GetName() == "Par" && !FirstNameAttribute(tag, {"Wavelength"}).empty()) {
            GetPar(wavelength_.GetDataPointer())->ReadXML(in, tag);
        }
    });
}

} // namespace Tessera
