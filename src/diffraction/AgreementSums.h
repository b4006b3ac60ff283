#pragma once
// The sums behind every R factor of the diffraction data.
//
// The point-by-point sums of a powder pattern run over thousands of points at
// every trial of an optimization, so they are lane sums: each term is formed
// in double and added to one of SumLanes independent double partial sums, the
// term at position i of a run (counted from the run's first point) to lane
// i % SumLanes; the lanes are then combined pairwise in a fixed order. The
// order depends on nothing but the runs, so every build and every
// instruction set gives the same bits. The short sums (over the integration
// intervals, the single-crystal reflections) are accumulated in float, term
// by term in ascending order, each term formed in double.
#include <cmath>
#include <iostream>

namespace Tessera {

// Adds one term, formed in double, to a float accumulator.
inline void Accumulate(float& sum, double term)
{
    sum = static_cast<float>(sum + term);
}

// Adds one residual to the numerator and the observed value to the
// denominator of an R factor; weight 1 gives the unweighted factors.
inline void AddResidual(float& numerator, float& denominator, double calc, double obs, double weight = 1.0)
{
    const double difference = calc - obs;
    Accumulate(numerator, weight * difference * difference);
    Accumulate(denominator, weight * obs * obs);
}

// sqrt(numerator / denominator), or 1 (the worst agreement) with a console
// line naming the operation when the denominator is 0: never NaN, never a
// perfect 0.
inline float RatioRoot(float numerator, float denominator, const char* operation)
{
    if (!(denominator > 0.0f)) {
        std::cout << operation << "(): no observed intensity to compare with, returning 1" << std::endl;
        return 1.0f;
    }
    return std::sqrt(numerator / denominator);
}

// The same for sums in double.
inline float RatioRoot(double numerator, double denominator, const char* operation)
{
    if (!(denominator > 0.0)) return RatioRoot(0.0f, 0.0f, operation);
    return static_cast<float>(std::sqrt(numerator / denominator));
}

constexpr int SumLanes = 16;

// The partial sums of one lane sum, zero at the start.
struct LaneSum {
    double lane[SumLanes] = {};
    // Lanes 0 .. 7 receive lanes 8 .. 15, then 0 .. 3 receive 4 .. 7, and so on.
    double Total() const;
};

// The points of a pattern that a point-by-point sum reads. A null weight
// stands for weights all 1, a null background for none.
struct PointData {
    const float* weight;
    const float* obs;
    const float* background;
};

// Over the points begin .. end - 1, the lane sums of w c c into cc and of
// w (obs - background) c into oc: the normal system of a one-scale fit.
void AddFitSums(const PointData& data, const float* c, long begin, long end, LaneSum& cc, LaneSum& oc);
// The lane sum of w a b, an off-diagonal term of a fit with several scales.
void AddProductSum(const float* weight, const float* a, const float* b, long begin, long end, LaneSum& ab);
// The lane sums of w (calc - obs)^2 into numerator and of w obs^2 into
// denominator; the background of data is not used.
void AddResidualSums(const PointData& data, const float* calc, long begin, long end, LaneSum& numerator,
                     LaneSum& denominator);

} // namespace Tessera
