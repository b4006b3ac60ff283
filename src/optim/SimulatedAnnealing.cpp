// Simulated annealing: one configuration, moved trial after trial, at a
// temperature and an amplitude that follow their schedules.
#include "optim/MonteCarloObj.h"

#include "optim/MonteCarloSteps.h"
#include "vector/Chronometer.h"
#include "vector/Random.h"

#include <atomic>
#include <cmath>
#include <iostream>

namespace Tessera {

// Works in attempts of at most budget trials. Each attempt starts from the configuration at hand,
// and the best configuration of the last attempt is what the object holds on return. trialsLeft
// drops by one per trial over all attempts; a best cost strictly below goalCost, or
// stopRequested_, ends the run early.
void MonteCarloObj::RunSimulatedAnnealing(long& trialsLeft, bool silent, float goalCost,
                                          long budget)
{
    if (!silent) {
        std::cout << "Starting Simulated Annealing Optimization" << std::endl;
        PrintCostReport();
    }
    // Read once for the whole run: a choice changed in a window meanwhile takes effect with the
    // next run.
    const long temperatureSchedule = temperatureScheduleOption_.GetChoice();
    const long amplitudeSchedule = amplitudeScheduleOption_.GetChoice();
    const bool smart = temperatureSchedule == ScheduleSmart || amplitudeSchedule == ScheduleSmart;
    Chronometer chrono;
    float temperature = 0;
    long accepted = 0;       // since the last progress line
    long recentAccepted = 0; // since the last schedule update
    long trialsSinceBest = 0;

    bool attemptStarts = true; // a restart from a random configuration begins a new attempt
    while (attemptStarts) {
        attemptStarts = false;
        // The sets and the best cost of an earlier attempt are dropped here, so every attempt is
        // measured against its own start. Both new sets are filled with the present values on
        // creation, so a rejected first trial already has something to go back to.
        refParList_.ClearRefParSets();
        currentCost_ = bestCost_ = GetOverallCost();
        bestParamSetIndex_ = refParList_.CreateRefParSet("MonteCarloObj:Best parameters");
        lastParamSetIndex_ = refParList_.CreateRefParSet("MonteCarloObj:Last parameters");
        accepted = recentAccepted = trialsSinceBest = 0;
        // Geometric mean, the middle of the range on a logarithmic scale: limits 1 and 100 give
        // 10. The product is taken in double, where two floats cannot overflow it.
        temperature = float(std::sqrt(double(GetTemperatureMin()) * double(GetTemperatureMax())));
        currentAmplitude_ = float(std::sqrt(double(GetAmplitudeMin()) * double(GetAmplitudeMax())));
        chrono.Start();
        trialCount_ = 1;

        while (trialCount_ <= budget) {
            const long t = trialCount_;
            if (t % 100 == 1) {
                temperature = AnnealingTemperature(temperatureSchedule, temperature,
                                                   {GetTemperatureMin(), GetTemperatureMax()}, t, budget,
                                                   recentAccepted);
                currentAmplitude_ =
                    AnnealingAmplitude(amplitudeSchedule, currentAmplitude_,
                                       {GetAmplitudeMin(), GetAmplitudeMax()}, t, budget, recentAccepted);
                // With a smart schedule the count covers just the trials since the last update
                // (trials 1, 101, 201 and so on); with none it runs on through the attempt.
                if (smart) recentAccepted = 0;
            }
            MoveToNewConfiguration();
            const float cost = GetOverallCost();
            // A lower cost is taken without drawing a random number; an equal or higher one goes
            // to the Metropolis test.
            if (cost < currentCost_) {
                currentCost_ = cost;
                refParList_.SaveRefParSet(lastParamSetIndex_);
                if (currentCost_ < bestCost_) {
                    bestCost_ = currentCost_;
                    refParList_.SaveRefParSet(bestParamSetIndex_);
                    if (!silent)
                        std::cout << "Trial :" << t << " Temp=" << temperature
                                  << " Mutation Ampl.: " << currentAmplitude_
                                  << " NEW Best Cost=" << bestCost_ << std::endl;
                    trialsSinceBest = 0;
                    RefreshDisplay();
                }
                ++accepted;
                ++recentAccepted;
            } else if (MetropolisAccepts(cost, currentCost_, temperature, NextRandom())) {
                currentCost_ = cost;
                refParList_.SaveRefParSet(lastParamSetIndex_);
                ++accepted;
                ++recentAccepted;
            } else {
                // The trial changed the parameters in place, so a refusal has to write the last
                // accepted values back; currentCost_ still belongs to them.
                refParList_.RestoreRefParSet(lastParamSetIndex_);
            }
            if (t % 1000 == 0) {
                if (!silent)
                    std::cout << "Trial :" << t << " Temp=" << temperature
                              << " Mutation Ampl.: " << currentAmplitude_
                              << " Best Cost=" << bestCost_ << " Current Cost=" << currentCost_
                              << " Accepting " << AcceptedPercent(accepted) << "% moves"
                              << std::endl;
                accepted = 0;
                if (peerWindow_ != nullptr) peerWindow_->ShowTrialsLeft();
            }
            ++trialCount_;
            std::atomic_ref<long>(trialsLeft).fetch_sub(1, std::memory_order_relaxed);
            if (bestCost_ < goalCost || stopRequested_) {
                if (!silent)
                    std::cout << std::endl << std::endl << "Refinement Stopped." << std::endl;
                break;
            }
            if (maxTrialsSinceBest_ > 0 && trialsSinceBest > maxTrialsSinceBest_) {
                if (!silent)
                    std::cout << trialsSinceBest
                              << " trials since best configuration. Going back to Best config."
                              << std::endl;
                refParList_.RestoreRefParSet(bestParamSetIndex_);
                trialsSinceBest = 0;
            }
            // trialCount_ has already moved on: with retryAfterTrials_ at 1000 the test can first
            // pass after trial 1000, when the count is 1001. Zero or less turns restarts off. The
            // stop test above comes first, so reaching the goal wins over a restart.
            if (retryAfterTrials_ > 0 && currentCost_ > retryCostThreshold_
                && trialCount_ > retryAfterTrials_) {
                if (!silent)
                    std::cout << trialCount_ << " trials done and still above"
                              << retryCostThreshold_ << "Randomizing and restarting" << std::endl;
                RandomizeConfiguration();
                attemptStarts = true; // the whole budget again; trialsLeft keeps falling
                break;
            }
            ++trialsSinceBest;
        }
    }
    refParList_.RestoreRefParSet(bestParamSetIndex_);
    // The cost at hand still belongs to the last accepted trial, so it is computed again for the
    // restored values.
    currentCost_ = GetOverallCost();
    if (!silent) {
        PrintCostReport();
        chrono.Print(std::cout);
    }
}

} // namespace Tessera
