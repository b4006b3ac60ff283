#pragma once
// The sums behind every R factor of the diffraction data: accumulated in float,
// term by term in ascending order, each term formed in double.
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

} // namespace Tessera
