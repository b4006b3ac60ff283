/*
 * Turns text into numbers and rows of numbers, and passes on warnings. ParseToken() decides what
 * counts as a number for both routes: ParseText() trims a given text first, while ReadToken() cuts
 * a token out of the stream buffer. ReadNumberRows() repeats the latter column by column through
 * ReadRow() until a '<' announces the closing tag. Warnings reach the newest collector of the
 * thread through one thread-local pointer, which collectors set and restore.
 */
#include "io/XmlText.h"

#include <charconv>
#include <iostream>
#include <istream>
#include <ostream>
#include <system_error>

namespace Tessera {

namespace {

thread_local XmlWarningCollector* CurrentCollector = nullptr;

constexpr int EndOfInput = std::char_traits<char>::eof();
// Longer tokens are no number of the save file.
constexpr int MaxTokenLength = 64;

// The end-of-input value matches none of these, so the loops that skip white space stop there.
bool IsWhiteSpace(int c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// The whole token must be the number. from_chars neither skips blanks nor
// accepts a '+', and never looks at a locale.
template <class T>
bool ParseToken(std::string_view token, T& value)
{
    // The sign after the '+' has to be refused here: once the '+' is removed, from_chars would
    // take "+-5" as -5.
    if (!token.empty() && token.front() == '+') {
        token.remove_prefix(1);
        if (!token.empty() && (token.front() == '-' || token.front() == '+')) return false;
    }
    const char* const end = token.data() + token.size();
    T parsed{};
    const auto [stop, error] = std::from_chars(token.data(), end, parsed);
    // Both tests are needed: "12.5" read as a long gives 12 without an error, but stops at the
    // '.', short of the end.
    if (error != std::errc() || stop != end) return false;
    value = parsed;
    return true;
}

template <class T>
bool ParseText(std::string_view text, T& value)
{
    while (!text.empty() && IsWhiteSpace(static_cast<unsigned char>(text.front()))) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsWhiteSpace(static_cast<unsigned char>(text.back()))) {
        text.remove_suffix(1);
    }
    return ParseToken(text, value);
}

// Peeks before it advances, so in "0.35</MaxSinThetaOvLambda>" the '<' stays in the stream. The
// next tag read looks for that '<' and would miss the end tag without it.
template <class T>
std::istream& ReadToken(std::istream& is, T& value)
{
    if (!is.good()) {
        is.setstate(std::ios::failbit);
        return is;
    }
    std::streambuf* buffer = is.rdbuf();
    int c = buffer->sgetc();
    while (IsWhiteSpace(c)) c = buffer->snextc();

    char token[MaxTokenLength];
    int length = 0;
    while (c != EndOfInput && c != '<' && !IsWhiteSpace(c)) {
        // Tested before storing, which keeps length inside the array: 64 characters fit, and the
        // 65th fails the read.
        if (length == MaxTokenLength) {
            is.setstate(std::ios::failbit);
            return is;
        }
        token[length++] = static_cast<char>(c);
        c = buffer->snextc();
    }
    // A valid number at the very end of the input succeeds with eofbit alone; the next read then
    // fails because the stream is no longer good.
    if (c == EndOfInput) is.setstate(std::ios::eofbit);
    if (!ParseToken(std::string_view(token, length), value)) is.setstate(std::ios::failbit);
    return is;
}

// A failure part way leaves the columns with unequal lengths, so the caller passes columns it can
// throw away.
bool ReadRow(std::istream& is, std::vector<NumberColumn>& columns)
{
    for (NumberColumn& column : columns) {
        if (column.kind == ColumnKind::Float) {
            float value = 0;
            if (!ReadNumber(is, value)) return false;
            column.floats.push_back(value);
        } else {
            long value = 0;
            if (!ReadNumber(is, value)) return false;
            column.integers.push_back(value);
        }
    }
    return true;
}

} // namespace

// The order of the tag's attributes decides, not the order of names.
std::string FirstNameAttribute(const XMLCrystTag& tag, std::initializer_list<std::string_view> names)
{
    for (int i = 0; i < static_cast<int>(tag.GetAttributeCount()); ++i) {
        if (tag.GetAttributeName(i) != "Name") continue;
        for (std::string_view name : names) {
            if (tag.GetAttributeValue(i) == name) return tag.GetAttributeValue(i);
        }
    }
    return std::string();
}

XmlWarningCollector::XmlWarningCollector() : outer_(CurrentCollector) { CurrentCollector = this; }

// Restoring the outer collector is right only if collectors end in reverse order of their
// creation, on the thread that created them.
XmlWarningCollector::~XmlWarningCollector() { CurrentCollector = outer_; }

void XmlWarn(const std::string& text)
{
    std::cout << text << std::endl;
    if (CurrentCollector != nullptr) CurrentCollector->warnings_.push_back(text);
}

void WriteIndent(std::ostream& os, int level)
{
    for (int i = 0; i < level; ++i) os << "  ";
}

bool ParseNumber(std::string_view text, float& value) { return ParseText(text, value); }
bool ParseNumber(std::string_view text, long& value) { return ParseText(text, value); }

std::istream& ReadNumber(std::istream& is, float& value) { return ReadToken(is, value); }
std::istream& ReadNumber(std::istream& is, long& value) { return ReadToken(is, value); }

RowsRead ReadNumberRows(std::istream& is, const std::vector<ColumnKind>& kinds,
                        std::vector<NumberColumn>& columns, XMLCrystTag& closingTag, long rowLimit)
{
    // Filled locally and moved out at the closing tag, which is what keeps the caller's columns
    // unchanged on every other return.
    std::vector<NumberColumn> rows(kinds.size());
    for (std::size_t i = 0; i < kinds.size(); ++i) rows[i].kind = kinds[i];
    for (long rowCount = 0;; ++rowCount) {
        // Catches input that ends right after a full row: its last number was valid and set eofbit
        // only.
        if (!is.good()) {
            is.setstate(std::ios::failbit);
            return RowsRead::Failed;
        }
        std::streambuf* buffer = is.rdbuf();
        int c = buffer->sgetc();
        while (IsWhiteSpace(c)) c = buffer->snextc();
        if (c == EndOfInput) {
            is.setstate(std::ios::eofbit | std::ios::failbit);
            return RowsRead::Failed;
        }
        if (c == '<') {
            XMLCrystTag tag(is);
            if (!is) return RowsRead::Failed;
            columns = std::move(rows);
            closingTag = tag;
            return RowsRead::Complete;
        }
        if (rows.empty()) {
            is.setstate(std::ios::failbit);  // a row without columns consumes nothing
            return RowsRead::Failed;
        }
        // Tested after the '<', so a list of exactly rowLimit rows is complete. With a limit of 2,
        // the third round returns Complete at a tag and BeyondLimit at anything else but the end
        // of input.
        if (rowCount >= rowLimit) return RowsRead::BeyondLimit;
        if (!ReadRow(is, rows)) return RowsRead::Failed;
    }
}

} // namespace Tessera
