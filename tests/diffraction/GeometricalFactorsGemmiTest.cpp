// Geometrical structure factors against gemmi in every setting of its table.
#include "GemmiReference.h"
#include "LibraryCapture.h"
#include "TestScatteringData.h"
#include "model/SpaceGroup.h"
#include "vector/Random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

using namespace Tessera;

namespace {

constexpr int SettingCount = 559;
constexpr int TabulatedSettingCount = 530;
constexpr int AtomCount = 3;

// Unique axis of a monoclinic group: the axis whose diagonal entry differs in
// sign from the other two in its twofold rotation or mirror.
int MonoclinicAxis(const gemmi::GroupOps& ops)
{
    for (const gemmi::Op& op : ops.sym_ops) {
        const int d[3] = {op.rot[0][0], op.rot[1][1], op.rot[2][2]};
        for (int axis = 0; axis < 3; ++axis)
            if (d[axis] * d[(axis + 1) % 3] < 0 && d[(axis + 1) % 3] * d[(axis + 2) % 3] > 0) return axis;
    }
    return 1;
}

// A cell of the crystal system, in Angstrom and degrees.
void CellFor(gemmi::CrystalSystem system, char axes, const gemmi::GroupOps& ops, double (&cell)[6])
{
    const double triclinic[6] = {5.1, 5.7, 6.3, 81, 77, 95};
    std::copy(triclinic, triclinic + 6, cell);
    switch (system) {
    case gemmi::CrystalSystem::Triclinic: break;
    case gemmi::CrystalSystem::Monoclinic:
        cell[3] = cell[4] = cell[5] = 90;
        cell[3 + MonoclinicAxis(ops)] = 103;
        break;
    case gemmi::CrystalSystem::Orthorhombic: cell[3] = cell[4] = cell[5] = 90; break;
    case gemmi::CrystalSystem::Tetragonal:
        cell[1] = cell[0];
        cell[3] = cell[4] = cell[5] = 90;
        break;
    case gemmi::CrystalSystem::Trigonal:
    case gemmi::CrystalSystem::Hexagonal:
        if (axes == 'R') {
            cell[1] = cell[2] = cell[0];
            cell[3] = cell[4] = cell[5] = 75;
        } else {
            cell[1] = cell[0];
            cell[3] = cell[4] = 90;
            cell[5] = 120;
        }
        break;
    case gemmi::CrystalSystem::Cubic:
        cell[1] = cell[2] = cell[0];
        cell[3] = cell[4] = cell[5] = 90;
        break;
    }
}

struct Setting {
    std::string symbol;  // as typed to our space group
    gemmi::GroupOps ops;
    double cell[6];
};

Setting TableSetting(int i)
{
    const gemmi::SpaceGroup& entry = gemmi::spacegroup_tables::main[i];
    // The extra settings are typed as Hall symbols; a change of basis keeps
    // them from being read as Hermann-Mauguin names.
    Setting s{i < TabulatedSettingCount ? entry.xhm() : std::string(entry.hall) + " (x,y,z)", entry.operations(), {}};
    CellFor(entry.crystal_system(), entry.ext, s.ops, s.cell);
    return s;
}

// Compares our exact factors with gemmi's and our tabulated ones with the
// exact ones, for three random atoms and every reflection up to
// sin(theta)/lambda 0.5, each against its bound.
void CheckSetting(const Setting& setting, unsigned seed)
{
    SpaceGroup group;
    {
        MessageRecorder quiet;
        ASSERT_TRUE(group.SetSymbol(setting.symbol)) << setting.symbol;
    }
    const gemmi::UnitCell cell = CellWithImages(setting.cell, setting.ops);
    std::vector<gemmi::Miller> reflections;
    for (int h = -8; h <= 8; ++h)
        for (int k = -8; k <= 8; ++k)
            for (int l = -8; l <= 8; ++l)
                if ((h || k || l) && cell.calculate_stol_sq({{h, k, l}}) <= 0.25) reflections.push_back({{h, k, l}});
    const int n = static_cast<int>(reflections.size());
    CrystVector<float> hv(n), kv(n), lv(n);
    for (int r = 0; r < n; ++r) {
        hv(r) = static_cast<float>(reflections[r][0]);
        kv(r) = static_cast<float>(reflections[r][1]);
        lv(r) = static_cast<float>(reflections[r][2]);
    }
    TestScatteringData data;
    data.SetHklList(hv, kv, lv);

    SeedRandom(seed);
    const float corrections[AtomCount] = {1.0f, 0.5f, 1.0f / 3};
    ScatteringComponentList atoms(AtomCount);
    std::vector<ReferenceSite> sites;
    for (int c = 0; c < AtomCount; ++c) {
        ScatteringComponent& atom = atoms(c);
        atom.x = static_cast<float>(NextRandom()) / RandomMax;
        atom.y = static_cast<float>(NextRandom()) / RandomMax;
        atom.z = static_cast<float>(NextRandom()) / RandomMax;
        atom.occupancy = 0.5f + 0.5f * static_cast<float>(NextRandom()) / RandomMax;
        atom.dynamicalCorrection = corrections[c];
        sites.push_back({atom.x, atom.y, atom.z, double(atom.occupancy) * double(atom.dynamicalCorrection)});
    }
    const std::vector<std::complex<double>> reference = GemmiStructureFactors(cell, sites, reflections);

    CrystVector<long> onePower(AtomCount);
    onePower.Fill(0);
    std::vector<CrystVector<float>> exactRe, exactIm, fastRe, fastIm;
    data.CalcGeometricalStructureFactors(atoms, group, onePower, exactRe, exactIm, false);
    data.CalcGeometricalStructureFactors(atoms, group, onePower, fastRe, fastIm, true);

    const double terms = double(AtomCount) * setting.ops.order();
    double worstExact = 0, worstFast = 0;
    int worstExactAt = 0, worstFastAt = 0;
    for (int r = 0; r < n; ++r) {
        const std::complex<double> exact(exactRe[0](r), exactIm[0](r));
        const std::complex<double> fast(fastRe[0](r), fastIm[0](r));
        const double indexSum = std::abs(reflections[r][0]) + std::abs(reflections[r][1]) + std::abs(reflections[r][2]);
        const double exactError = std::abs(exact - reference[r]) / (1e-5 * terms);
        const double fastError = std::abs(fast - exact) / (terms * (2 * M_PI * 1e-4 * indexSum + 1e-5));
        if (exactError > worstExact) worstExact = exactError, worstExactAt = r;
        if (fastError > worstFast) worstFast = fastError, worstFastAt = r;
    }
    const auto at = [&](int r) {
        return " at " + std::to_string(reflections[r][0]) + " " + std::to_string(reflections[r][1]) + " "
               + std::to_string(reflections[r][2]);
    };
    EXPECT_LE(worstExact, 1.0) << setting.symbol << at(worstExactAt);
    EXPECT_LE(worstFast, 1.0) << setting.symbol << at(worstFastAt);
}

class GemmiSettings : public testing::TestWithParam<int> {};

} // namespace

// Every setting of gemmi's table, in chunks so that they run side by side.
TEST_P(GemmiSettings, ExactAndTabulatedFactorsAgree)
{
    const int chunk = (SettingCount + 7) / 8;
    for (int i = GetParam() * chunk; i < std::min(SettingCount, (GetParam() + 1) * chunk); ++i)
        CheckSetting(TableSetting(i), 1000u + static_cast<unsigned>(i));
}

INSTANTIATE_TEST_SUITE_P(Chunks, GemmiSettings, testing::Range(0, 8));

// Rhombohedral groups typed in the reverse setting, whose centring the
// trigonal shortcut does not cover.
TEST(GemmiTypedSettings, ReverseRhombohedralCentring)
{
    for (const char* hall : {"R 3 (-x,-y,z)", "-R 3 2\"c (-x,-y,z)"}) {
        Setting s{hall, gemmi::symops_from_hall(hall), {5.1, 5.1, 6.3, 90, 90, 120}};
        CheckSetting(s, 77);
    }
}
