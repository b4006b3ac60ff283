#pragma once
// Text helpers shared by every element writer and reader of the save file:
// indentation, numbers written and read in the classic "C" locale whatever
// the global locale is, lists of number rows, and the child-tag loop.
#include "io/XMLCrystTag.h"

#include <initializer_list>
#include <iosfwd>
#include <locale>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace Tessera {

// Two blanks per level.
void WriteIndent(std::ostream& os, int level);

// The number as the stream's default formatting writes it (six significant
// digits for floats: 10, 0.5, 1e-06, inf, nan), in the classic locale.
template <class T>
    requires std::is_arithmetic_v<T>
std::string NumberText(T value)
{
    std::ostringstream text;
    text.imbue(std::locale::classic());
    text << value;
    return text.str();
}

// "1" or "0".
inline const char* FlagText(bool flag) { return flag ? "1" : "0"; }

// Parses the whole text as one number; blanks around it are ignored, a leading
// '+' is accepted, and so are "inf", "nan" and their negatives for floats.
// Returns false, leaving value alone, when the text is anything else (also a
// number out of range, or a fraction for an integer).
bool ParseNumber(std::string_view text, float& value);
bool ParseNumber(std::string_view text, long& value);

// Reads one number from the stream like ParseNumber: skips white space, then
// takes a token of at most 64 bytes that ends at white space, '<' or the end
// of input, and leaves that delimiter in the stream. Sets failbit when no
// number could be read (also at the end of input, or on a failed stream).
std::istream& ReadNumber(std::istream& is, float& value);
std::istream& ReadNumber(std::istream& is, long& value);

enum class ColumnKind { Float, Integer };

// One column of a list read by ReadNumberRows, one entry per row.
struct NumberColumn {
    ColumnKind kind = ColumnKind::Float;
    std::vector<float> floats;   // the rows of a Float column
    std::vector<long> integers;  // the rows of an Integer column
};

enum class RowsRead {
    Complete,     // the rows are in columns
    Failed,       // the stream failed
    BeyondLimit,  // a row beyond the limit began; the stream is good
};

// Reads rows of numbers, one number per column kind per row, separated by any
// white space, until the next tag, which it reads into closingTag. An empty
// list is valid. Only when the list ended at a complete tag are the rows
// stored in columns (one column per kind), and Complete returned; a partial
// row, a token that is not a number or the end of input leaves columns
// unchanged and the stream failed. It stops as soon as a row beyond rowLimit
// begins, columns unchanged. The caller checks closingTag before it uses the
// rows.
RowsRead ReadNumberRows(std::istream& is, const std::vector<ColumnKind>& kinds,
                        std::vector<NumberColumn>& columns, XMLCrystTag& closingTag, long rowLimit);

// The reader loop of an element whose start tag has been read: reads each next
// tag into a fresh tag object and hands it to onChild(const XMLCrystTag&),
// which reads that child's element, until the element's own end tag. An empty
// start tag has no children. Returns true at the end tag, false as soon as the
// stream has failed (the input ended or a child could not be read).
template <class OnChild>
bool ForEachChildTag(std::istream& is, const XMLCrystTag& startTag, OnChild&& onChild)
{
    if (startTag.IsEmptyTag()) return true;
    for (;;) {
        const XMLCrystTag tag(is);
        if (!is) return false;
        if (tag.IsEndTag() && tag.GetName() == startTag.GetName()) return true;
        onChild(tag);
        if (!is) return false;
    }
}

// The value of the first Name attribute of the tag that is one of names, or
// an empty text when none is.
std::string FirstNameAttribute(const XMLCrystTag& tag, std::initializer_list<std::string_view> names);

// A reader or writer warns of something it kept, skipped or mended: the text
// goes to the console as one line and to the warnings of the save or load
// running on this thread, if any.
void XmlWarn(const std::string& text);

// While it lives, collects the warnings of its thread. Collectors nest: the
// newest one collects, so a save started inside a load keeps its own list.
class XmlWarningCollector {
public:
    XmlWarningCollector();
    ~XmlWarningCollector();
    XmlWarningCollector(const XmlWarningCollector&) = delete;
    XmlWarningCollector& operator=(const XmlWarningCollector&) = delete;

    std::vector<std::string> Take() { return std::move(warnings_); }

private:
    friend void XmlWarn(const std::string& text);

    std::vector<std::string> warnings_;
    XmlWarningCollector* outer_;
};

} // namespace Tessera
