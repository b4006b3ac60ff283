#pragma once
// The arithmetic of a Monte-Carlo run, apart from the objects it moves, so
// that every rule can be checked on its own: the acceptance tests, the
// schedules of simulated annealing, the world tables and adaptations of
// parallel tempering, and the percentage of the progress lines.
#include "vector/CrystVector.h"

#include <utility>

namespace Tessera {

// Choices of the options "Temperature Schedule" and "Displacement Amplitude
// Schedule"; any other value behaves as Constant.
enum ScheduleChoice : long {
    ScheduleConstant = 0,
    ScheduleBoltzmann = 1,
    ScheduleCauchy = 2,
    ScheduleExponential = 3,
    ScheduleSmart = 4,
};

// The user's lower and upper limit of a temperature or an amplitude.
struct ScheduleRange {
    float min;
    float max;
};

constexpr int TemperingWorldCount = 30;
constexpr int TemperingTrialsPerWorld = 10;

// Metropolis test of a trial of cost `cost` against the current cost, with r a
// draw of NextRandom(): u = (r + 1) / 32767, accepted when
// ln(u) < -(cost - currentCost) / T. A temperature that is not positive (0 or
// NaN) rejects; a NaN cost is never accepted.
bool MetropolisAccepts(float cost, float currentCost, float temperature, int r);

// Exchange test of tempering worlds k-1 and k, at the temperature of world k
// only: (costK - costBelow) / T_k > ln(u). When T_k is not positive, the
// worlds exchange exactly when costK > costBelow.
bool ExchangeAccepts(float costK, float costBelow, float temperatureK, int r);

// Simulated annealing, evaluated at trials 1, 101, 201, ... of a run of
// `budget` trials. Smart adapts the current value to the fraction of the
// `recentAccepted` trials among the last 100 (temperature x 2/3 above 0.3,
// x 1.5 below 0.1; amplitude x 2 above 0.3, x 0.5 below 0.1), then limits it,
// to the maximum first and then to the minimum.
float AnnealingTemperature(long choice, float temperature, ScheduleRange range, long trial,
                           long budget, long recentAccepted);
float AnnealingAmplitude(long choice, float amplitude, ScheduleRange range, long trial, long budget,
                         long recentAccepted);

// Starting temperatures and amplitudes of the 30 tempering worlds, hottest
// and largest first.
CrystVector<float> TemperingWorldTemperatures(long choice, ScheduleRange range);
CrystVector<float> TemperingWorldAmplitudes(long choice, ScheduleRange range);

// Smart adaptation of one world at each report; rate is the world's
// acceptance rate since the last report.
float TemperingSmartTemperature(float temperature, double rate, ScheduleRange range);
float TemperingSmartAmplitude(float amplitude, double rate, ScheduleRange range);

// Percentage shown in the progress lines: accepted trials of the last 1000,
// truncated (290 gives 28).
long AcceptedPercent(long accepted);

// One exchange pass over the worlds, k = 1 upwards, one draw each: when
// ExchangeAccepts, exchangeSets(set of world k-1, set of world k) swaps the
// contents of the two saved sets, and the two costs are swapped. The set
// indices stay with their worlds. A configuration can climb several worlds in
// one pass.
template <class ExchangeSets, class Draw>
void TemperingExchangePass(CrystVector<float>& costs, const CrystVector<float>& temperatures,
                           const CrystVector<long>& sets, ExchangeSets&& exchangeSets, Draw&& draw)
{
    for (int k = 1; k < costs.GetElementCount(); ++k) {
        if (ExchangeAccepts(costs(k), costs(k - 1), temperatures(k), draw())) {
            exchangeSets(sets(k - 1), sets(k));
            std::swap(costs(k - 1), costs(k));
        }
    }
}

} // namespace Tessera
