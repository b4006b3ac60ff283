// Fuzz target of the loader: any bytes load to a result (a failure is no
// finding) without a crash, a leak or a hang, once into doubles that read
// their Par and Option children and once through the program's own element
// table. The emergency save is off, and the objects that an input created are
// deleted before the next input.
#include "io/SaveFile.h"
#include "refinable/TesseraException.h"

#include "support/NewTopLevelObjects.h"
#include "support/TopObjectDouble.h"

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

namespace {

bool NoEmergencySave() { return true; }

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Tessera::SetEmergencySaveFunction(&NoEmergencySave);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    {
        TopObjectDoubles doubles;
        std::istringstream in(text);
        Tessera::LoadObjectsFromStream(in, doubles.Loaders());
    }
    NewTopLevelObjects made;
    std::istringstream in(text);
    Tessera::LoadObjectsFromStream(in);
    return 0;
}
