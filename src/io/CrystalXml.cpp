// The Crystal element and the elements of its atomic scattering powers and
// atoms:
//   <Crystal Name="PbSO4" SpaceGroup="P n m a">
//     six Par (the cell), the Option of the dynamical occupancy correction,
//     <ScatteringPowerAtom Name="Pb" Symbol="Pb"> Par "Biso", <RGBColour>...
//     <Atom Name="Pb" ScattPow="Pb"> Par "x", "y", "z", "Occup"
//     <ZScatterer Name="SO4"> (see ZScattererXml.cpp)
//     <AntiBumpDistance ScattPow1="Pb" ScattPow2="O">2.1</AntiBumpDistance>
//   </Crystal>
// Powers come before the scatterers and the distances that name them.
#include "model/Atom.h"
#include "model/Crystal.h"
#include "model/Scatterer.h"
#include "model/ScatteringPowerAtom.h"
#include "model/ZScatterer.h"

#include "io/NameResolution.h"
#include "io/ParByAddress.h"
#include "io/XMLCrystTag.h"
#include "io/XmlText.h"
#include "refinable/TesseraException.h"

#include <cmath>
#include <map>
#include <memory>
#include <numbers>
#include <optional>
#include <ostream>
#include <string>

namespace Tessera {

namespace {

// The position of a name is also the offset of its value in cellParameters, for writing and
// reading alike: "alpha" is entry 3. Changing the order here alone would mix up the cell.
const char* const CellParameterNames[6] = {"a", "b", "c", "alpha", "beta", "gamma"};

// Reads the text between a start tag and its end tag as three numbers and
// drops the end tag.
bool ReadColour(std::istream& in, float& red, float& green, float& blue)
{
    // The numbers are read in order and the first failure ends the reading, before any end tag is
    // taken. The caller must not use the three values after a false result, since some may already
    // be set.
    if (!ReadNumber(in, red) || !ReadNumber(in, green) || !ReadNumber(in, blue)) return false;
    const XMLCrystTag endTag(in);
    // Constructing the tag consumed it from the stream, so a colour whose end tag could not be
    // read counts as a failure too.
    return static_cast<bool>(in);
}

// The power name written for each anti-bump index of a crystal: the first
// power of that index whose name reads back as a power of the same index, so
// that the distance comes back for the right pair.
class AntiBumpPowerNames {
public:
    explicit AntiBumpPowerNames(const Crystal& crystal) : crystal_(crystal) {}

    // Null when no power of the crystal carries the index.
    const std::string* Get(int index)
    {
        // The entry is created empty and filled only the first time an index is asked for. Later
        // calls reuse the result, even when it is "no name", so the warning in Choose appears once
        // per index and not once per distance.
        auto [entry, isNew] = names_.try_emplace(index);
        if (isNew) entry->second = Choose(index);
        // The pointer refers to a string inside the map. A std::map does not move its entries on
        // insertion, so the name got for one index stays valid while the name for a second one is
        // being added.
        return entry->second ? &*entry->second : nullptr;
    }

private:
    // Suppose a power of index 0 and a later one of index 1 are both called "M", and another of
    // index 0 is called "N". If "M" reads back as the later power, it would put the distance on
    // index 1, so "N" is returned for index 0.
    std::optional<std::string> Choose(int index) const
    {
        const ObjRegistry<ScatteringPower>& powers = crystal_.GetScatteringPowerRegistry();
        const ScatteringPower* first = nullptr;
        for (long i = 0; i < powers.GetCount(); ++i) {
            const ScatteringPower& power = *powers.Get(i);
            if (power.GetDynPopCorrIndex() != index) continue;
            // The name was taken from a power in this registry, so the search has at least that
            // one to find. What counts is that the power found has the same index, not that it is
            // the same power.
            const long back = LastNamedIndex(powers, power.GetName(), powers.GetCount());
            if (powers.Get(back)->GetDynPopCorrIndex() == index) return power.GetName();
            // Kept as a fallback in case no name of this index reads back correctly; the distance
            // is then saved under this name, with a warning.
            if (first == nullptr) first = &power;
        }
        if (first == nullptr) return std::nullopt;
        XmlWarn("Crystal \"" + crystal_.GetName() + "\": the anti-bump distances of scattering power \""
                + first->GetName() + "\" are saved under its name, which reads back as a power of another "
                "element; rename the powers so that their names differ");
        return first->GetName();
    }

