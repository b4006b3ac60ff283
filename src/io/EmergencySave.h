#pragma once
// The save that a library error makes before anything unwinds: every object
// that can be written goes into a new file in the working directory, named
// after the UTC time, "Tessera2026-12-26_01-25-00.xml". It never overwrites a
// file: when that name is taken it tries "...-1.xml" up to "...-99.xml".
#include "io/SaveFile.h"

#include <ctime>

namespace Tessera {

// Creates the file, prints "Attempting to save Tessera++ environment to file:"
// with its name (or with the first name tried, when none could be created),
// then saves in emergency mode.
SaveResult EmergencySave(std::time_t now,
                         const std::vector<SavedRegistry>& registries = DefaultSavedRegistries());

// EmergencySave at the current time; whether every object was saved. The
// library exception's save function.
bool EmergencySaveNow();

} // namespace Tessera
