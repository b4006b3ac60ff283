// Time of one trial of a powder structure solution: move one atom and
// recompute the calculated pattern of a PbSO4 phase on a pattern of 3501
// points (10 to 80 degrees in steps of 0.02), inside an optimization
// (tabulated sine and cosine, half-width profile rows), then its cost "Best
// Rw" against an observed pattern (that of the structure with every atom
// displaced, weights from sigma as a structure solution sets them). The
// stages are timed one by one: structure factors, intensities, placement of
// the peaks, the pattern's sum and the scale fit with its R factor. The whole
// trial is timed apart, as the optimizer runs it: one call of the cost after
// the move. The peer is the same trial with a change of 1e-6 of "Eta0",
// which rebuilds every profile row and integration limit at each trial; with
// the rows cached, the plain trial's pattern stages (all but the fit) should
// be at least 3 times faster.
//
// Usage: powder_trial [trials]   (2000 by default)
#include "diffraction/PowderPattern.h"
#include "diffraction/PowderPatternDiffraction.h"
#include "model/Atom.h"
#include "model/Crystal.h"
#include "model/ScatteringPowerAtom.h"
#include "refinable/TesseraException.h"

#include <chrono>
#include <cstdlib>
#include <iomanip>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace Tessera;

namespace {

constexpr float Degree = 0.017453292f;

struct Site {
    const char* name;
    const char* symbol;
    float x, y, z, biso;
};

constexpr Site PbSO4Sites[] = {
    {"Pb", "Pb", 0.1876f, 0.25f, 0.1670f, 1.4f}, {"S", "S", 0.0654f, 0.25f, 0.6845f, 0.8f},
    {"O1", "O", 0.9082f, 0.25f, 0.5950f, 1.8f},  {"O2", "O", 0.1935f, 0.25f, 0.5432f, 1.5f},
    {"O3", "O", 0.0811f, 0.0272f, 0.8086f, 1.4f},
};

RefinablePar& ParNamed(RefinableObj& obj, const std::string& name)
{
    for (long i = 0; i < obj.GetParameterCount(); ++i) {
        if (obj.GetPar(i).GetName() == name) return obj.GetPar(i);
    }
    throw TesseraException("powder_trial: no parameter " + name);
}

using Clock = std::chrono::steady_clock;

struct StageTimes {
    double structureFactors = 0, intensities = 0, placement = 0, sum = 0, fit = 0;
    // The calculated pattern's stages, which the peer's rebuilt rows slow down.
    double Pattern() const { return structureFactors + intensities + placement + sum; }
    double Total() const { return Pattern() + fit; }
};

double Microseconds(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::micro>(to - from).count();
}

class PowderTrial {
public:
    PowderTrial()
        : crystal_(8.482f, 5.398f, 6.959f, 90 * Degree, 90 * Degree, 90 * Degree, "P n m a", "PbSO4")
    {
        for (const Site& site : PbSO4Sites) {
            auto* power = new ScatteringPowerAtom(site.name, site.symbol, site.biso);
            crystal_.AddScatteringPower(power);
            auto* atom = new Atom(site.x, site.y, site.z, site.name, power);
            crystal_.AddScatterer(atom);
            atoms_.push_back(atom);
        }
        phase_ = new PowderPatternDiffraction;
        phase_->AttachCrystal(crystal_);
        pattern_.AddComponent(*phase_);
        pattern_.SetWavelength(1.5406f);
        pattern_.Set2ThetaGrid(10 * Degree, 0.02f * Degree, 3501);
        SetDisplacedObservation();
        pattern_.EnterOptimization(true, false);
        pattern_.CalcPowderPattern();
    }
    ~PowderTrial() { pattern_.LeaveOptimization(); }

    // One trial, stage by stage; with rebuildRows, Eta0 moves by 1e-6 too.
    void Run(bool rebuildRows, StageTimes& times)
    {
        Move(rebuildRows);
        const Clock::time_point t0 = Clock::now();
        phase_->CalcStructureFactors();
        const Clock::time_point t1 = Clock::now();
        phase_->CalcReflectionIntensities();
        const Clock::time_point t2 = Clock::now();
        phase_->CalcPowderPattern();
        const Clock::time_point t3 = Clock::now();
        pattern_.CalcPowderPattern();
        const Clock::time_point t4 = Clock::now();
        cost_ += pattern_.GetCostFunctionValue(1);
        const Clock::time_point t5 = Clock::now();
        times.structureFactors += Microseconds(t0, t1);
        times.intensities += Microseconds(t1, t2);
        times.placement += Microseconds(t2, t3);
        times.sum += Microseconds(t3, t4);
        times.fit += Microseconds(t4, t5);
    }

