// Fuzz target of the loader: any bytes load to a result (a failure is no
// finding) without a crash, a leak or a hang. The emergency save is off, and
// the objects that an input created are deleted before the next input.
#include "io/SaveFile.h"
#include "refinable/TesseraException.h"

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
    TopObjectDoubles doubles;
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    Tessera::LoadObjectsFromStream(in, doubles.Loaders());
    return 0;
}
