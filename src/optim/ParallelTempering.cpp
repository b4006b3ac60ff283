// Parallel tempering: 30 configurations of the same model, the worlds, each
// at its own temperature and amplitude, stored as saved sets of the merged
// list and taking turns in the one real model. After each cycle of 10 trials
// per world, neighbouring worlds may exchange configurations, so that good
// configurations drift toward the cold worlds.
#include "optim/MonteCarloObj.h"

#include "optim/MonteCarloSteps.h"
#include "vector/Chronometer.h"
#include "vector/Random.h"

#include <atomic>
#include <iostream>

namespace Tessera {

namespace {

// The listing of the merged parameters before the run, with their gene
// groups; the groups serve this listing only.
void PrintParametersWithGeneGroups(RefinableObj& list, const ObjRegistry<RefinableObj>& objects,
                                   bool silent)
{
    // Numbering starts at 1, so a 0 in the listing marks a parameter that no object placed in a
    // group.
    CrystVector<unsigned int> groups(int(list.GetParameterCount()));
    groups.Fill(0);
    unsigned int nextGroup = 1;
    for (long i = 0; i < objects.GetCount(); ++i)
        objects.Get(i)->AssignGeneGroups(list, groups, nextGroup);
    for (long i = 0; i < list.GetParameterCount(); ++i) {
        if (!silent) std::cout << "Gene Group:" << groups(i) << " :";
        list.GetPar(i).Print();
    }
}

} // namespace

// Runs cycles of 30 x 10 = 300 trials until the budget, the goal or a stop request ends them, then
// leaves the best configuration in the model. Between trials the model matches the saved set of
// the world whose turn it is, and worldCosts(j) is the cost of that set.
void MonteCarloObj::RunParallelTempering(long& trialsLeft, bool silent, float goalCost, long budget)
{
    if (!silent) std::cout << "Starting Parallel Tempering Optimization" << std::endl;
    const long temperatureSchedule = temperatureScheduleOption_.GetChoice();
    const long amplitudeSchedule = amplitudeScheduleOption_.GetChoice();
    const ScheduleRange temperatureRange{GetTemperatureMin(), GetTemperatureMax()};
    const ScheduleRange amplitudeRange{GetAmplitudeMin(), GetAmplitudeMax()};
    // Local copies: the Smart schedules adapt these values during the run and leave the user's
    // limits untouched.
    CrystVector<float> temperatures =
        TemperingWorldTemperatures(temperatureSchedule, temperatureRange);
    CrystVector<float> amplitudes = TemperingWorldAmplitudes(amplitudeSchedule, amplitudeRange);
    std::cout << temperatures << std::endl << amplitudes << std::endl;

    currentCost_ = bestCost_ = GetOverallCost();
    CrystVector<float> worldCosts(TemperingWorldCount);
    worldCosts.Fill(currentCost_);
    CrystVector<long> worldSets(TemperingWorldCount);
    // The main loop restores these sets before it first saves to them, so it relies on their
    // creation storing the present values; each world therefore starts from the same
    // configuration, with the cost filled in above.
    for (int j = 0; j < TemperingWorldCount; ++j)
        worldSets(j) = refParList_.CreateRefParSet("");
    bestParamSetIndex_ = refParList_.CreateRefParSet("MonteCarloObj:Best parameters");
    lastParamSetIndex_ = refParList_.CreateRefParSet("MonteCarloObj:Last parameters");
    const long exchangeSet = refParList_.CreateRefParSet("Tmp Par Set");
    CrystVector<long> worldAccepted(TemperingWorldCount);
    worldAccepted.Fill(0);

    PrintParametersWithGeneGroups(refParList_, recursiveRefinedObjects_, silent);

    long lastBestTrial = 0;
    long restartCount = 0;
    // A negative value means that no random restart has happened yet and that overallBestSet holds
    // nothing to return to.
    float overallBestCost = -1; // best cost before the latest random restart
    const long overallBestSet = refParList_.CreateRefParSet("");
    // A multiple of 1000 can fall inside a cycle, so it is only noted there and acted on at the
    // cycle's end. Counting from 0, the reports come at trials 1200, 2100 and 3000.
    bool reportDue = false;
    Chronometer chrono;

    // Swaps two saved sets in three copies, source first; the content of the temporary set has no
    // meaning between calls.
    const auto exchangeSets = [this, exchangeSet](long below, long k) {
        CopyRefParSet(k, exchangeSet);
        CopyRefParSet(below, k);
        CopyRefParSet(exchangeSet, below);
    };

    // The budget, the goal and the stop request are tested between cycles only.
    while (trialCount_ < budget) {
        for (int j = 0; j < TemperingWorldCount; ++j) {
            // The model still holds what the previous world or the exchange pass left, so the
            // world's own configuration has to be brought back first.
            refParList_.RestoreRefParSet(worldSets(j));
            currentAmplitude_ = amplitudes(j);
            for (int trial = 0; trial < TemperingTrialsPerWorld; ++trial) {
                // Saved before the move, so that a rejected trial can be undone.
                refParList_.SaveRefParSet(lastParamSetIndex_);
                MoveToNewConfiguration();
                const float cost = GetOverallCost();
                // A lower cost is accepted without drawing a random number. An equal or higher one
                // goes to the Metropolis test, as does a NaN cost, which is rejected there and
                // undone.
                if (worldCosts(j) > cost) {
                    worldCosts(j) = cost;
                    refParList_.SaveRefParSet(worldSets(j));
                    // The best cost is shared by all worlds, so an improvement for this world need
                    // not be a new best.
                    if (cost < bestCost_) {
                        bestCost_ = cost;
                        refParList_.SaveRefParSet(bestParamSetIndex_);
                        if (!silent)
                            std::cout << "->Trial :" << trialCount_ << " World=" << j
                                      << " Temp=" << temperatures(j)
                                      << " Mutation Ampl.: " << currentAmplitude_
                                      << " NEW Best Cost=" << bestCost_ << std::endl;
                        lastBestTrial = trialCount_;
                        if (!silent) PrintCostReport();
                        RefreshDisplay();
                    }
                    ++worldAccepted(j);
                } else if (MetropolisAccepts(cost, worldCosts(j), temperatures(j), NextRandom())) {
                    worldCosts(j) = cost;
                    refParList_.SaveRefParSet(worldSets(j));
                    ++worldAccepted(j);
                } else {
                    refParList_.RestoreRefParSet(lastParamSetIndex_);
                }
                ++trialCount_;
                // Atomic because the window thread may read the counter at the same time; relaxed
                // order is enough, as no other data is published through it.
                std::atomic_ref<long>(trialsLeft).fetch_sub(1, std::memory_order_relaxed);
                if (trialCount_ % 1000 == 0) reportDue = true;
            }
        }

        // Run before the report, so the costs printed there belong to the configurations the
        // worlds hold after the exchange. Temperatures, amplitudes and acceptance counts stay with
        // their world.
        TemperingExchangePass(worldCosts, temperatures, worldSets, exchangeSets, NextRandom);

        if (reportDue) {
            reportDue = false;
            // Each world makes a thirtieth of the trials: x 30, then x 0.001
            // approximates its acceptance rate since the last report.
            for (int j = 0; j < TemperingWorldCount; ++j)
                worldAccepted(j) *= TemperingWorldCount;
            // The scaled counts are read as accepted trials per 1000. A world that accepted 12
            // moves gets 12 x 30 = 360, hence a rate of 0.36 below, whether it made 30 or 40
            // trials since the last report.
            if (!silent) {
                std::cout << "Trial :" << trialCount_ << " Best Cost=" << bestCost_ << " ";
                chrono.Print(std::cout);
                for (int k = 0; k < TemperingWorldCount; ++k)
                    std::cout << "   World :" << k << " Temp.: " << temperatures(k)
                              << " Mutation Ampl.: " << amplitudes(k)
                              << " Current Cost=" << worldCosts(k) << " Accepting "
                              << AcceptedPercent(worldAccepted(k)) << "% moves" << std::endl;
            }
            for (int j = 0; j < TemperingWorldCount; ++j) {
                const double rate = worldAccepted(j) * 0.001;
                if (amplitudeSchedule == ScheduleSmart)
                    amplitudes(j) = TemperingSmartAmplitude(amplitudes(j), rate, amplitudeRange);
            }
            for (int j = 0; j < TemperingWorldCount; ++j) {
                const double rate = worldAccepted(j) * 0.001;
                if (temperatureSchedule == ScheduleSmart)
                    temperatures(j) =
                        TemperingSmartTemperature(temperatures(j), rate, temperatureRange);
            }
            worldAccepted.Fill(0);

            // Checked only at reports, and switched off by a limit of 0 or less.
            if (maxTrialsSinceBest_ > 0 && trialCount_ - lastBestTrial > maxTrialsSinceBest_) {
                // The first two times, the worlds return to the best configuration and get a full
                // new span of trials. The count is never reset, so every later time leads to a
                // random restart.
                if (restartCount < 2) {
                    if (!silent)
                        std::cout << std::endl
                                  << "More than " << maxTrialsSinceBest_ << "trials since best!:"
                                  << " reverting all worlds to best config" << std::endl;
                    for (int j = 0; j < TemperingWorldCount; ++j)
                        CopyRefParSet(bestParamSetIndex_, worldSets(j));
                    lastBestTrial = trialCount_;
                    ++restartCount;
                } else {
                    if (!silent)
                        std::cout << std::endl
                                  << "More than " << maxTrialsSinceBest_ << "trials since best!:"
                                  << " Again!!! Restart from random config" << std::endl;
                    // The best so far is set aside before the restart overwrites it:
                    // unconditionally the first time, later only when it beats the one already
                    // kept.
                    if (overallBestCost < 0
                        || (overallBestCost > 0 && bestCost_ < overallBestCost)) {
                        overallBestCost = bestCost_;
                        CopyRefParSet(bestParamSetIndex_, overallBestSet);
                    }
                    // One random configuration is drawn and given to all worlds. The best cost and
                    // best set are replaced too, so that improvements are again measured from this
                    // new start.
                    RandomizeConfiguration();
                    currentCost_ = bestCost_ = GetOverallCost();
                    worldCosts.Fill(currentCost_);
                    for (int j = 0; j < TemperingWorldCount; ++j)
                        refParList_.SaveRefParSet(worldSets(j));
                    refParList_.SaveRefParSet(bestParamSetIndex_);
                }
            }
            if (peerWindow_ != nullptr) peerWindow_->ShowTrialsLeft();
        }

        // The goal must be beaten, not just reached: a best cost equal to goalCost lets the run
        // continue.
        if (bestCost_ < goalCost || stopRequested_) {
            if (!silent)
                std::cout << std::endl
                          << std::endl
                          << "Refinement Stopped:" << bestCost_ << std::endl;
            break;
        }
    }

    // This report describes the configuration the model was left in by the last cycle; the one
    // further down describes the restored best.
    if (!silent) PrintCostReport();
    // The set kept from before a random restart wins only when its cost is strictly lower than the
    // best found since.
    if (overallBestCost > 0 && overallBestCost < bestCost_)
        refParList_.RestoreRefParSet(overallBestSet);
    else
        refParList_.RestoreRefParSet(bestParamSetIndex_);
    // Recomputed because the last cost evaluated belongs to another configuration than the one
    // just restored.
    currentCost_ = GetOverallCost();
    if (!silent) {
        PrintCostReport();
        std::cout << "Overall cost:" << currentCost_ << "(" << bestCost_ << ")" << std::endl;
        chrono.Print(std::cout);
    }
    RefreshDisplay();
}

} // namespace Tessera
