#pragma once
// A concrete scattering data set for the tests: it owns its radiation, records
// the list that reaches SortBySinThetaLambda, and shows the clocks of the
// computing stages so that a test can tell which of them ran.
#include "diffraction/Radiation.h"
#include "diffraction/ScatteringData.h"

#include <vector>

class TestScatteringData : public Tessera::ScatteringData {
public:
    TestScatteringData() : RefinableObj(true) {}
    TestScatteringData(const TestScatteringData& other)
        : RefinableObj(true), ScatteringData(other), radiation(other.radiation)
    {
    }

    TestScatteringData* Clone() const override { return new TestScatteringData(*this); }
    Tessera::Radiation& GetRadiation() override { return radiation; }

    CrystVector<long> SortBySinThetaLambda(float maxTheta) override
    {
        sortedInput = {intH, intK, intL};
        auto order = ScatteringData::SortBySinThetaLambda(maxTheta);
        sortedOutput = {intH, intK, intL};
        return order;
    }

    // The stamps of the stage results; a stage ran when its stamp changed.
    struct Stages {
        Tessera::RefinableObjClock geometrical, sum, scattering, temperature, resonant;
    };
    Stages GetStages() const
    {
        return {clockGeomStructFact, clockStructFactor, clockScattFactor, clockThermicFact,
                clockScattFactorResonant};
    }
    const std::vector<CrystVector<float>>& GeometricalReal() const { return geomStructFactReal; }
    const std::vector<CrystVector<float>>& GeometricalImag() const { return geomStructFactImag; }
    const CrystVector<float>& GlobalBisoFactor() const { return globalBisoFactor; }
    const CrystVector<float>& FPrime() const { return fPrime; }
    bool IsFastTrigUsed() const { return useFastTrig; }
    const CrystVector<float>& FSecond() const { return fSecond; }
    void SetGlobalBiso(float biso) { GetPar(&globalBiso)->SetValue(biso); }

    struct Indices {
        CrystVector<long> h, k, l;
    };
    // What the last SortBySinThetaLambda received and left.
    Indices sortedInput;
    Indices sortedOutput;

    Tessera::Radiation radiation;
};
