#pragma once
// One tag of a save file: a start tag <name a="v" ...>, an end tag </name> or an
// empty tag <name .../>, with up to 20 attributes in their order. Writers build
// a tag, append attributes and write it; readers read the next tag from a stream
// into a fresh tag object and look at its name, flags and attributes.
//
// The syntax is smaller than XML: only the blank (code 32) separates inside a
// tag, a value runs from one double quote to the next and nothing is escaped.
#include <array>
#include <iosfwd>
#include <string>

namespace Tessera {

// What the last read of a tag found.
enum class TagReadResult {
    Complete,    // a whole tag was read
    NoTag,       // the input ended (or had already failed) before a '<'
    Incomplete,  // the input ended inside a tag
};

class XMLCrystTag {
public:
    static constexpr unsigned MaxAttributeCount = 20;

    XMLCrystTag() = default;
    // Reads the next tag from the stream.
    explicit XMLCrystTag(std::istream& is);
    // A tag to be written, without attributes yet.
    explicit XMLCrystTag(const std::string& name, bool isEndTag = false, bool isEmptyTag = false);

    const std::string& GetName() const { return name_; }
    unsigned GetAttributeCount() const { return attributeCount_; }
    // Returns false, storing nothing, when the tag already holds 20 attributes.
    bool AppendAttribute(const std::string& name, const std::string& value);
    // i runs from 0 to GetAttributeCount() - 1.
    const std::string& GetAttributeName(int i) const { return attributeNames_[i]; }
    const std::string& GetAttributeValue(int i) const { return attributeValues_[i]; }

    void SetEndTag(bool isEndTag) { isEndTag_ = isEndTag; }
    bool IsEndTag() const { return isEndTag_; }
    bool IsEmptyTag() const { return isEmptyTag_; }

    TagReadResult GetReadResult() const { return readResult_; }

    // Writes the tag without indentation or line end. A double quote inside a
    // value cannot be stored: it is written as a single quote, with a warning.
    friend std::ostream& operator<<(std::ostream& os, const XMLCrystTag& tag);
    // Reads the next tag, skipping everything before its '<'. The name is
    // replaced and attributes are appended, so read into a fresh tag. Whenever
    // no complete tag was read both flags are clear and the stream's failbit is
    // set; a stream that has already failed is not read from at all.
    friend std::istream& operator>>(std::istream& is, XMLCrystTag& tag);

private:
    // Reads one tag; returns how far it got. The flags are already clear.
    TagReadResult ReadFrom(std::istream& is);

    std::string name_;
    bool isEndTag_ = false;
    bool isEmptyTag_ = false;
    unsigned attributeCount_ = 0;
    std::array<std::string, MaxAttributeCount> attributeNames_;
    std::array<std::string, MaxAttributeCount> attributeValues_;
    TagReadResult readResult_ = TagReadResult::NoTag;
};

// The value of the first attribute of that name, or an empty text.
std::string AttributeValue(const XMLCrystTag& tag, const std::string& name);

} // namespace Tessera
