// Time per trial of the crystal's anti-bump / pro-merge cost, which rebuilds
// the joined list, the distance table and the dynamical corrections after
// every move. 50 one-point scatterers in the asymmetric unit of F m -3 m
// (192 images each, a = 40 A), three power indices, anti-bump distances of
// 1.5 to 2.5 A, correction "Yes"; each trial moves one scatterer. As the peer,
// the same trials with the naive computation: every component against every
// image of every component, without filter, fixed point or early rejection.
//
// Usage: distance_table_bench [trials]   (300 by default)
#include "SecondsOf.h"
#include "model/Crystal.h"
#include "support/NaiveDistances.h"
#include "support/PointScatterer.h"
#include "support/TestPower.h"
#include "vector/Random.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <numbers>
#include <sstream>
#include <vector>

using namespace Tessera;

namespace {

constexpr int ScattererCount = 50;
constexpr float CellEdge = 40;
constexpr unsigned Seed = 4321;

float RandomUnit() { return static_cast<float>(NextRandom()) / static_cast<float>(RandomMax); }

struct Setup {
    std::unique_ptr<Crystal> crystal;
    std::vector<PointScatterer*> scatterers;
    std::vector<NaiveDistances::Point> points;
    NaiveDistances::AntiBumpTable antiBump;
    double cell[6] = {};
    // Upper bounds of the asymmetric-unit box.
    float box[3] = {};

    Setup()
    {
        std::ostringstream discarded;  // the space group reports its construction
        std::streambuf* console = std::cout.rdbuf(discarded.rdbuf());
        const float right = std::numbers::pi_v<float> / 2;
        crystal = std::make_unique<Crystal>(CellEdge, CellEdge, CellEdge, right, right, right, "F m -3 m",
                                            "bench");
        std::cout.rdbuf(console);
        for (int i = 0; i < 6; ++i) cell[i] = crystal->LatticePar(i);
        const AsymmetricUnit& unit = crystal->GetSpaceGroup().GetAsymmetricUnit();
        box[0] = unit.GetXMax();
        box[1] = unit.GetYMax();
        box[2] = unit.GetZMax();

        TestPower* powers[3];
        for (int i = 0; i < 3; ++i) {
            powers[i] = new TestPower;
            powers[i]->SetDynPopCorrIndex(6 + i);
            crystal->AddScatteringPower(powers[i]);
        }
        const float distances[3][3] = {{1.5f, 2.0f, 2.2f}, {2.0f, 1.6f, 2.5f}, {2.2f, 2.5f, 1.8f}};
        for (int p = 0; p < 3; ++p)
            for (int q = p; q < 3; ++q) {
                crystal->SetAntiBumpDistance(*powers[p], *powers[q], distances[p][q]);
                antiBump.Set(6 + p, 6 + q, distances[p][q], p == q);
            }

        SeedRandom(Seed);
        for (int i = 0; i < ScattererCount; ++i) {
            const int kind = NextRandom() % 3;
            auto* s = new PointScatterer(RandomUnit() * box[0], RandomUnit() * box[1], RandomUnit() * box[2],
                                         powers[kind]);
            crystal->AddScatterer(s);
            scatterers.push_back(s);
            points.push_back({s->GetX(), s->GetY(), s->GetZ(), true, 6 + kind});
        }
    }

    // Scatterer trial % 50 jumps to a random place in the box.
    void Move(int trial)
    {
        const int i = trial % ScattererCount;
        PointScatterer& s = *scatterers[i];
        s.SetX(RandomUnit() * box[0]);
        s.SetY(RandomUnit() * box[1]);
        s.SetZ(RandomUnit() * box[2]);
        points[i] = {s.GetX(), s.GetY(), s.GetZ(), true, points[i].index};
    }
};

} // namespace

int main(int argc, char** argv)
{
    const int trials = argc > 1 ? std::atoi(argv[1]) : 300;
    if (trials <= 0) {
        std::cout << "usage: distance_table_bench [trials > 0]" << std::endl;
        return 2;
    }

    // The same moves on two identical set-ups, one per computation.
    Setup table;
    Setup naive;
    std::vector<float> tableCosts(trials);
    std::vector<double> naiveCosts(trials);
    table.crystal->BumpMergeCost();  // builds the splines
    SeedRandom(Seed + 1);
    const double tableSeconds = SecondsOf([&] {
        for (int t = 0; t < trials; ++t) {
            table.Move(t);
            tableCosts[t] = table.crystal->BumpMergeCost();
        }
    });
    SeedRandom(Seed + 1);
    const double naiveSeconds = SecondsOf([&] {
        for (int t = 0; t < trials; ++t) {
            naive.Move(t);
            const SpaceGroup& group = naive.crystal->GetSpaceGroup();
            naiveCosts[t] = NaiveDistances::Compute(group, naive.cell, naive.points, naive.antiBump).cost;
        }
    });

    double largestDifference = 0;
    for (int t = 0; t < trials; ++t) {
        const double difference = std::fabs(tableCosts[t] - naiveCosts[t]) / naiveCosts[t];
        largestDifference = std::max(largestDifference, difference);
    }
    const double tableMicroseconds = tableSeconds / trials * 1e6;
    const double naiveMicroseconds = naiveSeconds / trials * 1e6;
    const double ratio = naiveMicroseconds / tableMicroseconds;
    const int images = table.crystal->GetSpaceGroup().GetSymmetricCount(false, false);
    std::cout << "Distance table: " << ScattererCount << " scatterers in F m -3 m (" << images
              << " images each), a = " << CellEdge << " A, " << trials << " trials" << std::endl;
    std::cout << "  table path: " << tableMicroseconds << " us per trial, last cost " << tableCosts.back()
              << std::endl;
    std::cout << "  naive peer: " << naiveMicroseconds << " us per trial, last cost " << naiveCosts.back()
              << std::endl;
    std::cout << "  naive / table: " << ratio << " (target >= 8: " << (ratio >= 8 ? "met" : "NOT met") << ")"
              << std::endl;
    std::cout << "  largest relative cost difference: " << largestDifference << " (limit 1e-2)" << std::endl;
    // A check of the values, not of the timing.
    return largestDifference <= 1e-2 ? 0 : 1;
}
