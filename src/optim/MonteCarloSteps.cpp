#include "optim/MonteCarloSteps.h"

#include "vector/Random.h"

#include <algorithm>
#include <cmath>

namespace Tessera {

namespace {

double LogOfDraw(int r) { return std::log((r + 1) / double(RandomMax)); }

float LimitToRange(float value, ScheduleRange range)
{
    if (value > range.max) value = range.max;
    if (value < range.min) value = range.min;
    return value;
}

float TwoThirdsOf(float value) { return float(static_cast<long double>(value) * 2.0L / 3.0L); }

// range.max x (range.min / range.max) to the power `fraction`, in double.
float Exponential(ScheduleRange range, double fraction)
{
    return float(double(range.max) * std::pow(double(range.min) / double(range.max), fraction));
}

// The schedules that do not depend on the current value.
float AnnealingScheduledValue(long choice, ScheduleRange range, long trial, long budget)
{
    switch (choice) {
    case ScheduleBoltzmann:
        return float(double(range.min) * std::log(double(budget)) / std::log(double(trial) + 1));
    case ScheduleCauchy:
        return float(double(range.min) * double(budget) / double(trial));
    case ScheduleExponential:
        return Exponential(range, double(trial) / double(budget));
    default:
        return range.min;
    }
}

double RecentRate(long recentAccepted) { return recentAccepted * 0.01; }

// j x (1/29): world 0 gives exactly 0 and world 29 exactly 1.
double WorldFraction(int j) { return j * (1.0 / (TemperingWorldCount - 1)); }

} // namespace

bool MetropolisAccepts(float cost, float currentCost, float temperature, int r)
{
    if (!(temperature > 0)) return false;
    return LogOfDraw(r) < -(cost - currentCost) / temperature;
}

bool ExchangeAccepts(float costK, float costBelow, float temperatureK, int r)
{
    if (!(temperatureK > 0)) return costK > costBelow;
    return (costK - costBelow) / temperatureK > LogOfDraw(r);
}

float AnnealingTemperature(long choice, float temperature, ScheduleRange range, long trial,
                           long budget, long recentAccepted)
{
    if (choice != ScheduleSmart) return AnnealingScheduledValue(choice, range, trial, budget);
    const double rate = RecentRate(recentAccepted);
    if (rate > 0.3) temperature = TwoThirdsOf(temperature);
    if (rate < 0.1) temperature *= 1.5f;
    return LimitToRange(temperature, range);
}

float AnnealingAmplitude(long choice, float amplitude, ScheduleRange range, long trial, long budget,
                         long recentAccepted)
{
    if (choice != ScheduleSmart) return AnnealingScheduledValue(choice, range, trial, budget);
    const double rate = RecentRate(recentAccepted);
    if (rate > 0.3) amplitude *= 2;
    if (rate < 0.1) amplitude *= 0.5f;
    return LimitToRange(amplitude, range);
}

CrystVector<float> TemperingWorldTemperatures(long choice, ScheduleRange range)
{
    CrystVector<float> t(TemperingWorldCount);
    for (int j = 0; j < TemperingWorldCount; ++j) {
        switch (choice) {
        case ScheduleBoltzmann:
            t(j) = float(double(range.min) * std::log(double(TemperingWorldCount))
                         / std::log(double(j) + 1));
            break;
        case ScheduleCauchy:
            t(j) = float(double(range.min) * TemperingWorldCount / (j + 1));
            break;
        case ScheduleExponential:
            t(j) = Exponential(range, WorldFraction(j));
            break;
        default:
            t(j) = float(std::sqrt(double(range.min) * double(range.max)));
        }
    }
    // ln(1) = 0 makes world 0 infinite: it becomes the hotter of world 1 and the maximum.
    if (choice == ScheduleBoltzmann) t(0) = std::max(t(1), range.max);
    return t;
}

CrystVector<float> TemperingWorldAmplitudes(long choice, ScheduleRange range)
{
    constexpr int lastWorld = TemperingWorldCount - 1;
    CrystVector<float> a(TemperingWorldCount);
    for (int j = 0; j < TemperingWorldCount; ++j) {
        switch (choice) {
        case ScheduleBoltzmann:
            a(j) = float(double(range.min) * std::log(double(lastWorld)) / std::log(double(j) + 1));
            break;
        case ScheduleCauchy:
            a(j) = float(double(range.min) * lastWorld / j);
            break;
        case ScheduleExponential:
            a(j) = Exponential(range, WorldFraction(j));
            break;
        default:
            a(j) = float(std::sqrt(double(range.min) * double(range.max)));
        }
    }
    // Both formulas divide by zero at world 0: it becomes the larger of world 1 and the maximum.
    if (choice == ScheduleBoltzmann || choice == ScheduleCauchy) a(0) = std::max(a(1), range.max);
    return a;
}

float TemperingSmartTemperature(float temperature, double rate, ScheduleRange range)
{
    // Cumulative: a rate of 0.97 divides by 6, a rate of 0.005 multiplies by 6.
    if (rate > 0.3) temperature = TwoThirdsOf(temperature);
    if (rate > 0.8) temperature *= 0.5f;
    if (rate > 0.95) temperature *= 0.5f;
    if (rate < 0.1) temperature *= 1.5f;
    if (rate < 0.04) temperature *= 2;
    if (rate < 0.01) temperature *= 2;
    return LimitToRange(temperature, range);
}

float TemperingSmartAmplitude(float amplitude, double rate, ScheduleRange range)
{
    if (rate > 0.3) amplitude *= 2;
    if (rate < 0.1) amplitude *= 0.5f;
    return LimitToRange(amplitude, range);
}

long AcceptedPercent(long accepted)
{
    // In double and truncated from double: 290 x 0.001 x 100 is 28.999...,
    // which a float would round up to 29. A count of trials keeps the value
    // finite and far inside the range of long.
    return static_cast<long>(accepted * 0.001 * 100);
}

} // namespace Tessera
