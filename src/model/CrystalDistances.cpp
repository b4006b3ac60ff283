// The distance side of the crystal: staleness of the joined component list,
// the distance table, the dynamical occupancy correction, the anti-bump /
// pro-merge cost and the crystal's optimizer hooks.
#include "model/Crystal.h"

#include "model/Scatterer.h"
#include "model/ScatteringPower.h"
#include "refinable/RefParType.h"
#include "refinable/TesseraException.h"
#include "vector/CubicSpline.h"
#include "vector/Random.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <iostream>
#include <string>
#include <vector>

namespace Tessera {
namespace {

// Side of both square anti-bump tables and the row stride in BumpMergeCost. The error text in
// SetAntiBumpDistance spells out the range 0-199 and has to change with it.
constexpr int AntiBumpIndexCount = 200;
// Anti-bump distances with a smaller square (about 0.316 Angstrom) are ignored.
constexpr float SmallestAntiBumpDistanceSq = 0.1f;

bool InAntiBumpTable(int index) { return index >= 0 && index < AntiBumpIndexCount; }

// Pairs each x with the y at the same position, so both lists need the same length.
CubicSpline MakeSpline(std::initializer_list<float> xs, std::initializer_list<float> ys)
{
    CrystVector<float> x(static_cast<int>(xs.size())), y(static_cast<int>(ys.size()));
    int i = 0;
    for (float v : xs) x(i++) = v;
    i = 0;
    for (float v : ys) y(i++) = v;
    return CubicSpline(x, y, 0, 0);
}

// The two penalty curves over sqrt(squared distance / squared anti-bump
// distance), shared by every crystal and built on first use.
struct CostSplines {
    // 0 at full overlap, 0.5 at half the distance, 0 at the distance.
    CubicSpline merge = MakeSpline({0, 0.5f, 1}, {0, 0.5f, 0});
    // 1 up to half the distance, 0 at the distance.
    CubicSpline bump = MakeSpline({0.5f, 1}, {1, 0});
};

// The language initialises a local static once, even when several threads make the first call
// together.
const CostSplines& Splines()
{
    static const CostSplines splines;
    return splines;
}

// Per-thread scratch arrays of the correction and the cost, so that neither
// allocates once they have grown to the crystal's size.
struct ComponentScratch {
    // BumpMergeCost overwrites an entry with -1 to mark a component it must skip.
    std::vector<int> index;
    // Holds 0 or 1, so that BumpMergeCost can add the flags up to count the components with a
    // power.
    std::vector<char> hasPower;
    // Overlap weights in CalcDynPopCorr, penalties in BumpMergeCost.
    std::vector<float> sum;
    std::vector<int> count;

