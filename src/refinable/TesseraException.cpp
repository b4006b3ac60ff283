#include "refinable/TesseraException.h"

#include "io/SaveAll.h"

#include <ctime>
#include <iostream>

namespace Tessera {

namespace {

constinit SaveAllFunction emergencySaveFunction = &SaveAllObjectsToXML;

// "Tessera" + the current UTC time + ".xml", relative to the current directory.
std::string EmergencySaveFileName()
{
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char stamp[40];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d_%H-%M-%S", &utc);
    return std::string("Tessera") + stamp + ".xml";
}

} // namespace

TesseraException::TesseraException(const std::string& message) : message_(message)
{
    std::cout << "Meridian ++ exception thrown!!" << std::endl;
    std::cout << "  Message: " << message << std::endl;
    EmergencySave();
}

void EmergencySave()
{
    // Test and set in one step, so that of two threads raising at once only
    // one saves, and an error raised inside the save starts no second one.
    if (EmergencySaveRunning.exchange(true)) return;
    const std::string fileName = EmergencySaveFileName();
    std::cout << "Attempting to save Tessera++ environment to file:" << fileName << std::endl;
    bool saved = false;
    try {
        saved = emergencySaveFunction(fileName);
    } catch (...) {
        // Whatever the save raised, it counts as a failed save.
    }
    if (!saved) std::cout << "Sorry, failed to save Tessera++ environment" << std::endl;
    EmergencySaveRunning = false;
}

SaveAllFunction SetEmergencySaveFunction(SaveAllFunction function)
{
    const SaveAllFunction previous = emergencySaveFunction;
    emergencySaveFunction = function;
    return previous;
}

void PrintUserMessage(const std::string& message)
{
    std::cout << message << std::endl;
}

void RaisePlainIntegerError(const std::string& consoleLine)
{
    std::cout << consoleLine << std::endl;
    throw 0;
}

} // namespace Tessera
