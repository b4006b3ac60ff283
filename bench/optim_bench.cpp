// Time spent by the Monte-Carlo optimizer around the cost function. A model
// of 30 free limited parameters, each ticking a clock, with the cost
// sum (x - a)^2, is optimized silently by simulated annealing and by parallel
// tempering; as the peer, the same number of overall-cost evaluations is timed
// on the same object. The difference per trial is the optimizer's overhead:
// the random moves, saving and restoring configurations, and the bookkeeping.
//
// Usage: optim_bench [trials]   (300000 by default)
#include "SecondsOf.h"
#include "optim/MonteCarloObj.h"
#include "refinable/RefinableObj.h"

#include <array>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>

using namespace Tessera;

namespace {

constexpr int ParameterCount = 30;

class QuadraticModel : public RefinableObj {
public:
    QuadraticModel()
    {
        SetName("quadratic model");
        for (int i = 0; i < ParameterCount; ++i) {
            targets_[i] = float(i + 1) / (ParameterCount + 1);
            values_[i] = 0.5f;
            std::string name = "x";
            name += std::to_string(i);
            AddParameter(RefinablePar(name, &values_[i], 0, 1, ParTypeScatterer, 0, true, false,
                                      true, false, 1, 1));
            GetPar(i).AttachClock(clock_);
        }
    }
    const std::string& GetObjectType() const override
    {
        static const std::string type = "QuadraticModel";
        return type;
    }
    long GetCostFunctionCount() const override { return 1; }
    const std::string& GetCostFunctionName(long) const override
    {
        static const std::string name = "Sum of squares";
        return name;
    }
    float GetCostFunctionValue(long) override
    {
        float sum = 0;
        for (int i = 0; i < ParameterCount; ++i) {
            const float d = values_[i] - targets_[i];
            sum += d * d;
        }
        return sum;
    }

private:
    std::array<float, ParameterCount> values_{};
    std::array<float, ParameterCount> targets_{};
    RefinableObjClock clock_;
};

void Report(const char* algorithm, long trials, double runSeconds, double peerSeconds)
{
    const double overheadNs = (runSeconds - peerSeconds) / double(trials) * 1e9;
    std::cout << algorithm << ": " << trials << " trials in " << runSeconds << " s, "
              << double(trials) / runSeconds << " trials per second" << std::endl;
    std::cout << "  cost function: " << peerSeconds / double(trials) * 1e9 << " ns per trial"
              << std::endl;
    std::cout << "  optimizer overhead: " << overheadNs
              << " ns per trial (target < 1000 ns: " << (overheadNs < 1000 ? "met" : "NOT met")
              << ")" << std::endl;
}

void Measure(long algorithm, long budget)
{
    QuadraticModel model;
    MonteCarloObj optimizer("bench");
    optimizer.AddObjectToOptimize(model);
    optimizer.AddWeightedCostFunction(model, 0, 1);
    if (algorithm == MonteCarloObj::SimulatedAnnealing)
        optimizer.ConfigureSimulatedAnnealing(ScheduleSmart, 1, 1e-6f, ScheduleExponential, 8,
                                              0.125f, 0, 0, 0);
    long trials = budget;
    // Tempering lists its tables and parameters even when silent; keep them
    // out of the report.
    std::ostringstream discarded;
    std::streambuf* console = std::cout.rdbuf(discarded.rdbuf());
    const double runSeconds = SecondsOf([&] { optimizer.RunOptimization(trials, true, 0); });
    std::cout.rdbuf(console);
    const long made = budget - trials;

    volatile float sink = 0;
    const double peerSeconds = SecondsOf([&] {
        float sum = 0;
        for (long i = 0; i < made; ++i)
            sum += optimizer.GetOverallCost();
        sink = sum;
    });
    (void)sink;
    Report(algorithm == MonteCarloObj::SimulatedAnnealing ? "Simulated annealing"
                                                          : "Parallel tempering",
           made, runSeconds, peerSeconds);
}

} // namespace

int main(int argc, char** argv)
{
    const long budget = argc > 1 ? std::atol(argv[1]) : 300000;
    if (budget <= 0) {
        std::cout << "usage: optim_bench [trials > 0]" << std::endl;
        return 2;
    }
    Measure(MonteCarloObj::SimulatedAnnealing, budget);
    Measure(MonteCarloObj::ParallelTempering, budget);
    return 0;
}
