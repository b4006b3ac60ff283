#include "io/ElementText.h"

#include "io/XmlText.h"
#include "refinable/RefObjOpt.h"
#include "refinable/RefinableObj.h"

#include <istream>
#include <ostream>

namespace Tessera {

void WriteTagLine(std::ostream& out, int indent, const XMLCrystTag& tag)
{
    WriteIndent(out, indent);
    out << tag << '\n';
}

void WriteEndTagLine(std::ostream& out, int indent, XMLCrystTag startTag)
{
    startTag.SetEndTag(true);
    WriteTagLine(out, indent, startTag);
}

void WriteNumberElement(std::ostream& out, int indent, const std::string& name, float value)
{
    XMLCrystTag tag(name);
    WriteIndent(out, indent);
    out << tag << NumberText(value);
    tag.SetEndTag(true);
    out << tag;
}

bool ReadNumberElement(std::istream& in, float& value)
{
    if (!ReadNumber(in, value)) return false;
    const XMLCrystTag endTag(in);
    return true;
}

void ReadNamedOptions(RefinableObj& object, std::istream& in, const XMLCrystTag& tag)
{
    for (int i = 0; i < static_cast<int>(tag.GetAttributeCount()); ++i) {
        if (tag.GetAttributeName(i) != "Name") continue;
        object.GetOptionList().Get(tag.GetAttributeValue(i))->ReadXML(in, tag);
    }
}

bool ReadListRows(std::istream& in, const XMLCrystTag& startTag, const std::vector<ColumnKind>& kinds,
                  std::vector<NumberColumn>& columns)
{
    if (startTag.IsEmptyTag()) {
        columns.assign(kinds.size(), NumberColumn{});
        for (std::size_t i = 0; i < kinds.size(); ++i) columns[i].kind = kinds[i];
        return true;
    }
    XMLCrystTag closingTag;
    std::vector<NumberColumn> rows;
    if (!ReadNumberRows(in, kinds, rows, closingTag)) return false;
    if (!closingTag.IsEndTag() || closingTag.GetName() != startTag.GetName()) {
        XmlWarn("<" + startTag.GetName() + "> ends at <" + (closingTag.IsEndTag() ? "/" : "") +
                closingTag.GetName() + "> instead of its end tag; its rows are not used");
        in.setstate(std::ios::failbit);
        return false;
    }
    columns = std::move(rows);
    return true;
}

} // namespace Tessera
