#include "refinable/TesseraException.h"

#include "io/EmergencySave.h"

#include <iostream>

namespace Tessera {

namespace {

constinit EmergencySaveFunction emergencySaveFunction = &EmergencySaveNow;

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
    bool saved = false;
    try {
        saved = emergencySaveFunction();
    } catch (...) {
        // Whatever the save raised, it counts as a failed save.
    }
    if (!saved) std::cout << "Sorry, failed to save Tessera++ environment" << std::endl;
    EmergencySaveRunning = false;
}

EmergencySaveFunction SetEmergencySaveFunction(EmergencySaveFunction function)
{
    const EmergencySaveFunction previous = emergencySaveFunction;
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