    // One trial as the optimizer runs it: the move, then the cost alone;
    // returns its time in microseconds.
    double RunWhole(bool rebuildRows)
    {
        Move(rebuildRows);
        const Clock::time_point t0 = Clock::now();
        cost_ += pattern_.GetCostFunctionValue(1);
        return Microseconds(t0, Clock::now());
    }

    // The sum of every cost computed, so that none can be optimized away.
    double CostSum() const { return cost_; }
    long ReflectionCount() const { return phase_->GetReflectionCount(); }
    long HalfWidth() const { return phase_->GetProfileHalfWidth(); }

private:
    void Move(bool rebuildRows)
    {
        Atom& atom = *atoms_[trial_ % atoms_.size()];
        const float step = trial_ % 2 == 0 ? 0.001f : -0.001f;
        atom.SetX(atom.GetX() + step);
        if (rebuildRows) {
            RefinablePar& eta0 = ParNamed(*phase_, "Eta0");
            eta0.SetValue(eta0.GetValue() + (trial_ % 2 == 0 ? 1e-6f : -1e-6f));
        }
        ++trial_;
    }

    // The observed pattern: that of the structure with every atom moved by
    // 0.005 along x, weights from sigma = sqrt(obs) as a solution sets them.
    void SetDisplacedObservation()
    {
        for (Atom* atom : atoms_) atom->SetX(atom->GetX() + 0.005f);
        pattern_.PrepareForCalculation();
        const CrystVector<float> displaced = pattern_.GetCalc();
        for (Atom* atom : atoms_) atom->SetX(atom->GetX() - 0.005f);
        pattern_.SetPowderPatternObs(displaced);
        pattern_.DeriveWeightFromSigma(0.001f);
    }

    Crystal crystal_;
    std::vector<Atom*> atoms_;  // owned by the crystal
    PowderPattern pattern_;     // owns the phase; destroyed before the crystal
    PowderPatternDiffraction* phase_;
    unsigned trial_ = 0;
    double cost_ = 0;
};

void Report(const char* label, const StageTimes& t, long trials)
{
    std::cout << std::fixed << std::setprecision(2) << label << ": " << t.Total() / trials
              << " us per trial (structure factors " << t.structureFactors / trials << ", intensities "
              << t.intensities / trials << ", placement " << t.placement / trials << ", sum " << t.sum / trials
              << ", fit and R " << t.fit / trials << ")" << std::endl;
}

} // namespace

int main(int argc, char** argv)
{
    const long trials = argc > 1 ? std::atol(argv[1]) : 2000;
    if (trials < 1) {
        std::cerr << "usage: powder_trial [trials]" << std::endl;
        return 2;
    }
    std::ostringstream quiet;
    std::streambuf* console = std::cout.rdbuf(quiet.rdbuf());
    StageTimes plain, peer;
    double whole = 0, wholePeer = 0, costSum = 0;
    long reflections = 0, halfWidth = 0;
    {
        PowderTrial trial;
        // Plain and peer trials alternate, so that both see the same machine state.
        for (long i = 0; i < trials; ++i) {
            trial.Run(false, plain);
            trial.Run(true, peer);
            whole += trial.RunWhole(false);
            wholePeer += trial.RunWhole(true);
        }
        reflections = trial.ReflectionCount();
        halfWidth = trial.HalfWidth();
        costSum = trial.CostSum();
    }
    std::cout.rdbuf(console);

    std::cout << "PbSO4, 3501 points, " << reflections << " reflections, rows of " << 2 * halfWidth + 1
              << " points, " << trials << " trials each" << std::endl;
    Report("trial (move one atom)", plain, trials);
    Report("peer (and Eta0 + 1e-6)", peer, trials);
    std::cout << "whole trial (move, then Best Rw): " << whole / trials << " us, peer " << wholePeer / trials
              << " us; mean Rw " << std::setprecision(5) << costSum / (4 * trials) << std::endl;
    const double ratio = peer.Pattern() / plain.Pattern();
    std::cout << "ratio peer / trial, pattern stages: " << std::setprecision(2) << ratio << (ratio >= 3 ? "  PASS" : "  FAIL")
              << " (target at least 3)" << std::endl;
    return 0;
}
