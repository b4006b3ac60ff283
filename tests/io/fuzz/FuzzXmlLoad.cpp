// Fuzz target of the loader: any bytes load through the program's own element
// table to a result (a failed load is no finding) without a crash, a leak or
// a hang. The emergency save is off, reflection lists and profile matrices
// are kept small, and the objects that an input created are deleted before
// the next input; anything they leave registered is a finding.
#include "diffraction/PowderPatternDiffraction.h"
#include "diffraction/ScatteringData.h"
#include "io/SaveFile.h"
#include "refinable/TesseraException.h"

#include "support/NewTopLevelObjects.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>

namespace {

bool NoEmergencySave() { return true; }

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Tessera::SetEmergencySaveFunction(&NoEmergencySave);
    Tessera::ScatteringData::SetHklTripleLimit(100000);
    Tessera::PowderPatternDiffraction::SetProfileValueLimit(10000000);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    NewTopLevelObjects made;
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    Tessera::LoadObjectsFromStream(in);
    if (!made.DeleteAllAndCheck()) {
        std::cerr << "objects of the input are still registered after deleting what it made" << std::endl;
        std::abort();
    }
    return 0;
}
