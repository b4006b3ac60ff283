// The element of a crystalline phase of a powder pattern, nested in the
// pattern's element before the reference that adds it, with its texture:
//   <PowderPatternCrystal Name="PbSO4 phase" Crystal="PbSO4" IgnoreImagScattFact="1">
//     <Option Name="Profile Type" Choice="2" ChoiceName="Pseudo-Voigt"/>
//     <Par ... Name="U">0.01</Par>       (then V, W, Eta0, Eta1, globalBiso)
//     <TextureMarchDollase>
//       <TexturePhaseMarchDollase>
//         <Par ... Name="Fraction">0.3</Par>   (then MarchCoeff, H, K, L)
//       </TexturePhaseMarchDollase>
//     </TextureMarchDollase>
//   </PowderPatternCrystal>
// The texture element is written only for a texture with phases.
#include "diffraction/PowderPatternDiffraction.h"
#include "diffraction/TextureMarchDollase.h"

#include "io/ElementText.h"
#include "io/XMLCrystTag.h"
#include "io/XmlText.h"
#include "model/Crystal.h"
#include "refinable/RefinablePar.h"

#include <istream>
#include <ostream>

namespace Tessera {

void PowderPatternDiffraction::WriteXML(std::ostream& out, int indent) const
{
    XMLCrystTag tag("PowderPatternCrystal");
    tag.AppendAttribute("Name", GetName());
    // A phase without a crystal gets no Crystal attribute, so reading it back attaches none.
    if (HasAttachedCrystal()) tag.AppendAttribute("Crystal", GetAttachedCrystal().GetName());
    tag.AppendAttribute("IgnoreImagScattFact", NumberText(GetIgnoreImagScattFact() ? 1L : 0L));
    WriteTagLine(out, indent, tag);
    profileType_.WriteXML(out, indent + 1);
    out << '\n';
    // Pairs the address of each value with its name in the file. The address leads GetPar() to the
    // parameter, and ReadXML() must know the same names, so a new entry here needs one there too.
    const std::pair<const float*, const char*> pars[] = {
        {&profileU_, "U"}, {&profileV_, "V"},     {&profileW_, "W"},
        {&eta0_, "Eta0"},  {&eta1_, "Eta1"},      {&globalBiso, "globalBiso"},
    };
    for (const auto& [value, name] : pars) {
        GetPar(value)->WriteXML(out, name, indent + 1);
        out << '\n';
    }
    if (texture_.GetTexturePhaseCount() > 0) texture_.WriteXML(out, indent + 1);
    WriteEndTagLine(out, indent, tag);
}

// Applies the attributes first, then the children in file order. Parameters, options and texture
// that the element does not mention keep the values the object already has.
void PowderPatternDiffraction::ReadXML(std::istream& in, const XMLCrystTag& startTag)
{
    for (int i = 0; i < static_cast<int>(startTag.GetAttributeCount()); ++i) {
        const std::string& attribute = startTag.GetAttributeName(i);
        const std::string& value = startTag.GetAttributeValue(i);
        if (attribute == "Name") SetName(value);
        // The crystal is looked up by name among those already registered, so it has to be loaded
        // before this phase. DefaultSavedRegistries() therefore lists crystals ahead of powder
        // patterns.
        if (attribute == "Crystal") AttachCrystal(*CrystalRegistry().Get(value));
        // NeedLorentzCorr, NeedPolarCorr, NeedSlitApertureCorr and
        // Polar_AFactor of older files change nothing: the corrections
        // always apply.
        if (attribute == "IgnoreImagScattFact") {
            long flag = 0;
            // Any number but 0 turns the option on; an unreadable text leaves it unchanged.
            if (ParseNumber(value, flag)) SetIgnoreImagScattFact(flag != 0);
            else XmlWarn("PowderPatternDiffraction::ReadXML(): cannot read IgnoreImagScattFact=\"" + value +
                         "\"; ignored");
        }
    }
    const bool complete = ForEachChildTag(in, startTag, [&](const XMLCrystTag& tag) {
        if (tag.IsEndTag()) return;
        const std::string& element = tag.GetName();
        if (element == "Option") {
            ReadNamedOptions(*this, in, tag);
        } else if (element == "TextureMarchDollase") {
            texture_.ReadXML(in, tag);
        } else if (element == "Par" && HasBody(tag)) {
            const std::string name = FirstNameAttribute(tag, {"U", "V", "W", "Eta0", "Eta1", "globalBiso"});
            // The last branch takes whatever is left, which works because FirstNameAttribute()
            // yields only a listed name or an empty text. A name added to the list without its own
            // branch here would be read into globalBiso.
            float* value = name == "U"      ? &profileU_
                           : name == "V"    ? &profileV_
                           : name == "W"    ? &profileW_
                           : name == "Eta0" ? &eta0_
                           : name == "Eta1" ? &eta1_
                           : name.empty()   ? nullptr
                                            : &globalBiso;
            if (value != nullptr) GetPar(value)->ReadXML(in, tag);
        }
    });
    // An element that ends early still keeps what was read from it, but does not refresh the
    // display.
    if (complete) RefreshDisplay();
}

void TextureMarchDollase::WriteXML(std::ostream& out, int indent) const
{
    XMLCrystTag tag("TextureMarchDollase");
    WriteTagLine(out, indent, tag);
    for (long i = 0; i < phases_.GetCount(); ++i) phases_.Get(i)->WriteXML(out, indent + 1);
    WriteEndTagLine(out, indent, tag);
}

// Appends one phase per TexturePhaseMarchDollase element and removes none, so reading into a
// texture that already has phases extends it.
void TextureMarchDollase::ReadXML(std::istream& in, const XMLCrystTag& startTag)
{
    ForEachChildTag(in, startTag, [&](const XMLCrystTag& tag) {
        if (tag.IsEndTag() || tag.GetName() != "TexturePhaseMarchDollase") return;
        // Added to the phases the texture has, then read into.
        const long added = GetTexturePhaseCount();
        AddTexturePhase(0.0f, 1.0f, 1.0f, 0.0f, 0.0f);
        // The count taken before the addition is the index of the new phase: with 2 phases
        // present, the new one is at index 2. Values that its element leaves out stay as
        // AddTexturePhase() set them.
        phases_.Get(added)->ReadXML(in, tag);
    });
}

void TexturePhaseMarchDollase::WriteXML(std::ostream& out, int indent) const
{
    XMLCrystTag tag("TexturePhaseMarchDollase");
    WriteTagLine(out, indent, tag);
    const std::pair<const float*, const char*> pars[] = {
        {&fraction, "Fraction"}, {&marchCoeff, "MarchCoeff"}, {&h, "H"}, {&k, "K"}, {&l, "L"},
    };
    for (const auto& [value, name] : pars) {
        // The parameters belong to owner, not to the phase, and are found by the address of the
        // phase's own fields. So owner must be set, and must hold a parameter for each of the five
        // fields, before a phase is written or read.
        owner->GetPar(value)->WriteXML(out, name, indent + 1);
        out << '\n';
    }
    WriteEndTagLine(out, indent, tag);
}

void TexturePhaseMarchDollase::ReadXML(std::istream& in, const XMLCrystTag& startTag)
{
    ForEachChildTag(in, startTag, [&](const XMLCrystTag& tag) {
        if (tag.GetName() != "Par" || !HasBody(tag)) return;
        const std::string name = FirstNameAttribute(tag, {"Fraction", "MarchCoeff", "H", "K", "L"});
        // Each name has its own test and anything else gives a null pointer, so a Par with an
        // unknown name is passed over. The value is read through the owner's parameter and not
        // straight into the field, so the limits and the refined flag are restored along with it.
        float* value = name == "Fraction"     ? &fraction
                       : name == "MarchCoeff" ? &marchCoeff
                       : name == "H"          ? &h
                       : name == "K"          ? &k
                       : name == "L"          ? &l
                                              : nullptr;
        if (value != nullptr) owner->GetPar(value)->ReadXML(in, tag);
    });
}

} // namespace Tessera
