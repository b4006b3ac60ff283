// Generated reflection lists against gemmi: extinctions and multiplicities.
#include "LibraryCapture.h"
#include "StructureFixture.h"
#include "TestScatteringData.h"

#include <gemmi/symmetry.hpp>
#include <gemmi/unitcell.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <tuple>

using namespace Tessera;

namespace {

constexpr float Wavelength = 1.5406f;

struct Group {
    const char* symbol;
    double cell[6];
    bool screwOnly;  // acentric and not symmorphic: checked per orbit only
};

const Group Groups[] = {
    {"P 1", {6.1, 7.3, 8.2, 81, 77, 95}, false},
    {"P -1", {6.1, 7.3, 8.2, 81, 77, 95}, false},
    {"P 1 21/c 1", {7.2, 8.1, 9.3, 90, 104, 90}, false},
    {"C 1 2/c 1", {10.1, 6.2, 9.7, 90, 112, 90}, false},
    {"P b c a", {8.3, 9.1, 10.2, 90, 90, 90}, false},
    {"P 41", {6.5, 6.5, 9.1, 90, 90, 90}, true},
    {"P 41 21 2", {6.5, 6.5, 9.1, 90, 90, 90}, true},
    {"P 31", {6.3, 6.3, 8.4, 90, 90, 120}, true},
    {"R -3 c:H", {5.0, 5.0, 13.6, 90, 90, 120}, false},
    {"P 63/m m c", {6.1, 6.1, 9.9, 90, 90, 120}, false},
    {"F d -3 m:1", {8.5, 8.5, 8.5, 90, 90, 90}, false},
    {"I a -3 d", {11.9, 11.9, 11.9, 90, 90, 90}, false},
};

using Key = std::tuple<int, int, int, bool>;

// The orbit of a reflection: its representative in gemmi's reciprocal
// asymmetric unit and, when Friedel mates are told apart, whether it is the
// mate of that representative. A mate that the point group itself reaches
// (every reflection of a centric group, centric zones of the others) is the
// same orbit.
Key OrbitOf(const gemmi::Miller& hkl, const gemmi::GroupOps& ops, const gemmi::ReciprocalAsu& asu, bool friedel)
{
    // The returned isym is odd when an operation takes hkl to the representative and even when it
    // takes the Friedel mate there.
    const auto [rep, isym] = asu.to_asu(hkl, ops);
    bool mate = false;
    if (!friedel && isym % 2 == 0) {
        const gemmi::Miller minus{{-rep[0], -rep[1], -rep[2]}};
        bool reached = false;
        // Centring translations leave indices unchanged, so sym_ops is enough. In P 41 the twofold
        // rotation takes (1,2,0) to (-1,-2,0), so these share a key; nothing takes (1,2,3) to
        // (-1,-2,-3), so those get two.
        for (const gemmi::Op& op : ops.sym_ops) reached = reached || op.apply_to_hkl(rep) == minus;
        mate = !reached;
    }
    return {rep[0], rep[1], rep[2], mate};
}

bool NoReflectionNear(const gemmi::UnitCell& cell, double cut)
{
    for (int h = -12; h <= 12; ++h)
        for (int k = -12; k <= 12; ++k)
            for (int l = -12; l <= 12; ++l)
                if (std::abs(std::sqrt(cell.calculate_stol_sq({{h, k, l}})) - cut) < 1e-4) return false;
    return true;
}

// sin(theta)/lambda 0.5, moved until no reflection lies within 1e-4 of it.
float CutFor(const gemmi::UnitCell& cell)
{
    // The step of 3e-4 exceeds the 2e-4 width of the forbidden band around a reflection, so one
    // reflection can reject at most one trial. With a reflection exactly at 0.5, the next trial,
    // 0.5003, is already clear of it. The gap keeps rounding from putting a reflection inside the
    // limit on one side of the comparison and outside on the other.
    double cut = 0.5;
    while (!NoReflectionNear(cell, cut)) cut += 3e-4;
    return static_cast<float>(cut);
}

// Builds two maps with the same keys: orbit sizes counted one reflection at a time with gemmi, and
// multiplicities summed over the generated list. A missing orbit, a surplus one or a wrong
// multiplicity makes them differ.
void CheckGroup(const Group& g, bool ignoreFSecond)
{
    const std::string label = std::string(g.symbol) + (ignoreFSecond ? ", f'' ignored" : ", f'' kept");
    const gemmi::SpaceGroup* sg = gemmi::find_spacegroup_by_name(g.symbol);
    ASSERT_NE(sg, nullptr) << label;
    const gemmi::GroupOps ops = sg->operations();
    const gemmi::ReciprocalAsu asu(sg);
    const gemmi::UnitCell cell(g.cell[0], g.cell[1], g.cell[2], g.cell[3], g.cell[4], g.cell[5]);
    const float cut = CutFor(cell);

    // In P 1, (1,2,3) and its mate give one orbit of size 2 with f'' ignored, and two orbits of
    // size 1 with it kept.
    std::map<Key, long> orbitSize;
    for (int h = -12; h <= 12; ++h)
        for (int k = -12; k <= 12; ++k)
            for (int l = -12; l <= 12; ++l) {
                const gemmi::Miller hkl{{h, k, l}};
                if ((h || k || l) && std::sqrt(cell.calculate_stol_sq(hkl)) < cut
                    && !ops.is_systematically_absent(hkl))
                    ++orbitSize[OrbitOf(hkl, ops, asu, ignoreFSecond)];
            }

    MessageRecorder quiet;
    StructureFixture structure(float(g.cell[0]), float(g.cell[1]), float(g.cell[2]), float(g.cell[3]),
                               float(g.cell[4]), float(g.cell[5]), g.symbol);
    TestScatteringData data;
    data.AttachCrystal(*structure.crystal);
    data.radiation.SetWavelength(Wavelength);
    data.SetIgnoreImagScattFact(ignoreFSecond);
    // The limit is passed as theta in radians: a cut of 0.5 gives asin(0.7703), about 0.88.
    data.GenHKLFullSpace(std::asin(cut * Wavelength), true);

    std::map<Key, long> multiplicitySum;
    for (long i = 0; i < data.GetReflectionCount(); ++i) {
        const gemmi::Miller hkl{{int(data.GetIntH()(i)), int(data.GetIntK()(i)), int(data.GetIntL()(i))}};
        EXPECT_FALSE(ops.is_systematically_absent(hkl)) << label << ": " << hkl[0] << " " << hkl[1] << " " << hkl[2];
        // Summing lets an orbit be split over several entries, such as 4 + 4 for a size of 8,
        // while a repeated full entry would give 16 and fail.
        multiplicitySum[OrbitOf(hkl, ops, asu, ignoreFSecond)] += data.GetMultiplicity()(i);
    }
    EXPECT_EQ(multiplicitySum, orbitSize) << label;
    // Equal maps already mean at least one entry per orbit, so an equal count leaves exactly one
    // for each.
    if (ignoreFSecond && !g.screwOnly) {
        EXPECT_EQ(data.GetReflectionCount(), static_cast<long>(orbitSize.size())) << label;
    }
}

} // namespace

TEST(MergeAgainstGemmi, EntriesAreNotAbsentAndMultiplicitiesFillEveryOrbit)
{
    // A failed ASSERT leaves only CheckGroup, so the remaining groups still run.
    for (const Group& g : Groups)
        for (bool ignoreFSecond : {true, false}) CheckGroup(g, ignoreFSecond);
}
