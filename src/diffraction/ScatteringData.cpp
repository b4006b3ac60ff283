/*
 * Builds and maintains the reflection list of a crystal and the arrays that run parallel to it.
 * GenHKLFullSpace enumerates a box of indices, sorts it by sin(theta)/lambda, cuts it at the
 * maximum angle, optionally merges symmetry equivalents, and drops extinct reflections. Symmetry
 * is tested numerically, by comparing the geometrical factors of randomly placed atoms. Every
 * change of the list ends in UpdateHklDerivedArrays, which resets the calculated values and ticks
 * the list's clock. Attaching or detaching a crystal and switching approximate trigonometry reset
 * the structure factor clocks.
 */
#include "diffraction/ScatteringData.h"

#include "diffraction/Radiation.h"
#include "model/Crystal.h"
#include "refinable/RefParType.h"
#include "refinable/RefinablePar.h"
#include "refinable/TesseraException.h"
#include "vector/Formatters.h"
#include "vector/MatrixAlgebra.h"
#include "vector/Random.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <ostream>
#include <sstream>
#include <string>

namespace Tessera {
namespace {

// The preference among equivalent reflections: the most non-negative
// indices (0 counts as positive), then the largest H, K and L.
long PositiveIndexCount(long h, long k, long l)
{
    const auto sign = [](float v) { return v > 0 ? 1.0f : -1.0f; };
    // The result is a sum of signs, not a count: 3, 1, -1 or -3 for three, two, one or no
    // non-negative indices. It orders reflections as the count would. The 0.001 makes 0 count as
    // positive, so 1 0 -2 gives 1 + 1 - 1 = 1.
    return TruncateToLong(sign(h + 0.001f) + sign(k + 0.001f) + sign(l + 0.001f));
}

bool IsPreferred(long h, long k, long l, long hr, long kr, long lr)
{
    // 1 0 0 wins over -1 0 0 by 3 to 1. 1 -1 0 and -1 1 0 tie at 1, and the larger H decides for
    // the first. A triple is not preferred to itself.
    const long p = PositiveIndexCount(h, k, l);
    const long pr = PositiveIndexCount(hr, kr, lr);
    if (p != pr) return p > pr;
    if (h != hr) return h > hr;
    if (k != kr) return k > kr;
    return l > lr;
}

std::string FloatText(float value)
{
    std::ostringstream text;
    // The stream writes up to six significant digits, so 90 reads "90", where std::to_string would
    // give "90.000000".
    text << value;
    return text.str();
}

// One limit for all objects of the process; atomic, so it can be read and changed from several
// threads.
std::atomic<long> HklTripleLimit{ScatteringData::DefaultHklTripleLimit};

} // namespace

long ScatteringData::GetHklTripleLimit() { return HklTripleLimit.load(); }

// Returns the previous limit, so a caller can put it back afterwards.
long ScatteringData::SetHklTripleLimit(long limit) { return HklTripleLimit.exchange(limit); }

ScatteringData::ScatteringData()
{
    AddGlobalBisoParameter();
}

ScatteringData::ScatteringData(const ScatteringData& other)
    : RefinableObj(),
      reflectionCount(other.reflectionCount),
      crystal(other.crystal),
      globalBiso(other.globalBiso),
      useFastTrig(other.useFastTrig),
      clockHkl(other.clockHkl),
      ignoreImagScattFact(other.ignoreImagScattFact),
      maxSinThetaOvLambda(other.maxSinThetaOvLambda)
{
    // The arrays derived from the indices are rebuilt here rather than copied from other.
    ScatteringData::SetHklList(other.h, other.k, other.l);
    AddGlobalBisoParameter();
}

ScatteringData::~ScatteringData() = default;

void ScatteringData::AddGlobalBisoParameter()
{
    // The parameter points to this object's globalBiso, which is why each constructor has to
    // register its own.
    RefinablePar par("Global Biso", &globalBiso, -1.0f, 1.0f, ParTypeIsotropic, 0, true, true, true, false, 1.0f,
                     1.0f);
    par.SetDerivativeStep(1e-4f);
    par.AttachClock(clockGlobalBiso);
    AddParameter(par);
}

void ScatteringData::SetHklList(const CrystVector<float>& H, const CrystVector<float>& K, const CrystVector<float>& L)
{
    // Checked before anything is assigned, so a refused call leaves the old list intact.
    if (H.GetElementCount() != K.GetElementCount() || H.GetElementCount() != L.GetElementCount())
        throw TesseraException("ScatteringData::SetHklList(): H, K and L differ in length ("
                               + std::to_string(H.GetElementCount()) + ", " + std::to_string(K.GetElementCount())
                               + ", " + std::to_string(L.GetElementCount()) + ")");
    reflectionCount = H.GetElementCount();
    h = H;
    k = K;
    l = L;
    clockHkl.Tick();
    UpdateHklDerivedArrays();
}

// Expects h, k, l and reflectionCount to agree already. Multiplicities are not touched, so whoever
// changes the list has to bring them into line.
void ScatteringData::UpdateHklDerivedArrays()
{
    const int n = static_cast<int>(reflectionCount);
    for (CrystVector<float>* v : {&fcalcReal, &fcalcImag, &fcalcSq}) {
        v->Resize(n);
        v->Fill(0);
    }
    intH = CrystVector<long>(h);
    intK = CrystVector<long>(k);
    intL = CrystVector<long>(l);
    twoPiH = h;
    twoPiK = k;
    twoPiL = l;
    twoPiH *= 6.2831855f;
    twoPiK *= 6.2831855f;
    twoPiL *= 6.2831855f;
    // The whole list counts as used until GetUsedReflectionCount applies the limit again.
    usedReflectionCount = reflectionCount;
    clockHkl.Tick();
}

// Replaces the list by the reflections at the given positions of the present list, in the order
// given. Sorting, merging and the removal of extinct reflections all go through here.
void ScatteringData::KeepReflections(const CrystVector<long>& positions)
{
    const int n = positions.GetElementCount();
    // The new indices are gathered in separate vectors, because the old ones are still being read
    // through intH, intK and intL.
    CrystVector<float> H(n), K(n), L(n);
    for (int i = 0; i < n; ++i) {
        H(i) = static_cast<float>(intH(positions(i)));
        K(i) = static_cast<float>(intK(positions(i)));
        L(i) = static_cast<float>(intL(positions(i)));
    }
    reflectionCount = n;
    h = H;
    k = K;
    l = L;
    UpdateHklDerivedArrays();
}

// Returns, for each reflection that remains, its position in the list before the call, so that a
// caller can reorder parallel data. For 0 0 0, 2 0 0, 1 0 0 the result is 2, 1. The list must hold
// at least one reflection, as the first sorted one is inspected; GenHKLFullSpace always supplies 0
// 0 0.
CrystVector<long> ScatteringData::SortBySinThetaLambda(float maxTheta)
{
    CalcSinThetaLambda();
    const CrystVector<long> sorted = SortedIndex(sinThetaLambda);
    // 0 0 0, when present, comes first with exactly 0.
    const int first = sinThetaLambda(sorted(0)) == 0 ? 1 : 0;
    CrystVector<long> order(static_cast<int>(reflectionCount) - first);
    for (int i = 0; i < order.GetElementCount(); ++i) order(i) = sorted(i + first);
    KeepReflections(order);
    // The list may have held nothing but 0 0 0, and is then empty now. Otherwise the values are
    // needed in the new order for the cut below.
    if (reflectionCount > 0) CalcSinThetaLambda();

    // A maxTheta of 0 or less keeps every reflection.
    if (maxTheta > 0) {
        // For 30 degrees and a wavelength of 1 the limit is 0.5. The comparison is strict, so a
        // reflection exactly at the limit is dropped.
        const float maxSinThetaLambda = std::sin(maxTheta) / GetRadiation().GetWavelength()(0);
        long cut = 0;
        while (cut < reflectionCount && sinThetaLambda(cut) < maxSinThetaLambda) ++cut;
        if (cut < reflectionCount) {
            reflectionCount = cut;
            h.ResizeKeepingValues(static_cast<int>(cut));
            k.ResizeKeepingValues(static_cast<int>(cut));
            l.ResizeKeepingValues(static_cast<int>(cut));
            UpdateHklDerivedArrays();
            // Shortened along with h, k and l so that the returned positions still match the list
            // one to one.
            order.ResizeKeepingValues(static_cast<int>(cut));
        }
    }
    return order;
}

// Counts the leading reflections up to the limit, which gives the right number only for a list in
// ascending sin(theta)/lambda. With values 0.1, 0.2, 0.3 and a limit of 0.2 the result is 2, since
// a value equal to the limit is still used.
long ScatteringData::GetUsedReflectionCount()
{
    CalcSinThetaLambda();
    long used = 0;
    while (used < reflectionCount && !(sinThetaLambda(used) > maxSinThetaOvLambda)) ++used;
    // The clock ticks only when the number really changes, so a new limit between the same two
    // reflections does not make dependent results out of date.
    if (used != usedReflectionCount) {
        usedReflectionCount = used;
        clockUsedReflectionCount.Tick();
    }
    return usedReflectionCount;
}

void ScatteringData::SetMaxSinThetaOvLambda(float limit)
{
    // Only stored; the number of used reflections follows at the next call of
    // GetUsedReflectionCount.
    maxSinThetaOvLambda = limit;
}

void ScatteringData::GenHKLFullSpace(float maxTheta, bool useMultiplicity)
{
    UserMessageHook("Generating Full HKL list...");
    const float lambda = GetRadiation().GetWavelength()(0);
    // Written as a negated comparison so that a NaN wavelength is refused too.
    if (!(lambda > 0.01f))
        throw TesseraException(
            "ScatteringData::GenHKLFullSpace()       no wavelength assigned yet to this ScatteringData object.");
    if (crystal == nullptr)
        throw TesseraException(
            "ScatteringData::GenHKLFullSpace()       no crystal assigned yet to this ScatteringData object.");
    if (!(maxTheta > 0) || !std::isfinite(maxTheta))
        throw TesseraException("ScatteringData::GenHKLFullSpace(): the maximum theta must be a positive angle, not "
                               + FloatText(maxTheta));

    // A reflection within maxTheta has 1/d of at most 2s, and its H is at most a/d, hence the
    // bound 2 a s, whatever the cell angles. The 1 added leaves a margin for rounding. With a = 5
    // and s = 0.5 the bound is 6, so H takes the 13 values from -6 to 6.
    const float s = std::sin(maxTheta) / lambda;
    // A negative cell length (a hand-edited file) would give a negative count.
    const long hmax = std::max(0L, TruncateToLong(2 * crystal->LatticePar(0) * s + 1));
    const long kmax = std::max(0L, TruncateToLong(2 * crystal->LatticePar(1) * s + 1));
    const long lmax = std::max(0L, TruncateToLong(2 * crystal->LatticePar(2) * s + 1));
    // Computed in double because the product could overflow an integer. The limit is held to
    // INT_MAX since vector lengths are of type int, which also makes the conversion to n below
    // valid.
    const double count = (2.0 * hmax + 1) * (2.0 * kmax + 1) * (2.0 * lmax + 1);
    const long limit = std::min<long>(GetHklTripleLimit(), INT_MAX);
    if (count > static_cast<double>(limit)) {
        const float degrees = maxTheta * 180 / std::numbers::pi_v<float>;
        throw TesseraException("ScatteringData::GenHKLFullSpace(): " + CountText(count) + " hkl triples up to theta = "
                               + FloatText(degrees) + " exceed the limit of " + std::to_string(limit)
                               + "; reduce the 2theta range or the cell");
    }

    const int n = static_cast<int>(count);
    CrystVector<float> H(n), K(n), L(n);
    int i = 0;
    for (long hh = -hmax; hh <= hmax; ++hh)
        for (long kk = -kmax; kk <= kmax; ++kk)
            for (long ll = -lmax; ll <= lmax; ++ll, ++i) {
                H(i) = static_cast<float>(hh);
                K(i) = static_cast<float>(kk);
                L(i) = static_cast<float>(ll);
            }
    SetHklList(H, K, L);
    // Has to come before merging, which looks for equivalents only among neighbours in angle.
    SortBySinThetaLambda(maxTheta);

    if (useMultiplicity) {
        MergeEquivalentReflections();
    } else {
        // Set explicitly, because RemoveExtinctReflections replaces the multiplicities only when
        // their number differs from the list's; older ones of equal length would be carried on.
        multiplicity.Resize(static_cast<int>(reflectionCount));
        multiplicity.Fill(1);
    }
    RemoveExtinctReflections();
    clockHkl.Tick();

    char done[96];
    std::snprintf(done, sizeof done, "Generating Full HKL list...Done (kept %d reflections)",
                  static_cast<int>(reflectionCount));
    UserMessageHook(done);
}

// Fills real[c](i) and imag[c](i) with the geometrical factor of random point c at reflection i. A
// crystal must be attached: RemoveExtinctReflections checks this itself,
// MergeEquivalentReflections leaves it to its caller.
void ScatteringData::RandomPointFactors(int count, std::vector<CrystVector<float>>& real,
                                        std::vector<CrystVector<float>>& imag) const
{
    // Seeded from the time of day, so the points differ between runs and no fixed set of positions
    // decides the outcome.
    SeedRandom(LocalSecondsSinceMidnight());
    ScatteringComponentList points(count);
    CrystVector<long> index(count);
    for (int c = 0; c < count; ++c) {
        ScatteringComponent& point = points(c);
        point.x = static_cast<float>(NextRandom()) / RandomMax;
        point.y = static_cast<float>(NextRandom()) / RandomMax;
        point.z = static_cast<float>(NextRandom()) / RandomMax;
        point.occupancy = 1;
        point.dynamicalCorrection = 1;
        // Each point gets its own index, so that its sums are kept apart from those of the others.
        index(c) = c;
    }
    SumGeometricalFactors(points, crystal->GetSpaceGroup(), index, real, imag, false, reflectionCount);
}

// Three random atoms have equal geometrical factors at two reflections only
// when the reflections are related by the symmetry of the group (and, with
// f'' ignored, by Friedel's law). Equivalent reflections have the same theta,
// so each group is sought among the reflections that follow its first one
// within 0.002 rad.
void ScatteringData::MergeEquivalentReflections()
{
    const long n = reflectionCount;
    if (n == 0) return;
    constexpr int points = 3;
    std::vector<CrystVector<float>> re, im;
    RandomPointFactors(points, re, im);
    const CrystVector<float>& angles = GetTheta();
    // Sums the differences over the three points. With f'' ignored, absolute values are compared,
    // so a Friedel pair such as 0.6 + 0.8i and 0.6 - 0.8i has distance 0; otherwise it is 1.6
    // apart and stays separate.
    const auto distance = [&](long a, long b) {
        float d = 0;
        for (int c = 0; c < points; ++c) {
            if (ignoreImagScattFact)
                d += std::abs(std::abs(re[c](a)) - std::abs(re[c](b)))
                     + std::abs(std::abs(im[c](a)) - std::abs(im[c](b)));
            else
                d += std::abs(re[c](a) - re[c](b)) + std::abs(im[c](a) - im[c](b));
        }
        return d;
    };

    std::vector<bool> taken(n, false);
    CrystVector<long> representatives(static_cast<int>(n));
    CrystVector<int> groupSizes(static_cast<int>(n));
    int groups = 0;
    for (long j = 0; j < n; ++j) {
        if (taken[j]) continue;
        taken[j] = true;
        long r = j;
        int size = 1;
        // A candidate already in a group stays there: it is neither counted
        // nor moved, so the sizes add up to the length of the list.
        for (long m = j + 1; m < n; ++m) {
            // Candidates are compared with j, the first of the group, and not with r, so the group
            // cannot drift while the representative changes.
            if (!taken[m] && distance(m, j) < 0.001f) {
                taken[m] = true;
                ++size;
                if (IsPreferred(intH(m), intK(m), intL(m), intH(r), intK(r), intL(r))) r = m;
            }
            // Angles ascend, so the first one outside the window ends the search. The test looks
            // ahead to m + 1, which means the reflection right after j is compared whatever its
            // angle; the bound is tested first to keep the access inside the list.
            if (!(m + 1 < n && std::abs(angles(m + 1) - angles(j)) < 0.002f)) break;
        }
        // In a primitive cubic m-3m crystal the six reflections of the 1 0 0 type become one
        // entry, 1 0 0, with size 6.
        representatives(groups) = r;
        groupSizes(groups) = size;
        ++groups;
    }
    representatives.ResizeKeepingValues(groups);
    groupSizes.ResizeKeepingValues(groups);
    KeepReflections(representatives);
    // Assigned after KeepReflections, which leaves the multiplicities alone; both follow the order
    // of the groups.
    multiplicity = groupSizes;
}

// Returns the positions, in the list before the call, of the reflections that are kept.
CrystVector<long> ScatteringData::RemoveExtinctReflections()
{
    if (crystal == nullptr) RaiseNoCrystal();
    constexpr int points = 5;
    std::vector<CrystVector<float>> re, im;
    RandomPointFactors(points, re, im);
    const int n = static_cast<int>(reflectionCount);
    // A list given without multiplicities counts each reflection once.
    if (multiplicity.GetElementCount() != n) {
        multiplicity.Resize(n);
        multiplicity.Fill(1);
    }
    CrystVector<long> kept(n);
    CrystVector<int> keptMultiplicity(n);
    int count = 0;
    for (int i = 0; i < n; ++i) {
        float sum = 0;
        for (int c = 0; c < points; ++c) sum += std::abs(re[c](i)) + std::abs(im[c](i));
        // For an extinct reflection the symmetry copies of any atom cancel, so the sum is 0 up to
        // rounding at all five points. Several points make it unlikely that a present reflection
        // falls below the threshold by chance. In a body-centred group 1 0 0 goes and 1 1 0 stays,
        // taking its multiplicity along.
        if (sum > 0.01f) {
            kept(count) = i;
            keptMultiplicity(count) = multiplicity(i);
            ++count;
        }
    }
    kept.ResizeKeepingValues(count);
    keptMultiplicity.ResizeKeepingValues(count);
    KeepReflections(kept);
    multiplicity = keptMultiplicity;
    return kept;
}

void ScatteringData::AttachCrystal(Crystal& newCrystal)
{
    // The links to a previous crystal run both ways and both have to be undone. The crystal is not
    // deleted, as it is not owned.
    if (crystal != nullptr && crystal != &newCrystal) {
        RemoveSubObject(*crystal);
        crystal->RemoveClient(*this);
    }
    crystal = &newCrystal;
    AddSubObject(newCrystal);
    newCrystal.AddClient(*this);
    // Factors computed with another crystal must not pass as current.
    clockGeomStructFact.Reset();
    clockStructFactor.Reset();
}

void ScatteringData::DetachCrystal()
{
    if (crystal == nullptr) return;
    RemoveSubObject(*crystal);
    crystal->RemoveClient(*this);
    crystal = nullptr;
    clockGeomStructFact.Reset();
    clockStructFactor.Reset();
}

long ScatteringData::GetRadiationType() const
{
    return GetRadiation().GetRadiationType();
}

CrystVector<float> ScatteringData::GetWavelength() const
{
    return GetRadiation().GetWavelength();
}

void ScatteringData::EnterOptimization(bool allowApproximations, bool second)
{
    // Compared before the flag is overwritten: values computed with one kind of trigonometry must
    // not be reused under the other, while an unchanged mode keeps them.
    if (allowApproximations != useFastTrig) {
        clockGeomStructFact.Reset();
        clockStructFactor.Reset();
    }
    useFastTrig = allowApproximations;
    RefinableObj::EnterOptimization(allowApproximations, second);
}

void ScatteringData::LeaveOptimization()
{
    // Approximate values may remain from the optimization, so they are marked out of date. After
    // an exact one they stay usable.
    if (useFastTrig) {
        clockGeomStructFact.Reset();
        clockStructFactor.Reset();
    }
    useFastTrig = false;
    RefinableObj::LeaveOptimization();
}

void ScatteringData::PrintReflectionList(std::ostream& out)
{
    // Requested first, so that the other columns are read after any recomputation this causes.
    const CrystVector<float>& sq = GetStructureFactorSq();
    // Converted in a copy, because the member has to stay in radians.
    CrystVector<float> thetaDegrees = theta;
    thetaDegrees *= 57.29578f;
    out << " Number of reflections:" << reflectionCount << std::endl;
    out << "       H        K        L     F(hkl)^2     Re(F)         Im(F)" << "        Theta       1/2d"
        << std::endl;
    out << FormatVertVectorHKLFloats<float>(h, k, l, sq, fcalcReal, fcalcImag, thetaDegrees, sinThetaLambda, 12, 4);
}

} // namespace Tessera
