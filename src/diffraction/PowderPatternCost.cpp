// The comparison of the calculated powder pattern with the observed one: R
// factors point by point and over integration intervals, the least-squares
// fits of the scale factors that precede them, the cost functions built on
// both, the least-squares accessors and the text listing.
//
// The point-by-point sums are lane sums (AgreementSums.h); the sums over the
// integration intervals are accumulated in float, term by term in ascending
// order, each term formed in double.
#include "diffraction/PowderPattern.h"

#include "diffraction/AgreementSums.h"
#include "diffraction/ScaledSums.h"

#include "refinable/TesseraException.h"
#include "vector/Formatters.h"
#include "vector/MatrixAlgebra.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <vector>

namespace Tessera {

namespace {


// A copy of v with n elements, those beyond the end of v set to 0.
CrystVector<float> PaddedTo(const CrystVector<float>& v, int n)
{
    CrystVector<float> padded(n);
    padded.Fill(0.0f);
    for (int i = 0; i < std::min(n, v.GetElementCount()); ++i) padded(i) = v(i);
    return padded;
}

} // namespace

// The index 0 to 3 has the same meaning in the name, the description and the value below, so a new
// cost function has to be added to all of them and to this count.
long PowderPattern::GetCostFunctionCount() const
{
    return 4;
}

const std::string& PowderPattern::GetCostFunctionName(long i) const
{
    static const std::string names[] = {"Best R", "Best Rw", "Best R, integrated",
                                        "Best Rw,integrated"};
    if (i < 0 || i > 3) RaisePlainIntegerError("RefinableObj::GetCostFunctionName(): Not Found !");
    return names[i];
}

const std::string& PowderPattern::GetCostFunctionDescription(long i) const
{
    static const std::string descriptions[] = {
        "unweighted R-factor (best scale)", "weigthed R-factor (best scale)",
        "unweighted R-factor (best scale), integrated",
        "weigthed R-factor (best scale), integrated"};
    if (i < 0 || i > 3) {
        RaisePlainIntegerError("RefinableObj::GetCostFunctionDescription(): Not Found !");
    }
    return descriptions[i];
}

// More than a query: cases 0 to 3 first refit the scale factors, so scales_ and calc_ may change.
// The R factor that follows is then the one at the fitted scales, which lets an optimizer compare
// structures without treating the scale as a free parameter.
float PowderPattern::GetCostFunctionValue(long i)
{
    switch (i) {
    // The fits leave calc up to date: the R factors need no new sum.
    case 0:
        FitScaleFactorForR();
        return PointR(false, "PowderPattern::R");
    case 1:
        FitScaleFactorForRw();
        return PointR(true, "PowderPattern::Rw");
    case 2:
        FitScaleFactorForIntegratedR();
        return IntegratedR();
    case 3:
        FitScaleFactorForIntegratedRw();
        return IntegratedRw();
    default:
        RaisePlainIntegerError("RefinableObj::GetCostFunctionValue(): Not Found !");
    }
}

// There is a single least-squares function, so the accessors below ignore their index.
long PowderPattern::GetLSQFunctionCount() const
{
    return 1;
}

const CrystVector<float>& PowderPattern::GetLSQCalc(long)
{
    return GetCalc();
}

const CrystVector<float>& PowderPattern::GetLSQObs(long) const
{
    return obs_;
}

const CrystVector<float>& PowderPattern::GetLSQWeight(long) const
{
    return weight_;
}

long PowderPattern::ComparedPointCount() const
{
    // Only a grid changed after the observed data leaves obs shorter.
    return std::min<long>(usedPointCount_, obs_.GetElementCount());
}

// Calls visit with half-open runs [begin, end) of compared points that lie outside the excluded
// regions. Region edges are rounded outwards: with a grid starting at 10 in steps of 0.1 and 100
// compared points, a region from 12.05 to 13.02 gives first = floor(20.5) = 20 and end =
// ceil(30.2) = 31, so the runs are 0 to 20 and 31 to 100, with points 20 to 30 left out.
template <class Visit>
void PowderPattern::ForEachFittedRun(Visit visit) const
{
    const long count = ComparedPointCount();
    long next = 0;
    // The regions are sorted by their start, so their first points ascend.
    for (int r = 0; r < excludedMin_.GetElementCount(); ++r) {
        // Clamping turns a region wholly outside the grid into an empty one at 0 or at count,
        // which removes no point.
        const long first = std::clamp(
            TruncateToLong(std::floor((excludedMin_(r) - twoThetaMin_) / twoThetaStep_)), 0L,
            count);
        const long end = std::clamp(
            TruncateToLong(std::ceil((excludedMax_(r) - twoThetaMin_) / twoThetaStep_)), 0L,
            count);
        if (first > next) visit(static_cast<int>(next), static_cast<int>(first));
        // The maximum matters when regions overlap: after one covering points 20 to 59, a nested
        // one ending at 40 must not move next back and readmit points 40 to 59.
        next = std::max(next, end);
    }
    if (count > next) visit(static_cast<int>(next), static_cast<int>(count));
}

// Gathers what the residual sums and the fit sums share, so that both see the same data. A null
// weight pointer selects the unweighted form, and a background of one element or none is passed as
// null. The pointers are borrowed from the vectors and hold only until those are resized.
PointData PowderPattern::FittedPointData(bool weighted) const
{
    return {weighted ? weight_.GetDataPointer() : nullptr, obs_.GetDataPointer(),
            backgroundCalc_.GetElementCount() > 1 ? backgroundCalc_.GetDataPointer() : nullptr};
}

// Uses calc_ and usedPointCount_ as they stand; callers must have brought both up to date. The two
// sums run on across all the fitted runs, so an excluded region splits the loop but not the R
// factor.
float PowderPattern::PointR(bool weighted, const char* operation) const
{
    const PointData data = FittedPointData(weighted);
    LaneSum numerator, denominator;
    ForEachFittedRun([&](int begin, int end) {
        AddResidualSums(data, calc_.GetDataPointer(), begin, end, numerator, denominator);
    });
    return RatioRoot(numerator.Total(), denominator.Total(), operation);
}

float PowderPattern::R()
{
    CalcPowderPattern();
    UpdateUsedPointCount();
    return PointR(false, "PowderPattern::R");
}

float PowderPattern::Rw()
{
    CalcPowderPattern();
    UpdateUsedPointCount();
    return PointR(true, "PowderPattern::Rw");
}

// Compares one calculated sum per interval with the observed sum stored by
// PrepareIntegrationIntervals. The calculated sums are formed anew on each call because they
// change with every scale factor.
float PowderPattern::IntegratedR()
{
    CalcPowderPattern();
    PrepareIntegrationIntervals();
    float numerator = 0.0f;
    float denominator = 0.0f;
    for (int s = 0; s < intervalFirst_.GetElementCount(); ++s) {
        // The last point belongs to the interval, hence the inclusive bound.
        float calcSum = 0.0f;
        for (long p = intervalFirst_(s); p <= intervalLast_(s); ++p) Accumulate(calcSum, calc_(p));
        AddResidual(numerator, denominator, calcSum, integratedObs_(s));
    }
    return RatioRoot(numerator, denominator, "PowderPattern::IntegratedR");
}

float PowderPattern::IntegratedRw()
{
    CalcPowderPattern();
    PrepareIntegrationIntervals();
    float numerator = 0.0f;
    float denominator = 0.0f;
    for (int s = 0; s < intervalFirst_.GetElementCount(); ++s) {
        float calcSum = 0.0f;
        for (long p = intervalFirst_(s); p <= intervalLast_(s); ++p) Accumulate(calcSum, calc_(p));
        AddResidual(numerator, denominator, calcSum, integratedObs_(s), integratedWeight_(s));
    }
    return RatioRoot(numerator, denominator, "PowderPattern::IntegratedRw");
}

// Numbers the unknowns of the scale fit: row a of the system belongs to component
// scalableIndex_(a). For a background followed by two phases the index holds 1 and 2. It also
// sizes the matrix and vectors, so it has to run before either Build function.
void PowderPattern::FindScalableComponents()
{
    int n = 0;
    for (long j = 0; j < components_.GetCount(); ++j) n += components_.Get(j)->IsScalable();
    scalableIndex_.Resize(n);
    n = 0;
    for (long j = 0; j < components_.GetCount(); ++j) {
        if (components_.Get(j)->IsScalable()) scalableIndex_(n++) = static_cast<int>(j);
    }
    fitMatrix_.Resize(n, n);
    fitVector_.Resize(n, 1);
    fitSolution_.Resize(n, 1);
}

// Sets up the normal equations of the linear least-squares fit, one unknown scale per scalable
// component, from the fitted points. It reads the components' last calculated patterns without
// refreshing them, so CalcPowderPattern must have run before.
void PowderPattern::BuildPointFit(bool weighted)
{
    const int n = scalableIndex_.GetElementCount();
    const PointData data = FittedPointData(weighted);
    for (int a = 0; a < n; ++a) {
        const float* ca = components_.Get(scalableIndex_(a))->GetLastCalcPattern().GetDataPointer();
        LaneSum cc, oc;
        ForEachFittedRun([&](int begin, int end) { AddFitSums(data, ca, begin, end, cc, oc); });
        fitMatrix_(a, a) = static_cast<float>(cc.Total());
        fitVector_(a, 0) = static_cast<float>(oc.Total());
        // The matrix is symmetric: the part above the diagonal is summed and then mirrored.
        for (int b = a + 1; b < n; ++b) {
            const float* cb = components_.Get(scalableIndex_(b))->GetLastCalcPattern().GetDataPointer();
            LaneSum ab;
            ForEachFittedRun([&](int begin, int end) { AddProductSum(data.weight, ca, cb, begin, end, ab); });
            fitMatrix_(a, b) = static_cast<float>(ab.Total());
            fitMatrix_(b, a) = fitMatrix_(a, b);
        }
    }
}

// The same normal equations as in BuildPointFit, with interval sums in place of points. For one
// component with interval sums 2 and 3, observed sums 14 and 16, background sums 10 and 10 and no
// weights, the matrix is 4 + 9 = 13 and the vector 4*2 + 6*3 = 26, which gives a scale of 2.
void PowderPattern::BuildIntervalFit(bool weighted)
{
    const int n = scalableIndex_.GetElementCount();
    const int intervalCount = intervalFirst_.GetElementCount();
    const bool subtractBackground = backgroundCalc_.GetElementCount() > 1;
    // Interval sums of each scalable component and of the background.
    CrystMatrix<float> sums(n, intervalCount);
    CrystVector<float> background(intervalCount);
    background.Fill(0.0f);
    for (int s = 0; s < intervalCount; ++s) {
        for (int a = 0; a < n; ++a) {
            const CrystVector<float>& ca = components_.Get(scalableIndex_(a))->GetCalcPattern();
            float sum = 0.0f;
            for (long p = intervalFirst_(s); p <= intervalLast_(s); ++p) Accumulate(sum, ca(p));
            sums(a, s) = sum;
        }
        // Without a background its sums stay at the 0 filled in above.
        if (!subtractBackground) continue;
        for (long p = intervalFirst_(s); p <= intervalLast_(s); ++p) {
            Accumulate(background(s), backgroundCalc_(p));
        }
    }
    const auto w = [&](int s) { return weighted ? double(integratedWeight_(s)) : 1.0; };
    for (int a = 0; a < n; ++a) {
        for (int b = a; b < n; ++b) {
            float sum = 0.0f;
            for (int s = 0; s < intervalCount; ++s) Accumulate(sum, w(s) * sums(a, s) * sums(b, s));
            fitMatrix_(a, b) = sum;
            fitMatrix_(b, a) = sum;
        }
        float sum = 0.0f;
        for (int s = 0; s < intervalCount; ++s) {
            // The background enters the pattern unscaled, so it is taken off the observed sum
            // before the scales are fitted to the rest.
            Accumulate(sum, w(s) * (double(integratedObs_(s)) - background(s)) * sums(a, s));
        }
        fitVector_(a, 0) = sum;
    }
}

// Solves the system left by a Build function and moves the scales and calc_ together. Instead of
// summing the pattern again it adds each component times the change of its scale: going from 2 to
// 2.5 adds 0.5 times the component, so a point where the component is 40 rises by 20.
void PowderPattern::ApplyScaleFit()
{
    const int n = scalableIndex_.GetElementCount();
    if (n == 0) return;
    if (n == 1) {
        // Nothing calculated over the compared points: no scale to fit.
        if (!(fitMatrix_(0, 0) > 0.0f)) return;
        fitSolution_(0, 0) = fitVector_(0, 0) / fitMatrix_(0, 0);
    } else {
        // A singular system keeps the scales; the inversion's plain integer
        // failure must not escape from an optimization's worker thread.
        try {
            fitSolution_ = MatrixProduct(MatrixInverse(fitMatrix_), fitVector_);
        } catch (int) {
            return;
        } catch (long) {
            return;
        }
    }
    // All solutions are checked before the first is applied, so that a NaN or an infinity leaves
    // every scale and calc_ as they were.
    for (int a = 0; a < n; ++a) {
        if (!std::isfinite(fitSolution_(a, 0))) return;
    }
    const int used = static_cast<int>(usedPointCount_);
    for (int a = 0; a < n; ++a) {
        const int j = scalableIndex_(a);
        // The change is needed before scales_ is overwritten below; taken afterwards it would be
        // 0.
        const float change = static_cast<float>(double(fitSolution_(a, 0)) - scales_[j]);
        AddScaledFloat(calc_.GetDataPointer(), components_.Get(j)->GetLastCalcPattern().GetDataPointer(), change,
                       used);
        scales_[j] = fitSolution_(a, 0);
    }
    // In this order, so that CalcPowderPattern keeps the updated calc.
    scaleClock_.Tick();
    calcClock_.Tick();
}

// The order is the same in all four fits: the components' patterns first, then the range of points
// or intervals, then the unknowns, the system and its solution. Each step reads what the earlier
// ones left in the members.
void PowderPattern::FitScaleFactorForR()
{
    CalcPowderPattern();
    UpdateUsedPointCount();
    FindScalableComponents();
    BuildPointFit(false);
    ApplyScaleFit();
}

void PowderPattern::FitScaleFactorForRw()
{
    CalcPowderPattern();
    UpdateUsedPointCount();
    FindScalableComponents();
    BuildPointFit(true);
    ApplyScaleFit();
}

// No separate UpdateUsedPointCount is needed here, as PrepareIntegrationIntervals calls it;
// ApplyScaleFit relies on that count.
void PowderPattern::FitScaleFactorForIntegratedR()
{
    CalcPowderPattern();
    PrepareIntegrationIntervals();
    FindScalableComponents();
    BuildIntervalFit(false);
    ApplyScaleFit();
}

void PowderPattern::FitScaleFactorForIntegratedRw()
{
    CalcPowderPattern();
    PrepareIntegrationIntervals();
    FindScalableComponents();
    BuildIntervalFit(true);
    ApplyScaleFit();
}

// Merges the components' reflection intervals into one list of disjoint intervals and stores the
// observed sum and weight of each. The work is repeated only when a component's limits or the
// number of used points are newer than integrationClock_.
void PowderPattern::PrepareIntegrationIntervals()
{
    // 1. Staleness.
    bool rebuild = false;
    const CrystVector<long>* first = nullptr;
    const CrystVector<long>* last = nullptr;
    for (long j = 0; j < components_.GetCount() && !rebuild; ++j) {
        PowderPatternComponent& component = *components_.Get(j);
        // Called here for its effect: the component brings its limits up to date and ticks their
        // clock, which the next line reads. The pointers are fetched again when gathering.
        component.GetIntegrationLimits(first, last);
        rebuild = integrationClock_ < component.GetIntegrationLimitsClock();
    }
    UpdateUsedPointCount();
    if (integrationClock_ < usedPointCountClock_) rebuild = true;
    if (!rebuild) return;

    // 2. Gathering, in registry order.
    std::vector<long> gatheredFirst, gatheredLast;
    for (long j = 0; j < components_.GetCount(); ++j) {
        components_.Get(j)->GetIntegrationLimits(first, last);
        // Components without integration intervals, such as a background, return nulls.
        if (first == nullptr || last == nullptr) continue;
        for (int i = 0; i < first->GetElementCount(); ++i) {
            gatheredFirst.push_back((*first)(i));
            gatheredLast.push_back((*last)(i));
        }
    }
    const int m = static_cast<int>(gatheredFirst.size());

    // 3. Sorting by the first point.
    CrystVector<long> unsortedFirst(m);
    for (int i = 0; i < m; ++i) unsortedFirst(i) = gatheredFirst[i];
    // The overlap step compares each interval with its successors only, which requires ascending
    // first points.
    const CrystVector<long> order = SortedIndex(unsortedFirst);
    std::vector<long> lo(m), hi(m);
    for (int i = 0; i < m; ++i) {
        lo[i] = gatheredFirst[order(i)];
        hi[i] = gatheredLast[order(i)];
    }

    // 4. Clipping to the compared points.
    const long used = ComparedPointCount();
    std::vector<bool> keep(m, true);
    for (int i = 0; i < m; ++i) {
        // Starts below the grid move to point 0, and ends beyond the data move to the last
        // compared point. Intervals wholly outside are dropped, so that the sums over obs_ below
        // stay within it.
        if (lo[i] < 0) lo[i] = 0;
        if (lo[i] >= used) keep[i] = false;
        if (hi[i] < 0) keep[i] = false;
        if (hi[i] >= used) hi[i] = used - 1;
    }

    // 5. Overlaps are split half-way; a dropped pair still trims the next.
    for (int j = 0; j + 1 < m; ++j) {
        if (!keep[j]) continue;
        // For intervals 10 to 20 and 16 to 30 the first now ends at (20 + 16) / 2 = 18 and the
        // second starts at 19. The inner loop moves every later start that is still at or below
        // 18; an interval 17 to 18 would become empty and be dropped.
        if (hi[j] >= lo[j + 1]) {
            hi[j] = (hi[j] + lo[j + 1]) / 2;
            for (int k = j + 1; k < m && lo[k] <= hi[j]; ++k) {
                lo[k] = hi[j] + 1;
                if (hi[k] < lo[k]) keep[k] = false;
            }
        }
        if (lo[j] > hi[j]) keep[j] = false;
    }

    // 6. Excluded regions trim or drop the intervals they cover.
    if (m > 0) {
        int i = 0;
        bool passedLastPair = false;
        for (int r = 0; r < excludedMin_.GetElementCount() && !passedLastPair; ++r) {
            const long regionLo = GetPointIndexOf2Theta(excludedMin_(r));
            const long regionHi = GetPointIndexOf2Theta(excludedMax_(r));
            // Walking through the previous region may have moved i past intervals that this region
            // also touches, so the search steps back first.
            if (r > 0) {
                while (i > 0 && hi[i] >= regionLo) --i;
            }
            while (hi[i] < regionLo) {
                if (++i == m) {
                    passedLastPair = true;
                    break;
                }
            }
            if (passedLastPair) break;
            while (lo[i] < regionHi) {
                // For a region from point 50 to 80, an interval 60 to 70 is dropped, 40 to 60 ends
                // at 50 and 70 to 90 starts at 80.
                if (lo[i] > regionLo && hi[i] < regionHi) {
                    keep[i] = false;
                } else if (lo[i] < regionLo && hi[i] < regionHi) {
                    hi[i] = regionLo;
                } else if (lo[i] > regionLo && hi[i] > regionHi) {
                    lo[i] = regionHi;
                }
                if (i == m - 1) break;
                ++i;
            }
        }
    }

    // 7. Compaction.
    const int kept = static_cast<int>(std::count(keep.begin(), keep.end(), true));
    intervalFirst_.Resize(kept);
    intervalLast_.Resize(kept);
    for (int i = 0, s = 0; i < m; ++i) {
        if (!keep[i]) continue;
        intervalFirst_(s) = lo[i];
        intervalLast_(s) = hi[i];
        ++s;
    }

    // 8. Observed sums and weights 1 / sum of sigma^2. An interval whose
    // sigmas are all 0 gets weight 0 rather than an infinite one.
    integratedObs_.Resize(kept);
    integratedWeight_.Resize(kept);
    // With sigmas 3 and 4 the variance is 9 + 16 = 25 and the weight 0.04.
    for (int s = 0; s < kept; ++s) {
        float observed = 0.0f;
        float variance = 0.0f;
        for (long p = intervalFirst_(s); p <= intervalLast_(s); ++p) {
            Accumulate(observed, obs_(p));
            Accumulate(variance, double(sigma_(p)) * sigma_(p));
        }
        integratedObs_(s) = observed;
        integratedWeight_(s) = variance > 0.0f ? 1.0f / variance : 0.0f;
    }

    // 9.
    integrationClock_.Tick();
}

// Lists one row per grid point, with angles in degrees. Vectors shorter than the grid are padded
// with zeros, since the columns are printed side by side.
void PowderPattern::WritePatternTable(std::ostream& out)
{
    const int n = static_cast<int>(pointCount_);
    // A calc_ that already covers the grid is printed as last computed.
    if (calc_.GetElementCount() < n) CalcPowderPattern();
    CrystVector<float> twoTheta(n);
    for (int i = 0; i < n; ++i) {
        // Each angle is formed from its index rather than by repeated addition, so rounding errors
        // do not build up along the grid.
        const float angle = static_cast<float>(double(twoThetaMin_) + double(i) * twoThetaStep_);
        twoTheta(i) = angle * 57.29578f;
    }
    out << "PowderPattern : " << GetName() << std::endl;
    out << "      2Theta      Obs          Sigma        Calc        Weight" << std::endl;
    out << FormatVertVector<float>(twoTheta, PaddedTo(obs_, n), PaddedTo(sigma_, n),
                                   PaddedTo(calc_, n), PaddedTo(weight_, n), 12, 4);
}

} // namespace Tessera
