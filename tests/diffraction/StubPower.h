#pragma once
// A scattering power with f = 1 and a temperature factor of 1 for every
// reflection of the data set, and f' and f'' that the test sets (0 at first).
// It counts how often each factor is asked for.
#include "diffraction/ScatteringData.h"
#include "model/ScatteringPower.h"

class StubPower : public Tessera::ScatteringPower {
public:
    StubPower() : RefinableObj(true) {}

    CrystVector<float> GetScatteringFactor(const Tessera::ScatteringData& data, int) const override
    {
        ++scatteringCalls;
        return Ones(data);
    }
    float GetForwardScatteringFactor(int) const override { return 1; }
    CrystVector<float> GetDebyeWallerFactor(const Tessera::ScatteringData& data, int) const override
    {
        ++temperatureCalls;
        return Ones(data);
    }
    CrystMatrix<float> GetFPrime(const Tessera::ScatteringData&, int) const override
    {
        ++resonantCalls;
        return OneByOne(fPrime);
    }
    CrystMatrix<float> GetFDoublePrime(const Tessera::ScatteringData&, int) const override
    {
        return OneByOne(fSecond);
    }
    float GetRadius() const override { return 1; }
    void InitRefParList() override {}

    // Ticks the power clock, as a change of a power parameter does.
    void SetResonantTerms(float f1, float f2)
    {
        fPrime = f1;
        fSecond = f2;
        powerClock_.Tick();
    }

    mutable int scatteringCalls = 0;
    mutable int temperatureCalls = 0;
    mutable int resonantCalls = 0;

private:
    static CrystVector<float> Ones(const Tessera::ScatteringData& data)
    {
        CrystVector<float> v(static_cast<int>(data.GetReflectionCount()));
        v.Fill(1);
        return v;
    }
    static CrystMatrix<float> OneByOne(float value)
    {
        CrystMatrix<float> m(1, 1);
        m(0, 0) = value;
        return m;
    }

    float fPrime = 0;
    float fSecond = 0;
};
