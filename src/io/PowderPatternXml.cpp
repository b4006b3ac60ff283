// The element of a powder pattern, a top-level element of the save file, and
// the element of a user-point background nested in it. Each component is
// written before a reference that adds it to the pattern on loading:
//   <PowderPattern Name="P">
//     <Par ... Name="2ThetaZero">0</Par>            (also 2ThetaDisplacement, 2ThetaTransparency)
//     <Radiation>...</Radiation>
//     <MaxSinThetaOvLambda>0.4</MaxSinThetaOvLambda>
//
//     <PowderPatternBackground Name="B" Interpolation="Linear">
//       <TThetaIntensityList>
//         10 100 0 
//       </TThetaIntensityList>
//     </PowderPatternBackground>
//
//     <PowderPatternComponent Scale="1" Name="B"/>
//
//     <IobsSigmaWeightList TThetaMin="10" TThetaStep="0.02">
//       1000 31.6228 0.001 
//     </IobsSigmaWeightList>
//     <Exclude2Theta>10 12</Exclude2Theta>
//   </PowderPattern>
// Angles are degrees in the file.
#include "diffraction/PowderPattern.h"
#include "diffraction/PowderPatternBackground.h"
#include "diffraction/PowderPatternDiffraction.h"

#include "io/ElementText.h"
#include "io/XMLCrystTag.h"
#include "io/XmlText.h"
#include "refinable/RefinablePar.h"

#include <istream>
#include <memory>
#include <ostream>

