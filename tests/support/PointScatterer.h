#pragma once
// A test scatterer with exactly one component, which follows the scatterer's
// position and occupancy and carries the given power (null for a dummy).
#include "support/TestScatterer.h"

class PointScatterer : public TestScatterer {
public:
    PointScatterer(float x, float y, float z, Tessera::ScatteringPower* power) : point_(1), power_(power)
    {
        SetX(x);
        SetY(y);
        SetZ(z);
    }

    PointScatterer* Clone() const override { return new PointScatterer(GetX(), GetY(), GetZ(), power_); }
    int GetComponentCount() const override { return 1; }
    const Tessera::ScatteringComponentList& GetComponentList() const override
    {
        Tessera::ScatteringComponent& c = point_(0);
        c.x = GetX();
        c.y = GetY();
        c.z = GetZ();
        c.occupancy = GetOccupancy();
        c.power = power_;
        return point_;
    }

private:
    mutable Tessera::ScatteringComponentList point_;
    Tessera::ScatteringPower* power_;
};
