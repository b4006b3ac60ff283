#pragma once
// A crystal filled with test powers and one-point scatterers, or atoms and
// their powers, with the cell given in degrees, and the naive reference
// computed for its current state.
#include "model/Atom.h"
#include "model/Crystal.h"
#include "model/ScatteringPowerAtom.h"
#include "support/ConsoleCapture.h"
#include "support/NaiveDistances.h"
#include "support/PointScatterer.h"
#include "support/TestPower.h"

#include <memory>
#include <numbers>
#include <string>

namespace Testing {

inline float Radians(float degrees) { return degrees * std::numbers::pi_v<float> / 180; }

class PointCrystal {
public:
    PointCrystal(const std::string& symbol, float a, float b, float c, float alpha = 90, float beta = 90,
                 float gamma = 90)
    {
        ConsoleCapture quiet;  // the space group reports its construction
        crystal_ = std::make_unique<Tessera::Crystal>(a, b, c, Radians(alpha), Radians(beta), Radians(gamma),
                                                      symbol, "");
    }

    Tessera::Crystal& operator*() { return *crystal_; }
    Tessera::Crystal* operator->() { return crystal_.get(); }

    TestPower* AddPower(int index, const std::string& name)
    {
        auto* power = new TestPower;
        power->SetDynPopCorrIndex(index);
        power->SetName(name);
        crystal_->AddScatteringPower(power);
        return power;
    }

    PointScatterer* AddPoint(float x, float y, float z, Tessera::ScatteringPower* power)
    {
        auto* point = new PointScatterer(x, y, z, power);
        crystal_->AddScatterer(point);
        return point;
    }

    // An atomic power and an atom owned by the crystal.
    Tessera::ScatteringPowerAtom* AddAtomPower(const std::string& name, const std::string& symbol, float biso)
    {
        auto* power = new Tessera::ScatteringPowerAtom(name, symbol, biso);
        crystal_->AddScatteringPower(power);
        return power;
    }
    Tessera::Atom* AddAtom(float x, float y, float z, const std::string& name, Tessera::ScatteringPowerAtom* power)
    {
        auto* atom = new Tessera::Atom(x, y, z, name, power);
        crystal_->AddScatterer(atom);
        return atom;
    }

    // Anti-bump distance set on the crystal (three-argument form when
    // allowMerge is absent) and recorded for the reference.
    void SetAntiBump(const TestPower& p, const TestPower& q, float distance)
    {
        crystal_->SetAntiBumpDistance(p, q, distance);
        reference_.Set(p.GetDynPopCorrIndex(), q.GetDynPopCorrIndex(), distance,
                       p.GetDynPopCorrIndex() == q.GetDynPopCorrIndex());
    }
    void SetAntiBump(const TestPower& p, const TestPower& q, float distance, bool allowMerge)
    {
        crystal_->SetAntiBumpDistance(p, q, distance, allowMerge);
        reference_.Set(p.GetDynPopCorrIndex(), q.GetDynPopCorrIndex(), distance, allowMerge);
    }

    float Correction(int i) { return crystal_->GetComponentList()(i).dynamicalCorrection; }

    NaiveDistances::Result Naive()
    {
        double cell[6];
        for (int i = 0; i < 6; ++i) cell[i] = crystal_->LatticePar(i);
        return NaiveDistances::Compute(crystal_->GetSpaceGroup(), cell,
                                       NaiveDistances::PointsOf(crystal_->GetComponentList()), reference_);
    }

private:
    std::unique_ptr<Tessera::Crystal> crystal_;
    NaiveDistances::AntiBumpTable reference_;
};

} // namespace Testing