    // The dynamical-correction index and power flag of every component;
    // the sums and counts start at 0.
    void Load(const ScatteringComponentList& list)
    {
        const int n = list.GetComponentCount();
        index.resize(n);
        hasPower.resize(n);
        sum.assign(n, 0.0f);
        count.assign(n, 0);
        for (int i = 0; i < n; ++i) {
            const ScatteringPower* power = list(i).power;
            hasPower[i] = power != nullptr;
            // 0 is also a valid index, so a missing power cannot be told from the index alone;
            // readers test hasPower as well.
            index[i] = power != nullptr ? power->GetDynPopCorrIndex() : 0;
        }
    }
};

ComponentScratch& Scratch()
{
    // Callers on one thread share this object, so a nested Load would overwrite the outer caller's
    // data. That is why the correction and the cost both call BuildDistanceTable, which can itself
    // run the correction, before they load.
    thread_local ComponentScratch scratch;
    return scratch;
}

} // namespace

// Compares times, not values: whatever ticked after the last rebuild makes the list stale, even if
// a value was set back to what it was. The cell counts because the corrections stored in the list
// depend on distances. The scan over the scatterers comes last, after the cheaper tests.
bool Crystal::IsComponentListStale() const
{
    if (scattererListClock > componentListClock || dynamicalCorrectionOption.GetClock() > componentListClock
        || latticeClock > componentListClock)
        return true;
    for (long i = 0; i < scattererRegistry.GetCount(); ++i)
        if (scattererRegistry.Get(i)->GetScattererClock() > componentListClock) return true;
    return false;
}

void Crystal::BuildDistanceTable(float margin) const
{
    // This call can re-enter the function through CalcDynPopCorr. The nested call finds the list
    // already ticked and goes no deeper, and the outer call then returns early if the table just
    // built is wide enough. Both refreshes must precede the clock comparison below, which would
    // otherwise judge the table against old times.
    GetComponentList();
    UpdateMatrices();
    // With a margin of 1 and a largest anti-bump distance of 2.5, the correction already builds a
    // table 2.5 wide, which the cost can then reuse.
    const float width = std::max({margin, 1.0f, largestAntiBumpDistance});
    const bool current = distanceTableClock > componentListClock && distanceTableClock > matrixClock;
    // A wider table also serves a narrower request, since the correction and the cost apply their
    // own cutoffs: a table built at 4 satisfies a request for 1.
    if (current && distanceTableMargin >= width) return;

    // a*, b*, c*: the norms of the rows of the fractionalisation matrix.
    float reciprocalLengths[3];
    // Such a length times a distance in Angstrom gives the largest change of that fractional
    // coordinate. In a right-angled cell with a 10 Angstrom edge it is 0.1, so 1 Angstrom spans at
    // most 0.1 of the edge.
    for (int i = 0; i < 3; ++i) {
        const float x = fractionalisationMatrix(i, 0), y = fractionalisationMatrix(i, 1),
                    z = fractionalisationMatrix(i, 2);
        reciprocalLengths[i] = std::sqrt(x * x + y * y + z * z);
    }
    const int n = componentList.GetComponentCount();
    distanceImages.Begin(spaceGroup, width, reciprocalLengths, n);
    for (int r = 0; r < n; ++r) {
        const ScatteringComponent& component = componentList(r);
        distanceImages.Add(r, component.x, component.y, component.z);
    }
    const int m = distanceImages.GetImageCount();
    distanceTableComponent.Resize(m);
    for (int j = 0; j < m; ++j) distanceTableComponent(j) = distanceImages.GetImageComponent(j);
    // One row per image and one column per component; distanceTableComponent tells which component
    // a row is an image of. The row count is known only after every component has been added.
    squaredDistanceTable.Resize(m, n);
    distanceImages.FillSquaredDistances(orthonormalisationMatrix, squaredDistanceTable);
    distanceTableMargin = width;
    // Being newer than correctionClock, this time also makes the next CalcDynPopCorr recompute.
    distanceTableClock.Tick();
}

void Crystal::CalcDynPopCorr(float overlap, float merge) const
{
    BuildDistanceTable(overlap);
    // Only times are compared, so a call with a different overlap or merge takes effect on an
    // unchanged table only after ResetDynPopCorr.
    if (correctionClock > distanceTableClock) return;

    ComponentScratch& scratch = Scratch();
    scratch.Load(componentList);
    const int n = componentList.GetComponentCount();
    const int m = squaredDistanceTable.GetRowCount();
    const float overlapSq = overlap * overlap;
    const float* row = squaredDistanceTable.GetDataPointer();
    // Row by row through the table; each component's sum still runs over
    // the rows in order.
    for (int j = 0; j < m; ++j, row += n) {
        const ScatteringPower* power = componentList(distanceTableComponent(j)).power;
        if (power == nullptr) continue;
        const int t = power->GetDynPopCorrIndex();
        for (int i = 0; i < n; ++i) {
            // Comparing squares leaves the square root to the close pairs. The negated test also
            // rejects a distance that is not a number.
            if (scratch.index[i] != t || !scratch.hasPower[i] || !(row[i] < overlapSq)) continue;
            const float e = std::max(std::sqrt(row[i]) - merge, 0.0f);
            // With overlap 1 and merge 0.1, a distance of 0.05 gives e = 0 and weight 1, while
            // 0.55 gives e = 0.45 and weight 0.45 / 0.9 = 0.5. The two limits must differ, or this
            // divides by zero.
            scratch.sum[i] += std::fabs((overlap - e - merge) / (overlap - merge));
            ++scratch.count[i];
        }
    }
    for (int i = 0; i < n; ++i) {
        float correction = 1;
        if (scratch.hasPower[i]) {
            // A single image at distance 0 gives 1 / 1 = 1, and two coinciding images give 1 / 2,
            // so together they count as one atom. Without an image in range the sum is 0, so the
            // correction stays 1 instead of dividing by it.
            if (scratch.count[i] > 0)
                correction = 1 / scratch.sum[i];
            else
                std::cout << "Crystal::CalcDynPopCorr():no neighbors !" << i << ":" << overlap << std::endl;
        }
        componentList(i).dynamicalCorrection = correction;
    }
    correctionClock.Tick();
}

void Crystal::ResetDynPopCorr() const
{
    correctionClock.Reset();
    for (int i = 0; i < componentList.GetComponentCount(); ++i) componentList(i).dynamicalCorrection = 1.0f;
}

void Crystal::SetUseDynPopCorr(long choice)
{
    dynamicalCorrectionOption.SetChoice(choice);
    correctionClock.Reset();
}

void Crystal::SetAntiBumpDistance(const ScatteringPower& power1, const ScatteringPower& power2,
                                  float distance, bool allowMerge)
{
    const std::string pair = power1.GetName() + " and " + power2.GetName();
    if (!std::isfinite(distance) || distance < 0)
        throw TesseraException("Crystal::SetAntiBumpDistance(): the distance " + std::to_string(distance)
                               + " between " + pair + " is not a finite, non-negative number");
    const int p = power1.GetDynPopCorrIndex();
    const int q = power2.GetDynPopCorrIndex();
    if (!InAntiBumpTable(p) || !InAntiBumpTable(q))
        throw TesseraException("Crystal::SetAntiBumpDistance(): the dynamical-correction indices "
                               + std::to_string(p) + " and " + std::to_string(q) + " of " + pair
                               + " must lie in 0-199");
    // The tables take up memory only once a distance is set; until then their zero size is what
    // tells BumpMergeCost to return 0.
    if (antiBumpDistanceSq.GetElementCount() == 0) {
        antiBumpDistanceSq.Resize(AntiBumpIndexCount, AntiBumpIndexCount);
        antiBumpDistanceSq = 0.0f;
        antiBumpMerge.Resize(AntiBumpIndexCount, AntiBumpIndexCount);
        antiBumpMerge = false;
    }
    antiBumpDistanceSq(p, q) = antiBumpDistanceSq(q, p) = distance * distance;
    antiBumpMerge(p, q) = antiBumpMerge(q, p) = allowMerge;
    // This only grows: changing a pair from 3 to 2 leaves it at 3. The distance table may then be
    // wider than needed, but not too narrow for a pair.
    largestAntiBumpDistance = std::max(largestAntiBumpDistance, distance);
}

void Crystal::SetAntiBumpDistance(const ScatteringPower& power1, const ScatteringPower& power2,
                                  float distance)
{
    // With equal indices an image that falls exactly on its own component, or on one of the same
    // kind, costs nothing.
    SetAntiBumpDistance(power1, power2, distance, power1.GetDynPopCorrIndex() == power2.GetDynPopCorrIndex());
}

void Crystal::ClearAntiBumpDistances()
{
    // Emptied rather than filled with zeros, because BumpMergeCost recognises the unset state by
    // the element count.
    antiBumpDistanceSq.Resize(0, 0);
    antiBumpMerge.Resize(0, 0);
    largestAntiBumpDistance = 0;
}

float Crystal::BumpMergeCost() const
{
    if (antiBumpDistanceSq.GetElementCount() == 0) return 0;
    // The table must follow the moves even when no correction rebuilds it,
    // and must reach every pair within its anti-bump distance.
    BuildDistanceTable(largestAntiBumpDistance);
    const CostSplines& splines = Splines();

    ComponentScratch& scratch = Scratch();
    scratch.Load(componentList);
    const int n = componentList.GetComponentCount();
    int withPower = 0;
    for (int k = 0; k < n; ++k) {
        // One negative value covers both reasons to skip a component in the inner loop. A
        // component whose power has an index outside the table gets no penalty, yet still counts
        // in withPower.
        if (!scratch.hasPower[k] || !InAntiBumpTable(scratch.index[k])) scratch.index[k] = -1;
        withPower += scratch.hasPower[k];
    }
    // Also keeps the final division from dividing by zero.
    if (withPower == 0) return 0;

    const int m = squaredDistanceTable.GetRowCount();
    const float* row = squaredDistanceTable.GetDataPointer();
    for (int l = 0; l < m; ++l, row += n) {
        const ScatteringPower* power = componentList(distanceTableComponent(l)).power;
        if (power == nullptr) continue;
        const int q = power->GetDynPopCorrIndex();
        if (!InAntiBumpTable(q)) continue;
        // The tables are symmetric: row q holds (p, q) for every p.
        const float* distanceSq = antiBumpDistanceSq.GetDataPointer() + q * AntiBumpIndexCount;
        const bool* mayMerge = antiBumpMerge.GetDataPointer() + q * AntiBumpIndexCount;
        for (int k = 0; k < n; ++k) {
            const int p = scratch.index[k];
            if (p < 0) continue;
            const float d = distanceSq[p];
            // d2 >= d already means r >= 1.
            if (d < SmallestAntiBumpDistanceSq || !(row[k] < d)) continue;
            // For an anti-bump distance of 2, d is 4. A pair 1 Angstrom apart gives r = 0.25 and a
            // root of 0.5, where the merge curve stands at 0.5 and the bump curve at 1.
            const float r = row[k] / d;
            if (!(r < 1)) continue;
            const CubicSpline& penalty = mayMerge[p] ? splines.merge : splines.bump;
            scratch.sum[k] += penalty.Evaluate(std::sqrt(r));
        }
    }
    float sum = 0;
    for (int k = 0; k < n; ++k) sum += scratch.sum[k];
    // Four components with a power and penalties adding up to 2 give 2 / 16 = 0.125.
    return sum / static_cast<float>(withPower * withPower);
}

long Crystal::GetCostFunctionCount() const { return 1; }

const std::string& Crystal::GetCostFunctionName(long i) const
{
    static const std::string name = "BumpMergeCost()";
    if (i != 0) RaisePlainIntegerError("Crystal::GetCostFunctionName(): Not Found !");
    return name;
}

const std::string& Crystal::GetCostFunctionDescription(long i) const
{
    static const std::string description = "Anti-bump, pro-merge cost function";
    if (i != 0) RaisePlainIntegerError("Crystal::GetCostFunctionDescription(): Not Found !");
    return description;
}

float Crystal::GetCostFunctionValue(long i)
{
    if (i != 0) RaisePlainIntegerError("Crystal::GetCostFunctionValue(): Not Found !");
    return BumpMergeCost();
}

void Crystal::EnterOptimization(bool allowApproximations, bool reserved)
{
    // Positions are fractional, so 0.1 Angstrom on a 10 Angstrom edge is a step of 0.01.
    // LatticePar supplies the constrained edges, so a b tied to a gets the same step as a.
    const float stepX = 0.1f / LatticePar(0), stepY = 0.1f / LatticePar(1), stepZ = 0.1f / LatticePar(2);
    for (long i = 0; i < scattererRegistry.GetCount(); ++i) {
        Scatterer& scatterer = *scattererRegistry.Get(i);
        scatterer.SetOptimStepByType(ParTypeTranslationX, stepX);
        scatterer.SetOptimStepByType(ParTypeTranslationY, stepY);
        scatterer.SetOptimStepByType(ParTypeTranslationZ, stepZ);
    }
    RefinableObj::EnterOptimization(allowApproximations, reserved);
}

void Crystal::RandomMove(float amplitude)
{
    // Tested before any number is drawn, so a call that does nothing leaves the random sequence
    // where it was.
    if (randomMoveDone_) return;
    const float u = static_cast<float>(NextRandom()) / static_cast<float>(RandomMax);
    const long count = scattererRegistry.GetCount();
    // A swap needs two scatterers; with one, the modulo by count - 1 below would divide by zero.
    if (u >= 0.02f || count < 2) {
        RefinableObj::RandomMove(amplitude);
        return;
    }
    const long c = NextRandom() % count;
    // The offset from c runs from 1 to count - 1, so d never equals c. With four scatterers, c = 3
    // and a remainder of 2 give (3 + 1 + 2) % 4 = 2.
    const long d = (c + 1 + NextRandom() % (count - 1)) % count;
    Scatterer& first = *scattererRegistry.Get(c);
    Scatterer& second = *scattererRegistry.Get(d);
    // The first position is saved because the next lines overwrite it. Only the coordinates change
    // places, and amplitude plays no part in a swap.
    const float x = first.GetX(), y = first.GetY(), z = first.GetZ();
    first.SetX(second.GetX());
    first.SetY(second.GetY());
    first.SetZ(second.GetZ());
    second.SetX(x);
    second.SetY(y);
    second.SetZ(z);
}

void Crystal::AssignGeneGroups(const RefinableObj& list, CrystVector<unsigned int>& groups,
                               unsigned int& next) const
{
    AssignOneGeneGroup(list, groups, next);
}

} // namespace Tessera
