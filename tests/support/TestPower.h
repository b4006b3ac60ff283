#pragma once
// A minimal concrete scattering power: one "Biso" parameter (ticking the power
// clock), constant factors f = 1 and T = 1 with f' = f'' = 0, and a
// dynamical-correction index, symbol and radius that the test sets.
#include "model/ScatteringPower.h"

#include <string>

class TestPower : public Tessera::ScatteringPower {
public:
    TestPower();

    // The factor vectors hold ReflectionCount() values: the data set itself is
    // not read.
    CrystVector<float> GetScatteringFactor(const Tessera::ScatteringData& data, int) const override;
    float GetForwardScatteringFactor(int) const override { return 1; }
    CrystVector<float> GetDebyeWallerFactor(const Tessera::ScatteringData& data, int) const override;
    CrystMatrix<float> GetFPrime(const Tessera::ScatteringData& data, int) const override;
    CrystMatrix<float> GetFDoublePrime(const Tessera::ScatteringData& data, int) const override;
    const std::string& GetSymbol() const override { return symbol_; }
    float GetRadius() const override { return radius_; }
    void InitRefParList() override;

    void SetDynPopCorrIndex(int index) { dynPopCorrIndex_ = index; }
    void SetSymbol(const std::string& symbol) { symbol_ = symbol; }
    void SetRadius(float radius) { radius_ = radius; }
    void SetReflectionCount(int count) { reflectionCount_ = count; }
    int ReflectionCount() const { return reflectionCount_; }
    // Changes the colour name; the RGB colour follows only on LookUpRGBColour.
    void SetColourNameForTest(const std::string& name) { colourName_ = name; }

private:
    std::string symbol_;
    float radius_ = 1;
    int reflectionCount_ = 0;
};
