// The Option element of an option, one empty tag:
//   <Option Name="Use Dynamical Occupancy Correction" Choice="1" ChoiceName="Yes"/>
#include "refinable/RefObjOpt.h"

#include "io/XMLCrystTag.h"
#include "io/XmlText.h"

#include <iostream>

namespace Tessera {

namespace {

// The name of the current choice, or an empty text for an option without choices.
std::string CurrentChoiceName(const RefObjOpt& option)
{
    const long choice = option.GetChoice();
    const bool known = choice >= 0 && choice < option.GetChoiceCount();
    return known ? option.GetChoiceName(choice) : std::string();
}

} // namespace

void RefObjOpt::WriteXML(std::ostream& out, int indent) const
{
    XMLCrystTag tag("Option", false, true);
    tag.AppendAttribute("Name", GetName());
    tag.AppendAttribute("Choice", NumberText(GetChoice()));
    tag.AppendAttribute("ChoiceName", CurrentChoiceName(*this));
    WriteIndent(out, indent);
    out << tag;
}

void RefObjOpt::ReadXML(std::istream&, const XMLCrystTag& tag)
{
    // Only the choice index is read; the owner found the option by its Name.
    for (int i = 0; i < static_cast<int>(tag.GetAttributeCount()); ++i) {
        if (tag.GetAttributeName(i) != "Choice") continue;
        long choice = 0;
        if (ParseNumber(tag.GetAttributeValue(i), choice) && choice >= 0 && choice < GetChoiceCount()) {
            SetChoice(choice);
        } else {
            std::cout << "RefObjOpt::ReadXML(): option " << GetName() << ": ignoring Choice=\""
                      << tag.GetAttributeValue(i) << "\"; keeping \""
                      << CurrentChoiceName(*this) << "\"" << std::endl;
        }
    }
}

} // namespace Tessera