    const Crystal& crystal_;
    std::map<int, std::optional<std::string>> names_;
};

} // namespace

// ReadXML handles each child as it meets it, with no second pass to resolve names, so the order of
// the blocks below is part of the format.
void Crystal::WriteXML(std::ostream& out, int indent) const
{
    XMLCrystTag tag("Crystal");
    tag.AppendAttribute("Name", GetName());
    tag.AppendAttribute("SpaceGroup", spaceGroup.GetSymbol());
    WriteIndent(out, indent);
    out << tag << '\n';
    for (int i = 0; i < 6; ++i) {
        WriteParLine(out, *this, cellParameters.GetDataPointer() + i, CellParameterNames[i], indent + 1);
    }
    dynamicalCorrectionOption.WriteXML(out, indent + 1);
    out << "\n\n";
    for (const ScatteringPower* power : scatteringPowerRegistry.Snapshot()) power->WriteXML(out, indent + 1);
    out << '\n';
    for (const Scatterer* scatterer : scattererRegistry.Snapshot()) scatterer->WriteXML(out, indent + 1);
    out << '\n';
    WriteAntiBumpDistances(out, indent + 1);
    // The same tag object now prints as the closing tag, so both ends carry the same name.
    tag.SetEndTag(true);
    WriteIndent(out, indent);
    out << tag << '\n';
}

void Crystal::WriteAntiBumpDistances(std::ostream& out, int indent) const
{
    AntiBumpPowerNames names(*this);
    const int count = antiBumpDistanceSq.GetRowCount();
    for (int i = 0; i < count; ++i) {
        // Starts at i because a distance belongs to an unordered pair, and includes the pair of an
        // index with itself. With 3 indices this visits (0,0), (0,1), (0,2), (1,1), (1,2) and
        // (2,2).
        for (int j = i; j < count; ++j) {
            const float distanceSq = antiBumpDistanceSq(i, j);
            // The table holds squares, so the threshold of 0.1 drops distances up to about 0.316,
            // including the zero of an unset pair. A stored 4.41 passes and is written as 2.1. The
            // negated test drops NaN as well.
            if (!(distanceSq > 0.1f)) continue;
            const std::string distance = NumberText(std::sqrt(distanceSq));
            const std::string* name1 = names.Get(i);
            const std::string* name2 = names.Get(j);
            if (name1 == nullptr || name2 == nullptr) {
                XmlWarn("Crystal \"" + GetName() + "\": the anti-bump distance " + distance
                        + " between the dynamical-correction indices " + std::to_string(i) + " and "
                        + std::to_string(j) + " is not saved: no scattering power of the crystal has index "
                        + std::to_string(name1 == nullptr ? i : j));
                // Only this pair is left out; the others are still written.
                continue;
            }
            XMLCrystTag tag("AntiBumpDistance");
            tag.AppendAttribute("ScattPow1", *name1);
            tag.AppendAttribute("ScattPow2", *name2);
            WriteIndent(out, indent);
            out << tag << distance;
            tag.SetEndTag(true);
            out << tag << '\n';
        }
    }
}

void Crystal::ReadXML(std::istream& in, const XMLCrystTag& startTag)
{
    // The crystal then holds exactly what the element describes.
    DeleteScatterersAndPowers();
    scattererListClock.Tick();
    ClearAntiBumpDistances();

    for (int i = 0; i < static_cast<int>(startTag.GetAttributeCount()); ++i) {
        const std::string& attribute = startTag.GetAttributeName(i);
        const std::string& value = startTag.GetAttributeValue(i);
        if (attribute == "Name") {
            SetName(value);
        } else if (attribute == "SpaceGroup") {
            // The lengths 1, 2, 3 and the right angles are starting values that give Init a
            // complete cell; the Par children read further down replace them.
            constexpr float rightAngle = std::numbers::pi_v<float> / 2;
            // Passing the current name lets the attributes come in either order: a Name already
            // read is kept through Init, and one that follows is set afterwards.
            if (!Init(1, 2, 3, rightAngle, rightAngle, rightAngle, value, GetName())) {
                throw TesseraException("Crystal::ReadXML(): space group \"" + value
                                       + "\" not understood for crystal \"" + GetName() + "\"");
            }
        }
    }

    // Tags with a name not listed here match no branch and are passed over. The result tells
    // whether the element was read to its end, and the display is refreshed only then.
    const bool complete = ForEachChildTag(in, startTag, [&](const XMLCrystTag& tag) {
        const std::string& name = tag.GetName();
        if (name == "Par") {
            const std::string file = FirstNameAttribute(tag, {"a", "b", "c", "alpha", "beta", "gamma"});
            for (int i = 0; i < 6; ++i) {
                if (file != CellParameterNames[i]) continue;
                ReadParInto(in, tag, *this, cellParameters.GetDataPointer() + i);
            }
        } else if (name == "Option") {
            for (int i = 0; i < static_cast<int>(tag.GetAttributeCount()); ++i) {
                if (tag.GetAttributeName(i) != "Name") continue;
                GetOptionList().Get(tag.GetAttributeValue(i))->ReadXML(in, tag);
            }
        } else if (name == "AntiBumpDistance") {
            ReadAntiBumpDistance(in, tag);
        } else if (name == "ScatteringPowerAtom") {
            // Held until it is read: a power whose reader raised leaves every registry.
            auto power = std::make_unique<ScatteringPowerAtom>();
            power->ReadXML(in, tag);
            // Releasing the pointer hands the power over to the crystal. It is registered before
            // the next child is read, so that atoms and distances further on can find it by name.
            AddScatteringPower(power.release());
        } else if (name == "Atom") {
            auto atom = std::make_unique<Atom>();
            atom->SetOwnerCrystal(*this);  // its reader looks its power up here
            atom->ReadXML(in, tag);
            AddScatterer(atom.release());
        } else if (name == "ZScatterer") {
            // The molecule is given its crystal on construction, so unlike the atom above it needs
            // no separate call before its reader runs.
            auto molecule = std::make_unique<ZScatterer>("", *this, 0, 0, 0, 0, 0, 0);
            molecule->ReadXML(in, tag);
            AddScatterer(molecule.release());
        }
    });
    if (complete) RefreshDisplay();
}

void Crystal::ReadAntiBumpDistance(std::istream& in, const XMLCrystTag& tag)
{
    if (tag.IsEndTag() || tag.IsEmptyTag()) return;  // no distance to read
    // Three states matter: true, false and not given. An absent or unreadable attribute leaves it
    // empty, and the overload without the flag then applies its own rule.
    std::optional<bool> allowMerge;
    for (int i = 0; i < static_cast<int>(tag.GetAttributeCount()); ++i) {
        if (tag.GetAttributeName(i) != "AllowMerge") continue;
        long flag = 0;
        if (ParseNumber(tag.GetAttributeValue(i), flag)) {
            allowMerge = flag != 0;
        } else {
            XmlWarn("Crystal \"" + GetName() + "\": cannot read AllowMerge=\"" + tag.GetAttributeValue(i)
                    + "\" of an anti-bump distance; merging is allowed for powers of one element only");
        }
    }
    float distance = 0;
    // A missing number or end tag returns before any power is looked up, so an incomplete element
    // sets no distance.
    if (!ReadNumber(in, distance)) return;
    const XMLCrystTag endTag(in);
    if (!in) return;
    // Both powers are looked up by name at once, so their elements must have been read before this
    // one.
    const ScatteringPower& power1 = *scatteringPowerRegistry.Get(AttributeValue(tag, "ScattPow1"));
    const ScatteringPower& power2 = *scatteringPowerRegistry.Get(AttributeValue(tag, "ScattPow2"));
    if (allowMerge)
        SetAntiBumpDistance(power1, power2, distance, *allowMerge);
    else
        SetAntiBumpDistance(power1, power2, distance);
}

void ScatteringPowerAtom::WriteXML(std::ostream& out, int indent) const
{
    XMLCrystTag tag("ScatteringPowerAtom");
    tag.AppendAttribute("Name", GetName());
    tag.AppendAttribute("Symbol", GetSymbol());
    WriteIndent(out, indent);
    out << tag << '\n';
    // Written only for an isotropic power. When the line is absent, the reader keeps the Biso that
    // it passes through Init.
    if (isIsotropic_) WriteParLine(out, *this, &biso_, "Biso", indent + 1);
    const float* rgb = GetRGBColour();
    WriteIndent(out, indent + 1);
    out << "<RGBColour>" << NumberText(rgb[0]) << ' ' << NumberText(rgb[1]) << ' ' << NumberText(rgb[2])
        << "</RGBColour>\n";
    tag.SetEndTag(true);
    WriteIndent(out, indent);
    out << tag << '\n';
}

void ScatteringPowerAtom::ReadXML(std::istream& in, const XMLCrystTag& startTag)
{
    std::string symbol;
    for (int i = 0; i < static_cast<int>(startTag.GetAttributeCount()); ++i) {
        if (startTag.GetAttributeName(i) == "Name") SetName(startTag.GetAttributeValue(i));
        if (startTag.GetAttributeName(i) == "Symbol") symbol = startTag.GetAttributeValue(i);
    }
    // Exactly once, with or without the attributes: an unknown symbol raises.
    Init(GetName(), symbol, biso_);
    // The children are read after Init, so that a colour or Biso given in the file has the last
    // word.
    ForEachChildTag(in, startTag, [&](const XMLCrystTag& tag) {
        // An end tag or an empty tag has no text of its own; reading numbers after one would
        // consume whatever follows in the stream.
        if (tag.GetName() == "RGBColour" && !tag.IsEndTag() && !tag.IsEmptyTag()) {
            // The components go into locals first, so that a colour that breaks off after one or
            // two numbers leaves the power's colour alone.
            float red = 0, green = 0, blue = 0;
            if (ReadColour(in, red, green, blue)) SetRGBColour(red, green, blue);
        } else if (tag.GetName() == "Par" && AttributeValue(tag, "Name") == "Biso") {
            ReadParInto(in, tag, *this, &biso_);
        }
    });
}

void Atom::WriteXML(std::ostream& out, int indent) const
{
    // A dummy atom names no power; an empty name reads back as a dummy.
    const std::string powerName = power_ == nullptr ? std::string() : power_->GetName();
    // The file identifies a power by name only, so two powers that share a name cannot be told
    // apart on reading. This warns but still writes the atom with the name it has. Without a
    // crystal there is no registry to check against.
    if (power_ != nullptr && ownerCrystal_ != nullptr
        && (powerName.empty()
            || !NameResolvesTo<ScatteringPower>(ownerCrystal_->GetScatteringPowerRegistry(), powerName, power_))) {
        const char* readBack = powerName.empty() ? "no power" : "another power";
        XmlWarn("Crystal \"" + ownerCrystal_->GetName() + "\": atom \"" + GetName() + "\" uses scattering power \""
                + powerName + "\", but that name reads back as " + readBack
                + "; rename the power so that its name is unique and not empty");
    }
    XMLCrystTag tag("Atom");
    tag.AppendAttribute("Name", GetName());
    tag.AppendAttribute("ScattPow", powerName);
    WriteIndent(out, indent);
    out << tag << '\n';
    const char* names[3] = {"x", "y", "z"};
    for (int i = 0; i < 3; ++i) WriteParLine(out, *this, position_.GetDataPointer() + i, names[i], indent + 1);
    WriteParLine(out, *this, &occupancy_, "Occup", indent + 1);
    tag.SetEndTag(true);
    WriteIndent(out, indent);
    out << tag << '\n';
}

void Atom::ReadXML(std::istream& in, const XMLCrystTag& startTag)
{
    // Kept optional to tell a missing attribute from an empty one: both give a dummy atom, but
    // only the missing one is worth a warning.
    std::optional<std::string> powerName;
    for (int i = 0; i < static_cast<int>(startTag.GetAttributeCount()); ++i) {
        if (startTag.GetAttributeName(i) == "Name") SetName(startTag.GetAttributeValue(i));
        if (startTag.GetAttributeName(i) == "ScattPow") powerName = startTag.GetAttributeValue(i);
    }
    ScatteringPowerAtom* power = nullptr;
    if (!powerName) {
        XmlWarn("Atom \"" + GetName() + "\" names no scattering power (no ScattPow); read as a dummy atom");
    } else if (!powerName->empty()) {
        // Only a named power needs the crystal, so a dummy atom can be read without one.
        // Crystal::ReadXML sets the owner before it calls this method.
        if (ownerCrystal_ == nullptr) {
            throw TesseraException("Atom::ReadXML(): atom \"" + GetName() + "\" belongs to no crystal, so its "
                                   "scattering power \"" + *powerName + "\" cannot be found");
        }
        ScatteringPower* found = ownerCrystal_->GetScatteringPowerRegistry().Get(*powerName);
        // The cast gives null for a power of another kind, and the atom then continues as a dummy
        // instead of stopping the whole file.
        power = dynamic_cast<ScatteringPowerAtom*>(found);
        if (power == nullptr) {
            XmlWarn("Atom \"" + GetName() + "\": scattering power \"" + *powerName
                    + "\" is not an atomic one; read as a dummy atom");
        }
    }
    // Without a power the atom is a dummy and keeps only its x, y and z.
    Init(0, 0, 0, GetName(), power, 1);
    // Must follow Init, which sets the position to 0 and the occupancy to 1; in the other order
    // the values from the file would be lost.
    ForEachChildTag(in, startTag, [&](const XMLCrystTag& tag) {
        if (tag.GetName() != "Par") return;
        const std::string file = FirstNameAttribute(tag, {"x", "y", "z", "Occup"});
        // The name selects the member that receives the number. Any other name gives null, which
        // is still passed on, so ReadParInto decides what becomes of such an element.
        const float* value = file == "x" ? &position_(0)
                             : file == "y" ? &position_(1)
                             : file == "z" ? &position_(2)
                             : file == "Occup" ? &occupancy_
                                               : nullptr;
        ReadParInto(in, tag, *this, value);
    });
}

} // namespace Tessera
