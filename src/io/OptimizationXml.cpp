// The GlobalOptimObj element of a Monte-Carlo optimizer: its options, its
// temperature and amplitude ranges, and references by class and name to the
// objects it refines and to its weighted cost functions:
//   <GlobalOptimObj Name="MC">
//     <Option Name="Algorithm" Choice="1" ChoiceName="Parallel Tempering"/>
//     <Option Name="Temperature Schedule" Choice="4" ChoiceName="Smart"/>
//     <TempMaxMin>1 1e-06</TempMaxMin>
//     <Option Name="Displacement Amplitude Schedule" Choice="3" ChoiceName="Exponential"/>
//     <MutationMaxMin>8 0.125</MutationMaxMin>
//     <RefinedObject ObjectType="Crystal" ObjectName="C"/>
//     <CostFunction ObjectType="Crystal" ObjectName="C" FunctionId="0" FunctionName="..." Weight="1"/>
//   </GlobalOptimObj>
// The referenced objects are elements of their own, written before it.
#include "optim/MonteCarloObj.h"

#include "io/ElementText.h"
#include "io/XMLCrystTag.h"
#include "io/XmlText.h"
#include "refinable/RefinableObjRegistries.h"

#include <istream>
#include <ostream>

namespace Tessera {

namespace {

std::string ObjectText(const RefinableObj& obj)
{
    return obj.GetObjectType() + " \"" + obj.GetName() + "\"";
}

// A range as one line of text: maximum, a blank, minimum.
void WriteRange(std::ostream& out, const char* element, float max, float min, int indent)
{
    XMLCrystTag tag(element);
    WriteIndent(out, indent);
    out << tag << max << ' ' << min;
    tag.SetEndTag(true);
    out << tag << '\n';
}

void WriteOption(std::ostream& out, const RefObjOpt& option, int indent)
{
    option.WriteXML(out, indent);
    out << '\n';
}

// The two numbers of a range element, then its end tag unless the start tag was empty.
void ReadRange(std::istream& in, const XMLCrystTag& tag, float& max, float& min)
{
    if (!ReadNumber(in, max) || !ReadNumber(in, min)) return;
    if (!tag.IsEmptyTag()) XMLCrystTag endTag(in);
}

// The object that a RefinedObject or CostFunction element names: the last
// refinable object of that name and class. Raises when there is none.
RefinableObj& ReferencedObject(const XMLCrystTag& tag)
{
    const std::string name = AttributeValue(tag, "ObjectName");
    const std::string className = AttributeValue(tag, "ObjectType");
    return *RefinableObjRegistry.Get(name, className);
}

} // namespace

void MonteCarloObj::WriteXML(std::ostream& out, int indent) const
{
    XMLCrystTag tag("GlobalOptimObj");
    tag.AppendAttribute("Name", GetName());
    WriteTagLine(out, indent, tag);

    WriteOption(out, algorithmOption_, indent + 1);
    WriteOption(out, temperatureScheduleOption_, indent + 1);
    WriteRange(out, "TempMaxMin", temperatureMax_, temperatureMin_, indent + 1);
    WriteOption(out, amplitudeScheduleOption_, indent + 1);
    WriteRange(out, "MutationMaxMin", amplitudeMax_, amplitudeMin_, indent + 1);

    const ObjRegistry<RefinableObj>& refined = GetRefinedObjects();
    for (long i = 0; i < refined.GetCount(); ++i) {
        XMLCrystTag object("RefinedObject", false, true);
        object.AppendAttribute("ObjectType", refined.Get(i)->GetObjectType());
        object.AppendAttribute("ObjectName", refined.Get(i)->GetName());
        WriteTagLine(out, indent + 1, object);
    }

    for (long i = 0; i < GetCostFunctionCount(); ++i) {
        const RefinableObj& obj = GetCostFunctionObject(i);
        const long id = GetCostFunctionId(i);
        // The description of a missing id would raise, and the emergency save
        // must never fail on the optimizer.
        if (id < 0 || id >= obj.GetCostFunctionCount()) {
            XmlWarn("GlobalOptimObj \"" + GetName() + "\": not saving the cost function " + NumberText(id) +
                    " of " + ObjectText(obj) + ", which has " + NumberText(obj.GetCostFunctionCount()));
            continue;
        }
        XMLCrystTag cost("CostFunction", false, true);
        cost.AppendAttribute("ObjectType", obj.GetObjectType());
        cost.AppendAttribute("ObjectName", obj.GetName());
        cost.AppendAttribute("FunctionId", NumberText(id));
        cost.AppendAttribute("FunctionName", obj.GetCostFunctionDescription(id));
        cost.AppendAttribute("Weight", NumberText(GetCostFunctionWeight(i)));
        WriteTagLine(out, indent + 1, cost);
    }

    WriteEndTagLine(out, indent, tag);
}

void MonteCarloObj::ReadXML(std::istream& in, const XMLCrystTag& startTag)
{
    for (int i = 0; i < static_cast<int>(startTag.GetAttributeCount()); ++i) {
        if (startTag.GetAttributeName(i) == "Name") SetName(startTag.GetAttributeValue(i));
    }
    const bool complete = ForEachChildTag(in, startTag, [&](const XMLCrystTag& tag) {
        if (tag.IsEndTag()) return;
        const std::string& element = tag.GetName();
        if (element == "Option") {
            const std::string name = FirstNameAttribute(
                tag, {"Algorithm", "Temperature Schedule", "Displacement Amplitude Schedule"});
            for (RefObjOpt* option : options_) {
                if (!name.empty() && option->GetName() == name) option->ReadXML(in, tag);
            }
        } else if (element == "TempMaxMin") {
            ReadRange(in, tag, temperatureMax_, temperatureMin_);
        } else if (element == "MutationMaxMin") {
            ReadRange(in, tag, amplitudeMax_, amplitudeMin_);
        } else if (element == "RefinedObject") {
            AddObjectToOptimize(ReferencedObject(tag));
        } else if (element == "CostFunction") {
            ReadCostFunction(tag);
        }
    });
    if (complete) RefreshDisplay();
}

void MonteCarloObj::ReadCostFunction(const XMLCrystTag& tag)
{
    RefinableObj& obj = ReferencedObject(tag);
    const std::string where = "GlobalOptimObj \"" + GetName() + "\": CostFunction of " + ObjectText(obj);
    const std::string idText = AttributeValue(tag, "FunctionId");
    long id = 0;
    // A missing or unreadable id is skipped: any default would add a real cost function.
    if (!ParseNumber(idText, id) || id < 0 || id >= obj.GetCostFunctionCount()) {
        XmlWarn(where + ": no cost function FunctionId=\"" + idText + "\" (it has " +
                NumberText(obj.GetCostFunctionCount()) + "); skipped");
        return;
    }
    if (GetCostFunctionCount() >= CostFunctionCapacity) {
        XmlWarn(where + " FunctionId=\"" + idText + "\": already " + NumberText(CostFunctionCapacity) +
                " cost functions; skipped");
        return;
    }
    // A missing weight is that of a new entry in the window.
    float weight = 1;
    for (int i = 0; i < static_cast<int>(tag.GetAttributeCount()); ++i) {
        if (tag.GetAttributeName(i) != "Weight") continue;
        if (!ParseNumber(tag.GetAttributeValue(i), weight)) {
            XmlWarn(where + " FunctionId=\"" + idText + "\": cannot read Weight=\"" + tag.GetAttributeValue(i) +
                    "\"; using 1");
            weight = 1;
        }
    }
    AddWeightedCostFunction(obj, id, weight);
}

} // namespace Tessera
