#pragma once
// Replaces the emergency save function for the lifetime of the object and puts
// the previous one back.
#include "refinable/TesseraException.h"

class ScopedSaveFunction {
public:
    explicit ScopedSaveFunction(Tessera::EmergencySaveFunction function)
        : saved_(Tessera::SetEmergencySaveFunction(function))
    {
    }
    ~ScopedSaveFunction() { Tessera::SetEmergencySaveFunction(saved_); }
    ScopedSaveFunction(const ScopedSaveFunction&) = delete;
    ScopedSaveFunction& operator=(const ScopedSaveFunction&) = delete;

private:
    Tessera::EmergencySaveFunction saved_;
};
