// The Par element of a refinable parameter:
//   <Par Refined="1" Limited="1" Min="0" Max="1" Name="x">0.25</Par>
// with the limits and the value in display units.
#include "refinable/RefinablePar.h"

#include "io/XMLCrystTag.h"
#include "io/XmlText.h"

#include <iostream>

namespace Tessera {

namespace {

void WarnUnreadAttribute(const RefinablePar& par, const XMLCrystTag& tag, int i)
{
    std::cout << "RefinablePar::ReadXML(): parameter " << par.GetName() << ": cannot read "
              << tag.GetAttributeName(i) << "=\"" << tag.GetAttributeValue(i) << "\"; ignored"
              << std::endl;
}

} // namespace

void RefinablePar::WriteXML(std::ostream& out, const std::string& name, int indent) const
{
    XMLCrystTag tag("Par");
    tag.AppendAttribute("Refined", FlagText(!IsFixed()));
    tag.AppendAttribute("Limited", FlagText(HasLimits()));
    tag.AppendAttribute("Min", NumberText(GetDisplayMin()));
    tag.AppendAttribute("Max", NumberText(GetDisplayMax()));
    tag.AppendAttribute("Name", name);
    WriteIndent(out, indent);
    out << tag << NumberText(GetDisplayValue());
    tag.SetEndTag(true);
    out << tag;
}

void RefinablePar::WriteXML(std::ostream& out, int indent) const
{
    WriteXML(out, GetName(), indent);
}

void RefinablePar::ReadXML(std::istream& in, const XMLCrystTag& startTag)
{
    // The attributes are applied in file order; each is parsed from its own text.
    for (int i = 0; i < static_cast<int>(startTag.GetAttributeCount()); ++i) {
        const std::string& attribute = startTag.GetAttributeName(i);
        const std::string& text = startTag.GetAttributeValue(i);
        const bool isFlag = attribute == "Refined" || attribute == "Limited" || attribute == "Periodic";
        const bool isLimit = attribute == "Min" || attribute == "Max";
        if (!isFlag && !isLimit) continue;  // Name, and anything unknown
        long flag = 0;
        float limit = 0;
        if (isFlag ? !ParseNumber(text, flag) : !ParseNumber(text, limit)) {
            WarnUnreadAttribute(*this, startTag, i);
            continue;
        }
        if (attribute == "Refined") SetFixed(flag == 0);
        else if (attribute == "Limited") SetHasLimits(flag != 0);
        else if (attribute == "Periodic") SetPeriodic(flag != 0, 1);
        else if (attribute == "Min") SetDisplayMin(limit);
        else SetDisplayMax(limit);
    }

    // Set after the limits, so that a limited value is clamped to those just read.
    float value = 0;
    if (!ReadNumber(in, value)) return;
    SetDisplayValue(value);

    const XMLCrystTag endTag(in);
    if (in && !(endTag.IsEndTag() && endTag.GetName() == "Par")) {
        std::cout << "RefinablePar::ReadXML(): parameter " << GetName() << ": expected </Par>, found <"
                  << (endTag.IsEndTag() ? "/" : "") << endTag.GetName() << ">; dropped" << std::endl;
    }
}

} // namespace Tessera
