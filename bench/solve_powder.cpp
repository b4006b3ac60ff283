// Headless structure solution of PbSO4 from its simulated powder pattern.
//
// The true structure (P n m a, five independent sites) gives an X-ray pattern
// of 3501 points from 10 to 80 degrees, Gaussian profiles, which becomes the
// observed pattern. The atoms are then moved to a random start and the
// Monte-Carlo optimizer (parallel tempering, its default) minimizes "Best Rw"
// on one thread. A run counts as solved when Rw < 0.05 and every atom lies
// within 0.1 Angstrom of a true site, allowing for the origin shifts and
// equivalent descriptions of the group.
//
// Usage:
//   solve_powder [--seed S] [--runs N] [--trials T]
//       N runs with the seeds S, S+1, ... (1, 1 and 1500000 by default),
//       goal Rw 0.003; prints "k of N solved".
//   solve_powder --quick
//       the oxygen atoms stay at their true sites, lead and sulphur start at
//       random; seed 1, 100000 trials, goal 0.05. The exit status is 0 when
//       the final Rw is below 0.05.
#include "PbSO4Model.h"
#include "optim/MonteCarloObj.h"
#include "vector/Random.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iomanip>
#include <iostream>
#include <limits>
#include <string>
#include <vector>

using namespace Tessera;
using namespace PbSO4;

namespace {

struct Options {
    bool quick = false;
    unsigned seed = 1;
    int runs = 1;
    long trials = 1500000;
    float goal = 0.003f;
};

// Distance in Angstrom between two fractional positions, through the nearest
// lattice translation (the cell is orthorhombic).
float LatticeDistance(const std::array<float, 3>& a, const std::array<float, 3>& b)
{
    double sum = 0;
    for (int i = 0; i < 3; ++i) {
        double d = double(a[i]) - b[i];
        d -= std::round(d);
        sum += d * d * CellLengths[i] * CellLengths[i];
    }
    return static_cast<float>(std::sqrt(sum));
}

// Distance from p to the nearest symmetry image of the true site.
float DistanceToSite(const SpaceGroup& group, const std::array<float, 3>& p, const Site& site)
{
    const CrystMatrix<float> images =
        group.GetSymmetricPositions(site.x, site.y, site.z, false, false, false);
    float best = std::numeric_limits<float>::max();
    for (int r = 0; r < images.GetRowCount(); ++r) {
        best = std::min(best, LatticeDistance(p, {images(r, 0), images(r, 1), images(r, 2)}));
    }
    return best;
}

// The largest distance of a solved atom from its true site, for the best of
// the 64 operations (+-x + i/2, +-y + j/2, +-z + k/2) applied to the whole
// solved structure and the best one-to-one assignment of atoms to the true
// sites of their element.
float LargestAtomError(const Model& model)
{
    const SpaceGroup& group = model.crystal->GetSpaceGroup();
    const int n = static_cast<int>(TrueSites.size());
    float best = std::numeric_limits<float>::max();
    for (int op = 0; op < 64; ++op) {
        // distance(a, s): solved atom a, transformed, to true site s.
        std::vector<std::vector<float>> distance(n, std::vector<float>(n));
        for (int a = 0; a < n; ++a) {
            const Atom& atom = *model.atoms[a];
            const float xyz[3] = {atom.GetX(), atom.GetY(), atom.GetZ()};
            std::array<float, 3> p;
            for (int i = 0; i < 3; ++i) {
                const float sign = (op >> i) & 1 ? -1.0f : 1.0f;
                const float shift = (op >> (i + 3)) & 1 ? 0.5f : 0.0f;
                p[i] = sign * xyz[i] + shift;
            }
            for (int s = 0; s < n; ++s) distance[a][s] = DistanceToSite(group, p, TrueSites[s]);
        }
        std::array<int, 5> assignment = {0, 1, 2, 3, 4};
        do {
            float largest = 0;
            bool sameElements = true;
            for (int a = 0; a < n && sameElements; ++a) {
                const int s = assignment[a];
                sameElements = std::strcmp(TrueSites[a].element, TrueSites[s].element) == 0;
                largest = std::max(largest, distance[a][s]);
            }
            if (sameElements) best = std::min(best, largest);
        } while (std::next_permutation(assignment.begin(), assignment.end()));
    }
    return best;
}

struct RunResult {
    float rw;
    float error;
    bool solved;
};

RunResult RunOnce(const Options& options, unsigned seed)
{
    Model model = BuildModel();
    if (options.quick) {
        for (int a = 2; a < 5; ++a) {
            for (int i = 0; i < 3; ++i) model.atoms[a]->GetPar(i).SetFixed(true);
        }
    }
    MonteCarloObj optimizer("PbSO4 solution");
    SetUpSolution(optimizer, model);
    FixRunCommandTypes(optimizer);

    // After every step that seeds the generator from the clock.
    SeedRandom(seed);
    optimizer.RandomizeConfiguration();
    std::cout << std::fixed << std::setprecision(5) << "Seed " << seed
              << ": start Rw = " << model.pattern->GetCostFunctionValue(1) << std::endl;

    const long budget = options.trials;
    long trialsLeft = budget;
    const auto start = std::chrono::steady_clock::now();
    optimizer.RunOptimization(trialsLeft, false, options.goal);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    // The best configuration is back and the structure factors exact again.
    RunResult result;
    result.rw = model.pattern->GetCostFunctionValue(1);
    result.error = LargestAtomError(model);
    result.solved = result.rw < 0.05f && result.error < 0.1f;
    const long trials = budget - trialsLeft;
    std::cout << std::fixed << "Seed " << seed << ": Best Rw = " << std::setprecision(5)
              << result.rw << ", trials = " << trials << ", seconds = " << std::setprecision(1)
              << seconds << ", trials per second = " << std::noshowpoint << std::setprecision(0)
              << trials / seconds
              << ", largest atom error = " << std::setprecision(3) << result.error << " A"
              << (result.solved ? ", SOLVED" : "") << std::endl;
    return result;
}

bool ParseOptions(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--quick") {
            options.quick = true;
        } else if (arg == "--seed" && hasValue) {
            options.seed = static_cast<unsigned>(std::strtoul(argv[++i], nullptr, 10));
        } else if (arg == "--runs" && hasValue) {
            options.runs = std::atoi(argv[++i]);
        } else if (arg == "--trials" && hasValue) {
            options.trials = std::atol(argv[++i]);
        } else {
            std::cerr << "usage: solve_powder [--quick] [--seed S] [--runs N] [--trials T]"
                      << std::endl;
            return false;
        }
    }
    if (options.quick) {
        options.trials = 100000;
        options.goal = 0.05f;
    }
    return options.runs > 0 && options.trials > 0;
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!ParseOptions(argc, argv, options)) return 2;
    int solved = 0;
    bool quickPassed = false;
    for (int run = 0; run < options.runs; ++run) {
        const RunResult result = RunOnce(options, options.seed + static_cast<unsigned>(run));
        solved += result.solved;
        quickPassed = result.rw < 0.05f;
    }
    if (options.quick) return quickPassed ? EXIT_SUCCESS : EXIT_FAILURE;
    std::cout << solved << " of " << options.runs << " solved" << std::endl;
    return EXIT_SUCCESS;
}
