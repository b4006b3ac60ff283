// Time per term of the geometrical structure factors, exact and tabulated,
// against gemmi's direct summation in the same run. 50 random atoms in general
// positions (5 stub powers x 10) in P 21/c (a 10.5, b 12.3, c 14.1 A,
// beta 103.5 degrees) and in P 21 21 21 (the same lengths), and the 5000
// lowest-angle reflections of the full sphere, all used, not merged. A term is
// one atom x one operation summed x one reflection: every operation of the cell
// for gemmi, the operations without centre and lattice translations for ours.
//
// Usage: structure_factors [--quick]   (--quick: 500 reflections, one
// repetition; it checks the agreement, not the speed)
#include "StubPower.h"
#include "TestScatteringData.h"
#include "GemmiReference.h"
#include "model/Crystal.h"
#include "support/PointScatterer.h"
#include "vector/Random.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <complex>
#include <cstring>
#include <iostream>
#include <memory>
#include <numbers>
#include <sstream>
#include <vector>

using namespace Tessera;

namespace {

constexpr int PowerCount = 5;
constexpr int AtomsPerPower = 10;
constexpr int AtomCount = PowerCount * AtomsPerPower;

// The symbol goes both to Crystal and to gemmi's lookup by name, so it must be a spelling that
// both accept. Beta is in degrees; the other two angles are fixed at 90.
struct Group {
    const char* symbol;
    double beta;
};

// One crystal with its reflection list, in the two forms the two programs read. data and
// reflections hold the same indices in the same order, so entry r of either result belongs to the
// same reflection.
struct Setup {
    std::unique_ptr<Crystal> crystal;
    TestScatteringData data;
    CrystVector<long> powerOfAtom;
    std::vector<gemmi::Miller> reflections;

    Setup(const Group& group, int reflectionCount)
    {
        const float degree = std::numbers::pi_v<float> / 180;
        std::ostringstream discarded;  // the space group reports its construction
        // The old buffer must be put back before discarded goes out of scope, or std::cout would
        // keep pointing to a destroyed buffer.
        std::streambuf* console = std::cout.rdbuf(discarded.rdbuf());
        crystal = std::make_unique<Crystal>(10.5f, 12.3f, 14.1f, 90 * degree, static_cast<float>(group.beta) * degree,
                                            90 * degree, group.symbol, "bench");
        // A fixed seed repeats the random positions from run to run, so that timings and
        // deviations can be compared.
        SeedRandom(2024);
        powerOfAtom.Resize(AtomCount);
        for (int p = 0; p < PowerCount; ++p) {
            auto* power = new StubPower;
            crystal->AddScatteringPower(power);
            for (int i = 0; i < AtomsPerPower; ++i) {
                // Three separate statements fix the order of the draws; as arguments of one call
                // they could be evaluated in any order.
                const float x = static_cast<float>(NextRandom()) / RandomMax;
                const float y = static_cast<float>(NextRandom()) / RandomMax;
                const float z = static_cast<float>(NextRandom()) / RandomMax;
                crystal->AddScatterer(new PointScatterer(x, y, z, power));
                // Relies on the component list keeping the order of addition with one component
                // per scatterer: atom 3 of power 2 is component 23.
                powerOfAtom(p * AtomsPerPower + i) = p;
            }
        }
        data.AttachCrystal(*crystal);
        data.radiation.SetWavelength(1.0f);

        // The full sphere, sorted, cut to its lowest-angle reflections.
        const int edge = 14;
        // The box of 29^3 = 24389 index triples must enclose the whole sphere that is kept. With a
        // cell of about 1800 cubic Angstrom, 5000 reflections reach about 0.87 per Angstrom, hence
        // l up to about 12 along the 14.1 A axis, inside the edge of 14. A larger count or cell
        // needs a larger edge.
        const int side = 2 * edge + 1;
        CrystVector<float> h(side * side * side), k(side * side * side), l(side * side * side);
        int n = 0;
        for (int a = -edge; a <= edge; ++a)
            for (int b = -edge; b <= edge; ++b)
                for (int c = -edge; c <= edge; ++c, ++n) {
                    h(n) = static_cast<float>(a);
                    k(n) = static_cast<float>(b);
                    l(n) = static_cast<float>(c);
                }
        data.SetHklList(h, k, l);
        data.SortBySinThetaLambda(-1);
        // The sort reorders the list inside data, so the indices are read back before the cut;
        // cutting the arrays as filled would keep a corner of the box instead of the lowest
        // angles.
        h = data.GetH();
        k = data.GetK();
        l = data.GetL();
        h.ResizeKeepingValues(reflectionCount);
        k.ResizeKeepingValues(reflectionCount);
        l.ResizeKeepingValues(reflectionCount);
        data.SetHklList(h, k, l);
        // Copied from the list just given to data, which keeps the numbering common to both. The
        // floats hold small whole numbers, so the conversion to int is exact.
        for (int r = 0; r < reflectionCount; ++r)
            reflections.push_back({{int(h(r)), int(k(r)), int(l(r))}});
        std::cout.rdbuf(console);
    }

