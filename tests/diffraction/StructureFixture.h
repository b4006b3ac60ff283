#pragma once
// A crystal for the diffraction tests: one scatterer whose components the test
// sets, and stub scattering powers; the crystal owns both.
#include "StubPower.h"
#include "model/Crystal.h"
#include "model/ScatteringComponent.h"
#include "support/TestScatterer.h"

#include <initializer_list>
#include <memory>
#include <string>

inline constexpr float Degree = 0.017453292f;

struct Point {
    float x, y, z;
    Tessera::ScatteringPower* power;
    float occupancy = 1;
};

class StructureFixture {
public:
    // Angles in degrees.
    StructureFixture(float a, float b, float c, float alpha, float beta, float gamma, const std::string& symbol)
        : crystal(std::make_unique<Tessera::Crystal>(a, b, c, alpha * Degree, beta * Degree, gamma * Degree,
                                                     symbol, "test crystal")),
          scatterer(new TestScatterer)
    {
        crystal->AddScatterer(scatterer);
    }

    StubPower& AddPower()
    {
        auto* power = new StubPower;
        crystal->AddScatteringPower(power);
        return *power;
    }

    // The scatterer's components become these points; ticks its clock.
    void SetPoints(std::initializer_list<Point> points)
    {
        Tessera::ScatteringComponentList list(static_cast<int>(points.size()));
        int i = 0;
        for (const Point& p : points) {
            list(i).x = p.x;
            list(i).y = p.y;
            list(i).z = p.z;
            list(i).occupancy = p.occupancy;
            list(i).power = p.power;
            list(i).dynamicalCorrection = 1;
            ++i;
        }
        scatterer->SetComponentList(list);
        scatterer->SetOccupancy(scatterer->GetOccupancy());
    }

    std::unique_ptr<Tessera::Crystal> crystal;
    TestScatterer* scatterer;  // owned by the crystal
};