namespace Tessera {

namespace {

// For angles held in single precision; for example 0.174533 radians is written as about 10
// degrees.
std::string DegreesText(float radians) { return NumberText(radians * RadiansToDegrees); }

// A degree attribute of the list tag into radians; an unreadable one keeps value.
void ReadDegreeAttribute(const std::string& pattern, const XMLCrystTag& tag, int i, float& value)
{
    // The text is parsed into a local first, so value changes only when the whole conversion has
    // succeeded: "10" gives about 0.174533 radians, while an unreadable text leaves the caller's
    // angle and prints a warning.
    float degrees = 0;
    if (ParseNumber(tag.GetAttributeValue(i), degrees)) {
        value = static_cast<float>(degrees * DegreesToRadians);
    } else {
        XmlWarn("PowderPattern::ReadXML(): " + pattern + ": cannot read " + tag.GetAttributeName(i) + "=\"" +
                tag.GetAttributeValue(i) + "\"; ignored");
    }
}

// Reads a new component of type T; it is registered, but belongs to no
// pattern until a reference names it.
template <class T>
void ReadNewComponent(std::istream& in, const XMLCrystTag& tag)
{
    // The unique_ptr owns the component only while its element is read, so an exception from
    // ReadXML deletes the half-read object. After release() nothing here deletes it, and
    // AddComponentReference() later finds it by name in the component registry.
    auto component = std::make_unique<T>();
    component->ReadXML(in, tag);
    component.release();
}

} // namespace

// Writes the children in one pass, turning angles held in radians into degrees. The Par elements
// and the Radiation element end without a line end, so one is added after each of them here.
void PowderPattern::WriteXML(std::ostream& out, int indent) const
{
    XMLCrystTag tag("PowderPattern");
    tag.AppendAttribute("Name", GetName());
    WriteTagLine(out, indent, tag);
    // GetPar() finds a parameter by the address of the float it refines, so it has to be given the
    // member itself and not a copy of its value. ReadXML() uses the same addresses.
    GetPar(&twoThetaZero_)->WriteXML(out, "2ThetaZero", indent + 1);
    out << '\n';
    GetPar(&twoThetaDisplacement_)->WriteXML(out, "2ThetaDisplacement", indent + 1);
    out << '\n';
    GetPar(&twoThetaTransparency_)->WriteXML(out, "2ThetaTransparency", indent + 1);
    out << '\n';
    radiation_.WriteXML(out, indent + 1);
    out << '\n';
    WriteNumberElement(out, indent + 1, "MaxSinThetaOvLambda", maxSinThetaOvLambda_);
    out << "\n\n";

    for (long i = 0; i < components_.GetCount(); ++i) {
        const PowderPatternComponent& component = *components_.Get(i);
        component.WriteXML(out, indent + 1);
        out << '\n';
        // The scale belongs to the pattern, not to the component, so it goes into the reference.
        // scales_ runs parallel to components_: entry i scales component i.
        XMLCrystTag reference("PowderPatternComponent", false, true);
        reference.AppendAttribute("Scale", NumberText(scales_[i]));
        reference.AppendAttribute("Name", component.GetName());
        WriteIndent(out, indent + 1);
        out << reference << "\n\n";
    }

    XMLCrystTag list("IobsSigmaWeightList");
    list.AppendAttribute("TThetaMin", DegreesText(twoThetaMin_));
    list.AppendAttribute("TThetaStep", DegreesText(twoThetaStep_));
    WriteTagLine(out, indent + 1, list);
    const long count = pointCount_;
    // The number of rows follows pointCount_, not the length of the arrays. With 3 points and only
    // 2 sigmas, the third row is still written, with sigma 0, after one warning for the whole
    // list.
    if (obs_.GetElementCount() < count || sigma_.GetElementCount() < count ||
        weight_.GetElementCount() < count) {
        XmlWarn("PowderPattern::WriteXML(): " + GetName() +
                ": fewer observed values than points; the missing ones are written as 0");
    }
    for (long i = 0; i < count; ++i) {
        WriteIndent(out, indent + 2);
        // These values take the format of the stream instead of going through NumberText(). With a
        // stream left at its defaults that means six significant digits, so 31.6227766 becomes
        // 31.6228.
        out << ValueOrZero(obs_, i) << ' ' << ValueOrZero(sigma_, i) << ' ' << ValueOrZero(weight_, i)
            << " \n";
    }
    WriteEndTagLine(out, indent + 1, list);

    // The two arrays are parallel: entry i of each holds the lower and the upper bound of one
    // region. Without regions no element is written.
    for (int i = 0; i < excludedMin_.GetElementCount(); ++i) {
        XMLCrystTag region("Exclude2Theta");
        WriteIndent(out, indent + 1);
        out << region << DegreesText(excludedMin_(i)) << ' ' << DegreesText(excludedMax_(i));
        region.SetEndTag(true);
        out << region << '\n';
    }
    WriteEndTagLine(out, indent, tag);
}

// Applies the children in file order as ForEachChildTag() hands them over, so a component has to
// be read before the reference that names it. Elements with other names match no branch and change
// nothing.
void PowderPattern::ReadXML(std::istream& in, const XMLCrystTag& startTag)
{
    for (int i = 0; i < static_cast<int>(startTag.GetAttributeCount()); ++i) {
        if (startTag.GetAttributeName(i) == "Name") SetName(startTag.GetAttributeValue(i));
    }
    const bool complete = ForEachChildTag(in, startTag, [&](const XMLCrystTag& tag) {
        if (tag.IsEndTag()) return;
        const std::string& element = tag.GetName();
        // The branches down to IobsSigmaWeightList come before the HasBody() test because their
        // readers get the tag itself. PowderPatternComponent in particular is written as an empty
        // tag and would be skipped after that test. The later branches read text that follows the
        // tag, so they need a body.
        if (element == "Radiation") {
            radiation_.ReadXML(in, tag);
        } else if (element == "PowderPatternBackground") {
            ReadNewComponent<PowderPatternBackground>(in, tag);
        } else if (element == "PowderPatternCrystal") {
            ReadNewComponent<PowderPatternDiffraction>(in, tag);
        } else if (element == "PowderPatternComponent") {
            AddComponentReference(tag);
        } else if (element == "IobsSigmaWeightList") {
            ReadObservedRows(in, tag);
        } else if (!HasBody(tag)) {
            return;
        } else if (element == "MaxSinThetaOvLambda") {
            ReadNumberElement(in, maxSinThetaOvLambda_);
        } else if (element == "Par") {
            // The result is empty when the tag has none of these names; then no parameter is
            // touched.
            const std::string par =
                FirstNameAttribute(tag, {"2ThetaZero", "2ThetaDisplacement", "2ThetaTransparency"});
            if (par == "2ThetaZero") GetPar(&twoThetaZero_)->ReadXML(in, tag);
            if (par == "2ThetaDisplacement") GetPar(&twoThetaDisplacement_)->ReadXML(in, tag);
            if (par == "2ThetaTransparency") GetPar(&twoThetaTransparency_)->ReadXML(in, tag);
        } else if (element == "Exclude2Theta") {
            float min = 0, max = 0;
            // Both bounds must be readable before anything is excluded, so a lone number adds no
            // region. "10 12" excludes about 0.1745 to 0.2094 radians.
            if (!ReadNumber(in, min) || !ReadNumber(in, max)) return;
            Exclude2ThetaRange(static_cast<float>(min * DegreesToRadians),
                               static_cast<float>(max * DegreesToRadians));
            // Constructing the tag takes the end tag off the stream, so the loop over the children
            // does not meet it.
            const XMLCrystTag endTag(in);
        }
    });
    // The display is refreshed once, after the last child, and only when ForEachChildTag() reports
    // the element as complete.
    if (complete) RefreshDisplay();
}

// Adds an already read component to this pattern with its scale. A component that has a parent, or
// one beyond MaxComponentCount, is refused with a warning, and the pattern stays as it was.
void PowderPattern::AddComponentReference(const XMLCrystTag& tag)
{
    float scale = 1.0f;
    std::string name;
    // Scale is written before Name, so a bad scale is only remembered here and reported after the
    // loop, when the name for the message is known. The pointer refers to text inside tag, which
    // outlives it.
    const std::string* unreadScale = nullptr;
    for (int i = 0; i < static_cast<int>(tag.GetAttributeCount()); ++i) {
        const std::string& attribute = tag.GetAttributeName(i);
        if (attribute == "Name") name = tag.GetAttributeValue(i);
        if (attribute == "Scale" && !ParseNumber(tag.GetAttributeValue(i), scale)) {
            unreadScale = &tag.GetAttributeValue(i);
        }
    }
    if (unreadScale != nullptr) {
        XmlWarn("PowderPattern::ReadXML(): " + GetName() + ": cannot read Scale=\"" + *unreadScale +
                "\" of component " + name + "; using " + NumberText(scale));
    }
    PowderPatternComponent& component = *PowderPatternComponentRegistry().Get(name);
    if (const PowderPattern* parent = component.GetParentPowderPattern()) {
        XmlWarn("PowderPattern::ReadXML(): component " + name + " already belongs to pattern " +
                parent->GetName() + "; not added to pattern " + GetName());
        return;
    }
    // Checked before AddComponent(), so a refused component is not left half attached and keeps
    // having no parent.
    if (components_.GetCount() >= MaxComponentCount) {
        XmlWarn("PowderPattern::ReadXML(): pattern " + GetName() + " already holds " +
                std::to_string(MaxComponentCount) + " components; component " + name + " not added");
        return;
    }
    AddComponent(component);
    // The new component is the last one, so its scale goes to index count - 1: the third component
    // added uses scales_[2]. This has to follow AddComponent(), which raises the count.
    scales_[components_.GetCount() - 1] = scale;
}

void PowderPattern::ReadObservedRows(std::istream& in, const XMLCrystTag& listTag)
{
    // Start from the pattern's present angles, so an attribute that is absent or unreadable keeps
    // the present value.
    float twoThetaMin = twoThetaMin_;
    float step = twoThetaStep_;
    for (int i = 0; i < static_cast<int>(listTag.GetAttributeCount()); ++i) {
        if (listTag.GetAttributeName(i) == "TThetaMin") ReadDegreeAttribute(GetName(), listTag, i, twoThetaMin);
        if (listTag.GetAttributeName(i) == "TThetaStep") ReadDegreeAttribute(GetName(), listTag, i, step);
    }
    using enum ColumnKind;
    std::vector<NumberColumn> rows;
    // The angles and columns stay in locals until all rows are read. If reading fails, the pattern
    // keeps its old range and data together. The columns are observed intensity, sigma and weight,
    // in that order.
    if (!ReadListRows(in, listTag, {Float, Float, Float}, rows, GetListRowLimit(), *this)) return;
    ReplaceObservedData(twoThetaMin, step, ToCrystVector(rows[0].floats), ToCrystVector(rows[1].floats),
                        ToCrystVector(rows[2].floats));
}

void PowderPatternBackground::WriteXML(std::ostream& out, int indent) const
{
    XMLCrystTag tag("PowderPatternBackground");
    tag.AppendAttribute("Name", GetName());
    // An interpolation other than these two gets no attribute, and reading then leaves the setting
    // of the object alone.
    if (interpolation_ == LinearInterpolation) tag.AppendAttribute("Interpolation", "Linear");
    if (interpolation_ == SplineInterpolation) tag.AppendAttribute("Interpolation", "Spline");
    WriteTagLine(out, indent, tag);
    XMLCrystTag list("TThetaIntensityList");
    WriteTagLine(out, indent + 1, list);
    for (int i = 0; i < static_cast<int>(pointCount_); ++i) {
        // The parameter is found by the address of the intensity it refines. A point without a
        // parameter is written with flag 0, like a fixed one.
        const RefinablePar* par = GetPar(pointIntensities_.GetDataPointer() + i);
        WriteIndent(out, indent + 2);
        out << NumberText(points2Theta_(i) * RadiansToDegrees) << ' ' << pointIntensities_(i) << ' '
            << FlagText(par != nullptr && !par->IsFixed()) << " \n";
    }
    WriteEndTagLine(out, indent + 1, list);
    WriteEndTagLine(out, indent, tag);
}

// Takes the name and interpolation from the attributes, then the points from the list. An unknown
// interpolation text is passed over without a warning.
void PowderPatternBackground::ReadXML(std::istream& in, const XMLCrystTag& startTag)
{
    for (int i = 0; i < static_cast<int>(startTag.GetAttributeCount()); ++i) {
        const std::string& attribute = startTag.GetAttributeName(i);
        const std::string& value = startTag.GetAttributeValue(i);
        if (attribute == "Name") SetName(value);
        if (attribute == "Interpolation" && value == "Spline") SetInterpolation(SplineInterpolation);
        if (attribute == "Interpolation" && value == "Linear") SetInterpolation(LinearInterpolation);
    }
    const bool complete = ForEachChildTag(in, startTag, [&](const XMLCrystTag& tag) {
        if (tag.IsEndTag() || tag.GetName() != "TThetaIntensityList") return;
        using enum ColumnKind;
        std::vector<NumberColumn> rows;
        if (!ReadListRows(in, tag, {Float, Float, Integer}, rows, GetBackgroundRowLimit(), *this)) return;
        CrystVector<float> twoTheta = ToCrystVector(rows[0].floats);
        // The single-precision factor of the background import.
        twoTheta *= 0.017453292f;
        // The points have to be set before the loop below, which reaches their parameters by
        // index. A row "10 100 0" becomes a point at about 0.174533 radians with intensity 100,
        // held fixed.
        SetPoints(twoTheta, ToCrystVector(rows[1].floats));
        // Any flag but 0 refines its point.
        for (int i = 0; i < twoTheta.GetElementCount(); ++i) GetPar(i).SetFixed(rows[2].integers[i] == 0);
    });
    if (complete) RefreshDisplay();
}

} // namespace Tessera
