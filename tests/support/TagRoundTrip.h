#pragma once
// Reads every tag of a text and checks that each complete start or empty tag,
// written and read back, is the same tag, and that no tag holds more than 20
// attributes. Shared by the robustness tests and the tag fuzzer.
#include "io/XMLCrystTag.h"

#include <sstream>
#include <string>

// Returns false with the reason when a tag does not survive.
inline bool TagsRoundTrip(const std::string& text, std::string& failure)
{
    using Tessera::XMLCrystTag;
    std::istringstream in(text);
    for (;;) {
        const XMLCrystTag tag(in);
        if (!in) return true;
        if (tag.GetAttributeCount() > XMLCrystTag::MaxAttributeCount) {
            failure = "too many attributes in <" + tag.GetName() + ">";
            return false;
        }
        if (tag.IsEndTag()) continue;
        std::ostringstream written;
        written << tag;
        std::istringstream again(written.str());
        const XMLCrystTag reread(again);
        bool same = bool(again) && reread.GetName() == tag.GetName() &&
                    reread.IsEndTag() == tag.IsEndTag() && reread.IsEmptyTag() == tag.IsEmptyTag() &&
                    reread.GetAttributeCount() == tag.GetAttributeCount();
        for (unsigned i = 0; same && i < tag.GetAttributeCount(); ++i) {
            same = reread.GetAttributeName(int(i)) == tag.GetAttributeName(int(i)) &&
                   reread.GetAttributeValue(int(i)) == tag.GetAttributeValue(int(i));
        }
        if (!same) {
            failure = "the tag changes when written and read back: " + written.str();
            return false;
        }
    }
}
