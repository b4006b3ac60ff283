// Fuzz target of the tag reader: reading tags from any bytes ends, no tag
// holds more than 20 attributes, and every complete start or empty tag reads
// back unchanged after it is written.
#include "support/TagRoundTrip.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string failure;
    if (!TagsRoundTrip(text, failure)) {
        std::fprintf(stderr, "%s\n", failure.c_str());
        std::abort();
    }
    return 0;
}