    // F summed over the powers.
    std::vector<std::complex<double>> Ours(bool fast)
    {
        const ScatteringComponentList& atoms = crystal->GetComponentList();
        data.CalcGeometricalStructureFactors(atoms, crystal->GetSpaceGroup(), powerOfAtom, re, im, fast);
        std::vector<std::complex<double>> f(reflections.size());
        for (size_t r = 0; r < f.size(); ++r)
            for (int p = 0; p < PowerCount; ++p) f[r] += std::complex<double>(re[p](long(r)), im[p](long(r)));
        return f;
    }

    // Real and imaginary parts, indexed by power and then by reflection. As members they are
    // handed back to each later call of Ours with the arrays of the one before.
    std::vector<CrystVector<float>> re, im;
};

// The shortest of the repetitions, since interruptions by other processes can only lengthen a run.
double BestSeconds(int repetitions, const auto& work)
{
    double best = 1e30;
    for (int i = 0; i < repetitions; ++i) {
        const auto start = std::chrono::steady_clock::now();
        work();
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

const char* Verdict(bool pass) { return pass ? "PASS" : "FAIL"; }

// Runs one group; returns whether both modes agree within their bounds.
bool RunGroup(const Group& group, bool quick)
{
    const int reflectionCount = quick ? 500 : 5000;
    Setup setup(group, reflectionCount);
    const ScatteringComponentList& atoms = setup.crystal->GetComponentList();
    const SpaceGroup& ours = setup.crystal->GetSpaceGroup();
    const gemmi::SpaceGroup* sg = gemmi::find_spacegroup_by_name(group.symbol);
    const gemmi::GroupOps ops = sg->operations();
    // Degrees here, whereas Crystal takes its angles in radians.
    const double cell[6] = {10.5, 12.3, 14.1, 90, group.beta, 90};
    const gemmi::UnitCell gemmiCell = CellWithImages(cell, ops);
    std::vector<ReferenceSite> sites;
    for (int c = 0; c < atoms.GetComponentCount(); ++c)
        sites.push_back({atoms(c).x, atoms(c).y, atoms(c).z,
                         double(atoms(c).occupancy) * double(atoms(c).dynamicalCorrection)});

    std::vector<std::complex<double>> reference, exact, fast;
    {
        std::ostringstream discarded;  // the tables announce their filling
        std::streambuf* console = std::cout.rdbuf(discarded.rdbuf());
        // An untimed first call, so that filling the tables is not charged to the tabulated
        // timing.
        setup.Ours(true);
        std::cout.rdbuf(console);
    }
    const int repetitions = quick ? 1 : 5;
    const double gemmiSeconds = BestSeconds(quick ? 1 : 3, [&] {
        reference = GemmiStructureFactors(gemmiCell, sites, setup.reflections);
    });
    const double exactSeconds = BestSeconds(repetitions, [&] { exact = setup.Ours(false); });
    const double fastSeconds = BestSeconds(4 * repetitions, [&] { fast = setup.Ours(true); });

    const double cellOps = ops.order();
    // In P 21/c the centre halves the sum, 2 operations against gemmi's 4; P 21 21 21 has no
    // centre and keeps all 4.
    const double oursOps = ours.GetSymmetricCount(true, true);
    double exactWorst = 0, fastWorst = 0;
    for (int r = 0; r < reflectionCount; ++r) {
        const gemmi::Miller& m = setup.reflections[r];
        const double indexSum = std::abs(m[0]) + std::abs(m[1]) + std::abs(m[2]);
        // Deviations are stored as fractions of their bound, so 1 is the limit. The exact bound is
        // 1e-5 per term, 0.002 for 50 atoms and 4 operations.
        exactWorst = std::max(exactWorst, std::abs(exact[r] - reference[r]) / (1e-5 * AtomCount * cellOps));
        // Tabulated values are held against the exact ones, not gemmi's, with a bound that grows
        // with the indices as a phase error does: for (1, 2, 3) it is 200 x (2 pi x 1e-4 x 6 +
        // 1e-5), about 0.76.
        fastWorst = std::max(fastWorst, std::abs(fast[r] - exact[r])
                                            / (AtomCount * cellOps * (2 * std::numbers::pi * 1e-4 * indexSum + 1e-5)));
    }

    const double gemmiTerms = double(AtomCount) * cellOps * reflectionCount;
    // Each program is divided by its own count of terms, so the ratio per term gives no credit for
    // using the centre; the whole-job ratio does.
    const double ourTerms = double(AtomCount) * oursOps * reflectionCount;
    const double gemmiPerTerm = gemmiSeconds / gemmiTerms * 1e9;
    const double exactPerTerm = exactSeconds / ourTerms * 1e9;
    const double fastPerTerm = fastSeconds / ourTerms * 1e9;
    const double exactRatio = gemmiPerTerm / exactPerTerm;
    const double fastRatio = gemmiPerTerm / fastPerTerm;
    std::cout << group.symbol << ": " << AtomCount << " atoms, " << reflectionCount << " reflections" << std::endl;
    std::cout << "  gemmi:     " << gemmiPerTerm << " ns/term, " << gemmiTerms << " terms (" << cellOps
              << " operations), " << gemmiSeconds * 1e3 << " ms" << std::endl;
    std::cout << "  exact:     " << exactPerTerm << " ns/term, " << ourTerms << " terms (" << oursOps
              << " operations), " << exactSeconds * 1e3 << " ms; per term " << exactRatio << "x, whole job "
              << gemmiSeconds / exactSeconds << "x (target per term >= 2: " << Verdict(exactRatio >= 2) << ")"
              << std::endl;
    std::cout << "  tabulated: " << fastPerTerm << " ns/term, " << fastSeconds * 1e3 << " ms; per term "
              << fastRatio << "x, whole job " << gemmiSeconds / fastSeconds
              << "x (target per term >= 10: " << Verdict(fastRatio >= 10) << ")" << std::endl;
    std::cout << "  agreement: exact " << exactWorst << ", tabulated " << fastWorst << " of their bounds ("
              << Verdict(exactWorst <= 1 && fastWorst <= 1) << ")" << std::endl;
    return exactWorst <= 1 && fastWorst <= 1;
}

} // namespace

int main(int argc, char** argv)
{
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    if (argc > 2 || (argc == 2 && !quick)) {
        std::cout << "usage: structure_factors [--quick]" << std::endl;
        return 2;
    }
    // RunGroup stands left of the && in the loop, so the second group still runs and reports after
    // a disagreement in the first.
    bool agree = true;
    for (const Group& group : {Group{"P 1 21/c 1", 103.5}, Group{"P 21 21 21", 90}})
        agree = RunGroup(group, quick) && agree;
    // A check of the values, not of the timing.
    return agree ? 0 : 1;
}
