/*
 * Reads and writes single tags of the save file. Extraction clears the flags, lets ReadFrom() take
 * characters from the stream buffer up to the end of the tag, records how far it got and turns
 * anything but a whole tag into failbit, so a reader can simply test the stream afterwards.
 * Insertion writes a tag in the same small syntax. Attributes sit in two parallel arrays that
 * AppendAttribute() fills, both for the reader and for code that builds a tag.
 */
#include "io/XMLCrystTag.h"

#include <iostream>
#include <istream>
#include <ostream>

namespace Tessera {

namespace {

constexpr int Blank = ' ';

// Takes the characters of a tag one at a time, blanks included, straight from
// the stream buffer: unformatted, so the stream's format flags never change.
class CharSource {
public:
    explicit CharSource(std::istream& is) : is_(is), buffer_(is.rdbuf()) {}

    // The next character, or false at the end of the input (which sets eofbit).
    bool Next(int& c)
    {
        // An int, because eof lies outside the range of byte values; narrowed to a char, the byte
        // 0xFF could pass for the end of the input.
        c = buffer_->sbumpc();
        if (c != std::char_traits<char>::eof()) return true;
        is_.setstate(std::ios::eofbit);
        return false;
    }

private:
    std::istream& is_;
    std::streambuf* buffer_;
};

} // namespace

// Scans with one character of lookahead: each stage leaves the character that ended it in c, and
// the next stage decides by it. An early return may leave the flags or attributes partly filled;
// operator>> clears the flags.
TagReadResult XMLCrystTag::ReadFrom(std::istream& is)
{
    CharSource in(is);
    int c = 0;
    do {
        if (!in.Next(c)) return TagReadResult::NoTag;
    } while (c != '<');

    do {
        if (!in.Next(c)) return TagReadResult::Incomplete;
    } while (c == Blank || c == '<');
    if (c == '/') {
        isEndTag_ = true;
        do {
            if (!in.Next(c)) return TagReadResult::Incomplete;
        } while (c == Blank || c == '/');
    }

    // The first character always belongs to the name, whatever it is.
    std::string readName(1, static_cast<char>(c));
    for (;;) {
        if (!in.Next(c)) return TagReadResult::Incomplete;
        if (c == Blank || c == '>' || c == '/') break;
        readName += static_cast<char>(c);
    }
    // Stored once its end has been seen, so input that ends inside the name leaves name_ as it
    // was.
    name_ = readName;

    bool warnedAboutCount = false;
    // For <Par Name="x"/> the loop starts at the blank after Par, collects Name up to '=', then x
    // between the quotes, and comes round again with c at '/', which ends the tag as an empty one.
    for (;;) {
        if (c == Blank) {
            if (!in.Next(c)) return TagReadResult::Incomplete;
        } else if (c == '>') {
            return TagReadResult::Complete;
        } else if (c == '/') {
            // The '>' of "/>", taken without a check.
            if (!in.Next(c)) return TagReadResult::Incomplete;
            isEmptyTag_ = true;
            return TagReadResult::Complete;
        } else {
            std::string attributeName(1, static_cast<char>(c));
            for (;;) {
                if (!in.Next(c)) return TagReadResult::Incomplete;
                if (c == Blank || c == '=') break;
                attributeName += static_cast<char>(c);
            }
            // Whatever stands between the name and the opening quote is skipped, so Name = "x"
            // reads like Name="x".
            while (c != '"') {
                if (!in.Next(c)) return TagReadResult::Incomplete;
            }
            std::string value;
            for (;;) {
                if (!in.Next(c)) return TagReadResult::Incomplete;
                if (c == '"') break;
                value += static_cast<char>(c);
            }
            // Attributes beyond the limit are still scanned, so the stream ends up behind the tag.
            // With 22 of them the first 20 are kept and one message is printed.
            if (!AppendAttribute(attributeName, value) && !warnedAboutCount) {
                std::cout << "XMLCrystTag: tag <" << name_ << "> has more than "
                          << MaxAttributeCount
                          << " attributes; the others are dropped" << std::endl;
                warnedAboutCount = true;
            }
            // The character after the closing quote is looked at again.
            if (!in.Next(c)) return TagReadResult::Incomplete;
        }
    }
}

XMLCrystTag::XMLCrystTag(std::istream& is)
{
    is >> *this;
}

XMLCrystTag::XMLCrystTag(const std::string& name, bool isEndTag, bool isEmptyTag)
    : name_(name), isEndTag_(isEndTag), isEmptyTag_(isEmptyTag)
{
}

// Names are not compared: a repeated name is stored again, and AttributeValue() finds the first.
bool XMLCrystTag::AppendAttribute(const std::string& name, const std::string& value)
{
    if (attributeCount_ == MaxAttributeCount) return false;
    attributeNames_[attributeCount_] = name;
    attributeValues_[attributeCount_] = value;
    ++attributeCount_;
    return true;
}

std::ostream& operator<<(std::ostream& os, const XMLCrystTag& tag)
{
    // An end tag is its name alone; attributes and the empty flag are ignored, so a start tag can
    // be reused through SetEndTag().
    if (tag.isEndTag_) return os << "</" << tag.name_ << '>';
    os << '<' << tag.name_;
    for (unsigned i = 0; i < tag.attributeCount_; ++i) {
        // A copy, so the tag keeps its quotes. Written as they are, they would end the value early
        // when read back: 5" tube goes out as 5' tube.
        std::string value = tag.attributeValues_[i];
        if (value.find('"') != std::string::npos) {
            std::cout << "XMLCrystTag: the value of " << tag.attributeNames_[i] << " in <"
                      << tag.name_ << "> holds a double quote, written as a single quote: "
                      << value << std::endl;
            for (char& c : value) {
                if (c == '"') c = '\'';
            }
        }
        os << ' ' << tag.attributeNames_[i] << "=\"" << value << '"';
    }
    return os << (tag.isEmptyTag_ ? "/>" : ">");
}

std::istream& operator>>(std::istream& is, XMLCrystTag& tag)
{
    tag.isEndTag_ = false;
    tag.isEmptyTag_ = false;
    if (!is.good()) {
        // Also a stream that failed without reaching its end: reading on would
        // wait for characters that never come.
        tag.readResult_ = TagReadResult::NoTag;
        is.setstate(std::ios::failbit);
        return is;
    }
    tag.readResult_ = tag.ReadFrom(is);
    // ReadFrom() sets isEndTag_ as soon as it sees the '/', so input ending in "</Tess" would
    // otherwise leave a flag for a tag that was never completed.
    if (tag.readResult_ != TagReadResult::Complete) {
        tag.isEndTag_ = false;
        tag.isEmptyTag_ = false;
        is.setstate(std::ios::failbit);
    }
    return is;
}

// A missing attribute and one with an empty value give the same result.
std::string AttributeValue(const XMLCrystTag& tag, const std::string& name)
{
    for (unsigned i = 0; i < tag.GetAttributeCount(); ++i) {
        if (tag.GetAttributeName(static_cast<int>(i)) == name) {
            return tag.GetAttributeValue(static_cast<int>(i));
        }
    }
    return std::string();
}

} // namespace Tessera
