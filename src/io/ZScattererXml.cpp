// The ZScatterer element of a Z-matrix molecule (a polyhedron too), inside its
// crystal's element after the powers:
//   <ZScatterer Name="Mol">
//     seven Par: "x", "y", "z", "Occup", "Phi", "Chi", "Psi" (degrees)
//     <ZAtom Name="C2" ScattPow="C1" BondAtom="N1" AngleAtom="C1" DihedAtom="C2">
//       four Par: "BondLength", "Angle", "DihedAng", "Occup"
//     </ZAtom>
//     <PivotAtom Name="N1"/>
//   </ZScatterer>
// Rows refer to rows and powers by name; a reader takes the last of a name,
// among the rows read so far for a row reference.
#include "model/ZScatterer.h"

#include "io/NameResolution.h"
#include "io/ParByAddress.h"
#include "io/XMLCrystTag.h"
#include "io/XmlText.h"
#include "model/Crystal.h"
#include "model/ScatteringPower.h"

#include <algorithm>
#include <ostream>
#include <string>

namespace Tessera {

namespace {

// Gives a row's index along with its name in warnings, because rows may share a name: index 2 with
// the name C1 becomes row 2 ("C1"). The index counts from 0.
std::string RowText(long index, const ZAtom& row)
{
    return "row " + std::to_string(index) + " (\"" + row.GetName() + "\")";
}

} // namespace

// Writes the parameters, then the rows, then the pivot. ReadXML depends on this order: it resolves
// a name against the rows it has added so far, so the pivot can only be found once its row has
// been read.
void ZScatterer::WriteXML(std::ostream& out, int indent) const
{
    XMLCrystTag tag("ZScatterer");
    tag.AppendAttribute("Name", GetName());
    WriteIndent(out, indent);
    out << tag << '\n';
    const char* positionNames[3] = {"x", "y", "z"};
    for (int i = 0; i < 3; ++i) {
        // The parameter is picked by the address of its value, and the name for the file is passed
        // separately. A parameter's own name in the list may therefore differ from the one that is
        // saved.
        WriteParLine(out, *this, position_.GetDataPointer() + i, positionNames[i], indent + 1);
    }
    WriteParLine(out, *this, &occupancy_, "Occup", indent + 1);
    WriteParLine(out, *this, &phi_, "Phi", indent + 1);
    WriteParLine(out, *this, &chi_, "Chi", indent + 1);
    WriteParLine(out, *this, &psi_, "Psi", indent + 1);
    const long rows = zatomRegistry_.GetCount();
    for (long i = 0; i < rows; ++i) zatomRegistry_.Get(i)->WriteXML(out, indent + 1);
    // Without rows there is no pivot to name, and the call would only produce the warning about a
    // missing pivot row.
    if (rows > 0) WritePivotAtom(out, indent + 1);
    tag.SetEndTag(true);
    WriteIndent(out, indent);
    out << tag << '\n';
}

void ZScatterer::WritePivotAtom(std::ostream& out, int indent) const
{
    const long rows = zatomRegistry_.GetCount();
    // Get below needs an index from 0 to rows - 1. When the element is left out, the reader does
    // not call SetPivotAtom.
    if (pivotAtom_ < 0 || pivotAtom_ >= rows) {
        XmlWarn("Molecule \"" + GetName() + "\": the pivot row " + std::to_string(pivotAtom_)
                + " does not exist; it is not saved");
        return;
    }
    const std::string& name = zatomRegistry_.Get(pivotAtom_)->GetName();
    // Repeats the reader's lookup over all rows, because the pivot element follows the last of
    // them. With rows C1, N1, C1 and pivot 0, the name C1 gives back = 2: the warning goes out,
    // and the name is still written.
    const long back = LastNamedIndex(zatomRegistry_, name, rows);
    if (back != pivotAtom_) {
        XmlWarn("Molecule \"" + GetName() + "\": the pivot row " + std::to_string(pivotAtom_)
                + " is saved by the name \"" + name + "\", which reads back as row " + std::to_string(back)
                + "; rename the rows so that their names differ");
    }
    XMLCrystTag tag("PivotAtom", false, true);
    tag.AppendAttribute("Name", name);
    WriteIndent(out, indent);
    out << tag << '\n';
}

void ZScatterer::ReadXML(std::istream& in, const XMLCrystTag& startTag)
{
    for (int i = 0; i < static_cast<int>(startTag.GetAttributeCount()); ++i) {
        if (startTag.GetAttributeName(i) == "Name") SetName(startTag.GetAttributeValue(i));
    }
    ForEachChildTag(in, startTag, [&](const XMLCrystTag& tag) {
        const std::string& name = tag.GetName();
        if (name == "Par") {
            // Turns the file's name into the address of the member it stands for, which
            // ReadParInto uses to find the parameter. A name outside the seven ends as null, and
            // ReadParInto is still called with the tag.
            const std::string file = FirstNameAttribute(tag, {"x", "y", "z", "Occup", "Phi", "Chi", "Psi"});
            const float* value = file == "x"       ? &position_(0)
                                 : file == "y"     ? &position_(1)
                                 : file == "z"     ? &position_(2)
                                 : file == "Occup" ? &occupancy_
                                 : file == "Phi"   ? &phi_
                                 : file == "Chi"   ? &chi_
                                 : file == "Psi"   ? &psi_
                                                   : nullptr;
            ReadParInto(in, tag, *this, value);
        } else if (name == "ZAtom" && !tag.IsEndTag()) {
            // The condition leaves out closing tags, so that one element cannot add two rows.
            ReadRow(in, tag);
        } else if (name == "PivotAtom") {
            for (int i = 0; i < static_cast<int>(tag.GetAttributeCount()); ++i) {
                // Find sees only the rows added so far, so this element has to come after the row
                // it names.
                if (tag.GetAttributeName(i) == "Name") SetPivotAtom(zatomRegistry_.Find(tag.GetAttributeValue(i)));
            }
        }
    });
}

// Adds the row to the molecule first and fills it afterwards, so that ZAtom::ReadXML works on a
// row that already has its place in the registry. The crystal's scattering powers must have been
// read before, since they are looked up by name.
void ZScatterer::ReadRow(std::istream& in, const XMLCrystTag& tag)
{
    // The power first: the row is made with it (none: a dummy row).
    ScatteringPower* power = nullptr;
    for (int i = 0; i < static_cast<int>(tag.GetAttributeCount()); ++i) {
        if (tag.GetAttributeName(i) == "ScattPow") {
            power = GetOwnerCrystal().GetScatteringPowerRegistry().Get(tag.GetAttributeValue(i));
        }
    }
    // Placeholders until the row's own element sets them.
    AddAtom("", power, 0, 0, 0, 0, 0, 1, 1);
    // The row just added is the last one. It is now in the registry itself, so its own name takes
    // part when its references are looked up.
    zatomRegistry_.Get(zatomRegistry_.GetCount() - 1)->ReadXML(in, tag);
}

// Saves each reference as a name and works out which row that name will give when read back. A
// mismatch only causes a warning and the name is written anyway; a reference to a row that does
// not exist is left out.
void ZAtom::WriteXML(std::ostream& out, int indent) const
{
    const ObjRegistry<ZAtom>& rows = owner_->GetZAtomRegistry();
    const long self = rows.IndexOf(this);
    const std::string molecule = "Molecule \"" + owner_->GetName() + "\": ";
    XMLCrystTag tag("ZAtom");
    tag.AppendAttribute("Name", GetName());
    // A dummy row gets no ScattPow attribute, and that absence is what leaves the power null in
    // ReadRow.
    if (power_ != nullptr) {
        const ObjRegistry<ScatteringPower>& powers = owner_->GetOwnerCrystal().GetScatteringPowerRegistry();
        // Asks whether the name leads back to this very power object, not merely to some power of
        // that name.
        if (!NameResolvesTo<ScatteringPower>(powers, power_->GetName(), power_)) {
            XmlWarn(molecule + RowText(self, *this) + " uses scattering power \"" + power_->GetName()
                    + "\", but that name reads back as another power; rename the power so that its name is "
                      "unique");
        }
        tag.AppendAttribute("ScattPow", power_->GetName());
    }
    // The row uses its bond row from row 1, its angle row from row 2 and its
    // dihedral row from row 3; an unused reference that reads back outside
    // the earlier rows is stored as 0, as when the row was made.
    const struct {
        const char* attribute;
        const char* role;
        long index;
        long usedFrom;
    } references[3] = {{"BondAtom", "bond", bondAtom_, 1}, {"AngleAtom", "angle", angleAtom_, 2},
                       {"DihedAtom", "dihedral", dihedAtom_, 3}};
    for (const auto& reference : references) {
        const std::string refers = molecule + RowText(self, *this) + " refers to row "
                                   + std::to_string(reference.index) + " as its " + reference.role + " atom";
        // Get below needs a valid index. With the attribute left out, ReadXML keeps its starting
        // value 0 for this reference.
        if (reference.index < 0 || reference.index >= rows.GetCount()) {
            XmlWarn(refers + ", which does not exist; the reference is not saved");
            continue;
        }
        const std::string& name = rows.Get(reference.index)->GetName();
        // The reader resolves the name among the rows up to this one.
        const long back = LastNamedIndex(rows, name, self + 1);
        // The lower bound of 0 lets row 0 count itself as an earlier row, since it has none before
        // it.
        const bool earlier = back >= 0 && back <= std::max(self - 1, 0L);
        // Take rows 0 and 1, both named C1, with row 1 referring to row 0. The name gives back =
        // 1, which is not earlier. As the angle atom, unused before row 2, it is stored as 0 and
        // matches; as the bond atom, used from row 1, it stays 1 and causes the warning.
        const long stored = self < reference.usedFrom && back >= 0 && !earlier ? 0 : back;
        // A reference to a later row fails here too: if row 1 refers to row 3 and no row up to 1
        // has that name, back is negative and the warning says "no row".
        if (stored != reference.index) {
            XmlWarn(refers + " by the name \"" + name + "\", which reads back as "
                    + (back < 0 ? std::string("no row") : "row " + std::to_string(back))
                    + "; rename the rows so that their names differ");
        }
        tag.AppendAttribute(reference.attribute, name);
    }
    WriteIndent(out, indent);
    out << tag << '\n';
    // The row's values are parameters of the molecule, so the owner is passed for the lookup by
    // address.
    WriteParLine(out, *owner_, &bondLength_, "BondLength", indent + 1);
    WriteParLine(out, *owner_, &angle_, "Angle", indent + 1);
    WriteParLine(out, *owner_, &dihedAng_, "DihedAng", indent + 1);
    WriteParLine(out, *owner_, &occupancy_, "Occup", indent + 1);
    tag.SetEndTag(true);
    WriteIndent(out, indent);
    out << tag << '\n';
}

void ZAtom::ReadXML(std::istream& in, const XMLCrystTag& startTag)
{
    ObjRegistry<ZAtom>& rows = owner_->GetZAtomRegistry();
    const ObjRegistry<ScatteringPower>& powers = owner_->GetOwnerCrystal().GetScatteringPowerRegistry();
    long bond = 0, angle = 0, dihed = 0;
    for (int i = 0; i < static_cast<int>(startTag.GetAttributeCount()); ++i) {
        const std::string& attribute = startTag.GetAttributeName(i);
        const std::string& value = startTag.GetAttributeValue(i);
        // Attributes apply in file order, and the writer puts Name first. A row that shares its
        // name with an earlier one therefore finds itself in the lookups below, which is why
        // WriteXML searches up to self + 1.
        if (attribute == "Name") SetName(value);
        else if (attribute == "ScattPow") SetScatteringPower(powers.Get(value));
        else if (attribute == "BondAtom") bond = rows.Find(value);
        else if (attribute == "AngleAtom") angle = rows.Find(value);
        else if (attribute == "DihedAtom") dihed = rows.Find(value);
    }
    // Checks the references and names the row's parameters after them.
    SetReferences(bond, angle, dihed);
    ForEachChildTag(in, startTag, [&](const XMLCrystTag& tag) {
        if (tag.GetName() != "Par") return;
        const std::string file = FirstNameAttribute(tag, {"BondLength", "Angle", "DihedAng", "Occup"});
        // "Occup" means the row's own occupancy_ here, while the molecule's element uses the same
        // name for its own. The address keeps the two apart in the molecule's parameter list.
        const float* value = file == "BondLength" ? &bondLength_
                             : file == "Angle"    ? &angle_
                             : file == "DihedAng" ? &dihedAng_
                             : file == "Occup"    ? &occupancy_
                                                  : nullptr;
        ReadParInto(in, tag, *owner_, value);
    });
}

} // namespace Tessera
