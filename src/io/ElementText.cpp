/*
 * Shared helpers for element readers and writers: some emit a tag or a one-number element at an
 * indent level, others read a number, the options a tag names, or the rows of a list. The two row
 * limits are process-wide atomics; ReadListRows does not consult them but takes its limit as an
 * argument, so the caller picks which one applies.
 */
#include "io/ElementText.h"

#include "diffraction/PowderPattern.h"
#include "io/XmlText.h"
#include "refinable/RefObjOpt.h"
#include "refinable/RefinableObj.h"
#include "refinable/TesseraException.h"

#include <atomic>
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
    // The parameter is a copy, so the caller's tag stays a start tag.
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

namespace {

std::atomic<long> ListRowLimit{PowderPattern::MaxPointCount};
std::atomic<long> BackgroundRowLimit{1000000};

} // namespace

long GetListRowLimit() { return ListRowLimit.load(); }
// exchange stores the new limit and returns the old one in a single atomic step, so no change made
// by another thread slips in between.
long SetListRowLimit(long limit) { return ListRowLimit.exchange(limit); }
long GetBackgroundRowLimit() { return BackgroundRowLimit.load(); }
long SetBackgroundRowLimit(long limit) { return BackgroundRowLimit.exchange(limit); }

bool ReadListRows(std::istream& in, const XMLCrystTag& startTag, const std::vector<ColumnKind>& kinds,
                  std::vector<NumberColumn>& columns, long rowLimit, const RefinableObj& owner)
{
    if (startTag.IsEmptyTag()) {
        // An empty tag has no rows and no end tag, so nothing is read from the stream. The columns
        // are still shaped by kinds: three kinds give three default columns, each with its kind
        // set.
        columns.assign(kinds.size(), NumberColumn{});
        for (std::size_t i = 0; i < kinds.size(); ++i) columns[i].kind = kinds[i];
        return true;
    }
    XMLCrystTag closingTag;
    // Rows are collected here and moved to columns only at the end, so a throw or a false return
    // leaves the caller's data as it was.
    std::vector<NumberColumn> rows;
    const RowsRead read = ReadNumberRows(in, kinds, rows, closingTag, rowLimit);
    if (read == RowsRead::BeyondLimit) {
        throw TesseraException(owner.GetObjectType() + " \"" + owner.GetName() + "\": <" + startTag.GetName()
                               + "> holds more than " + std::to_string(rowLimit) + " rows, the limit of a list");
    }
    if (read == RowsRead::Failed) return false;
    if (!closingTag.IsEndTag() || closingTag.GetName() != startTag.GetName()) {
        XmlWarn("<" + startTag.GetName() + "> ends at <" + (closingTag.IsEndTag() ? "/" : "") +
                closingTag.GetName() + "> instead of its end tag; its rows are not used");
        // The rows themselves were read without error, so the failure has to be set by hand for
        // callers that test the stream.
        in.setstate(std::ios::failbit);
        return false;
    }
    columns = std::move(rows);
    return true;
}

} // namespace Tessera
