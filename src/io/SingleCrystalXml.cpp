// The element of a single-crystal data set, a top-level element of the save
// file written after the crystals:
//   <DiffractionDataSingleCrystal Name="SX" Crystal="C">
//     <Radiation>...</Radiation>
//     <Par ... Name="globalBiso">0</Par>
//     <Option Name="Twinning correction" Choice="0" ChoiceName="None"/>
//     <MaxSinThetaOvLambda>0.35</MaxSinThetaOvLambda>
//
//     <HKLIobsSigmaWeightList>
//       1 0 0 120.5 3.2 0.0976563 
//     </HKLIobsSigmaWeightList>
//   </DiffractionDataSingleCrystal>
#include "diffraction/DiffractionDataSingleCrystal.h"

#include "io/ElementText.h"
#include "io/XMLCrystTag.h"
#include "io/XmlText.h"
#include "model/Crystal.h"
#include "refinable/RefinablePar.h"

#include <istream>
#include <ostream>

namespace Tessera {

// The children are read back by tag name, so their order carries no meaning for ReadXML. Without
// an attached crystal the Crystal attribute is left out, and a later load of a non-empty
// reflection list then ends in RaiseNoCrystal().
void DiffractionDataSingleCrystal::WriteXML(std::ostream& out, int indent) const
{
    XMLCrystTag tag("DiffractionDataSingleCrystal");
    tag.AppendAttribute("Name", GetName());
    if (HasAttachedCrystal()) tag.AppendAttribute("Crystal", GetAttachedCrystal().GetName());
    WriteTagLine(out, indent, tag);
    radiation_.WriteXML(out, indent + 1);
    out << '\n';
    GetPar(&globalBiso)->WriteXML(out, "globalBiso", indent + 1);
    out << '\n';
    twinningOption_.WriteXML(out, indent + 1);
    out << '\n';
    WriteNumberElement(out, indent + 1, "MaxSinThetaOvLambda", maxSinThetaOvLambda);
    out << "\n\n";

    XMLCrystTag list("HKLIobsSigmaWeightList");
    WriteTagLine(out, indent + 1, list);
    const long count = reflectionCount;
    // The reader expects six numbers in every row, so a short array must not shorten a row. With
    // three reflections but two weights, the third row still gets its sixth number, a 0.
    if (iobs_.GetElementCount() < count || sigma_.GetElementCount() < count ||
        weight_.GetElementCount() < count) {
        XmlWarn("DiffractionDataSingleCrystal::WriteXML(): " + GetName() +
                ": fewer observed values than reflections; the missing ones are written as 0");
    }
    for (long i = 0; i < count; ++i) {
        WriteIndent(out, indent + 2);
        out << intH(i) << ' ' << intK(i) << ' ' << intL(i) << ' ' << ValueOrZero(iobs_, i) << ' '
            << ValueOrZero(sigma_, i) << ' ' << ValueOrZero(weight_, i) << " \n";
    }
    WriteEndTagLine(out, indent + 1, list);
    WriteEndTagLine(out, indent, tag);
}

// The attributes come first because the reflection list further down needs the crystal already
// attached. The crystal is looked up by name, so it has to be registered before this element is
// read.
void DiffractionDataSingleCrystal::ReadXML(std::istream& in, const XMLCrystTag& startTag)
{
    for (int i = 0; i < static_cast<int>(startTag.GetAttributeCount()); ++i) {
        const std::string& attribute = startTag.GetAttributeName(i);
        if (attribute == "Name") SetName(startTag.GetAttributeValue(i));
        if (attribute == "Crystal") AttachCrystal(*CrystalRegistry().Get(startTag.GetAttributeValue(i)));
    }
    // The end tags dropped here belong to children. An unknown child needs no code of its own: its
    // start tag matches no branch, the next tag read skips its text, and its end tag lands here.
    const bool complete = ForEachChildTag(in, startTag, [&](const XMLCrystTag& tag) {
        if (tag.IsEndTag()) return;
        const std::string& name = tag.GetName();
        // An Option is written as an empty tag, so this branch has to stand before the HasBody()
        // test, which would drop it.
        if (name == "Option") {
            ReadNamedOptions(*this, in, tag);
        } else if (name == "Radiation") {
            radiation_.ReadXML(in, tag);
        } else if (!HasBody(tag)) {
            return;
        } else if (name == "MaxSinThetaOvLambda") {
            float limit = 0;
            if (ReadNumberElement(in, limit)) SetMaxSinThetaOvLambda(limit);
        } else if (name == "Par") {
            if (!FirstNameAttribute(tag, {"globalBiso"}).empty()) GetPar(&globalBiso)->ReadXML(in, tag);
        } else if (name == "HKLIobsSigmaWeightList") {
            ReadReflectionRows(in, tag);
        }
    });
    // Skipped when the stream failed before this element's own end tag.
    if (complete) RefreshDisplay();
}

void DiffractionDataSingleCrystal::ReadReflectionRows(std::istream& in, const XMLCrystTag& listTag)
{
    using enum ColumnKind;
    // The column's kind decides which vector is filled: the row "1 0 0 120.5 3.2 0.0976563" puts 1
    // into rows[0].integers and 120.5 into rows[3].floats.
    std::vector<NumberColumn> rows;
    if (!ReadListRows(in, listTag, {Integer, Integer, Integer, Float, Float, Float}, rows, GetListRowLimit(), *this))
        return;
    // An empty list keeps the reflections the data set has.
    if (rows[0].integers.empty()) return;
    // Checked first: the list would be replaced before the missing crystal is noticed.
    if (!HasAttachedCrystal()) RaiseNoCrystal();
    SetHklIobsSigma(ToCrystVector(rows[0].integers), ToCrystVector(rows[1].integers),
                    ToCrystVector(rows[2].integers), ToCrystVector(rows[3].floats),
                    ToCrystVector(rows[4].floats));
    // The weights are in file order, like the other columns, so they are set before the sort; set
    // afterwards they could end up with other reflections.
    SetWeight(ToCrystVector(rows[5].floats));
    SortBySinThetaLambda(-1);
}

} // namespace Tessera
