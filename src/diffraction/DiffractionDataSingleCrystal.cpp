/*
 * Holds the measured intensities of a reflection list and compares them with calculated ones, the
 * squared structure factors times a scale. SetHklIobsSigma loads the data, and UpdateIcalc
 * refreshes the calculated values when their clocks show them stale. With twinning on, it also
 * sums them over groups of reflections with nearly equal sin(theta)/lambda. The R factors, Chi2
 * and the scale fits then read either the reflections or the groups, as Compared selects. They do
 * not refresh anything themselves, so UpdateIcalc must run first, as it does in
 * GetCostFunctionValue.
 */
#include "diffraction/DiffractionDataSingleCrystal.h"

#include "diffraction/AgreementSums.h"

#include "model/Crystal.h"
#include "refinable/RefinableObjRegistries.h"
#include "refinable/TesseraException.h"

#include <algorithm>
#include <cmath>
#include <iostream>

namespace Tessera {

namespace {

// Created on first use and never destroyed, so the string's address stays valid for objects built
// before main or destroyed at exit.
const std::string& TwinningOptionName()
{
    static const std::string* const name = new std::string("Twinning correction");
    return *name;
}

const std::string* TwinningChoiceNames()
{
    static const std::string* const names =
        new std::string[2]{"None", "Sum metrically equivalent reflections"};
    return names;
}

// Calculated, observed and weight values of the compared data: the used
// reflections, or the twinning groups.
struct ComparedData {
    // References, not copies: the struct must not outlive the vectors it was made from.
    const CrystVector<float>& calc;
    const CrystVector<float>& obs;
    const CrystVector<float>& weight;
    // Number of leading entries to compare; the vectors may be longer.
    long count;
};

} // namespace

// A static object of this class calls this inside its constructor, so the registry is complete
// before that object is and is destroyed after it. The destructor can then still remove the object
// at exit.
ObjRegistry<DiffractionDataSingleCrystal>& SingleCrystalDataRegistry()
{
    static ObjRegistry<DiffractionDataSingleCrystal> registry(
        "Global DiffractionDataSingleCrystal Registry");
    return registry;
}

DiffractionDataSingleCrystal::DiffractionDataSingleCrystal()
{
    InitRefParList();
    InitOptions();
    SingleCrystalDataRegistry().Add(this);
    TopRefinableObjRegistry.Add(this);
}

DiffractionDataSingleCrystal::DiffractionDataSingleCrystal(Crystal& crystal)
{
    InitRefParList();
    AttachCrystal(crystal);
    InitOptions();
    SingleCrystalDataRegistry().Add(this);
    TopRefinableObjRegistry.Add(this);
}

// The twinning groups and the calculated group sums are not copied, since they can be rebuilt from
// the reflection data.
DiffractionDataSingleCrystal::DiffractionDataSingleCrystal(const DiffractionDataSingleCrystal& old)
    : RefinableObj(),
      ScatteringData(old),
      hasObservedData_(old.hasObservedData_),
      iobs_(old.iobs_),
      sigma_(old.sigma_),
      weight_(old.weight_),
      icalc_(old.icalc_),
      scaleFactor_(old.scaleFactor_),
      radiation_(old.radiation_)
{
    // The copy must register its own option, not that of old; the choice is carried over once Init
    // has set up the option.
    InitOptions();
    twinningOption_.SetChoice(old.twinningOption_.GetChoice());
    SingleCrystalDataRegistry().Add(this);
    TopRefinableObjRegistry.Add(this);
}

DiffractionDataSingleCrystal::~DiffractionDataSingleCrystal()
{
    // Leaves both registries first, so that neither lists an object whose window and members are
    // being taken down.
    SingleCrystalDataRegistry().Remove(this);
    TopRefinableObjRegistry.Remove(this);
    // The window shows the twinning option, a member that dies before the base.
    WXDeletePeer();
}

void DiffractionDataSingleCrystal::InitOptions()
{
    // The 2 must match the number of entries in TwinningChoiceNames.
    twinningOption_.Init(2, &TwinningOptionName(), TwinningChoiceNames());
    AddOption(&twinningOption_);
}

// The caller owns the new object, which the copy constructor has already entered in both
// registries.
DiffractionDataSingleCrystal* DiffractionDataSingleCrystal::Clone() const
{
    return new DiffractionDataSingleCrystal(*this);
}

const std::string& DiffractionDataSingleCrystal::GetObjectType() const
{
    static const std::string type("DiffractionDataSingleCrystal");
    return type;
}

// The scale factor is not a refinable parameter here: the FitScaleFactor methods solve for it
// directly.
void DiffractionDataSingleCrystal::InitRefParList()
{
    std::cout << "DiffractionDataSingleCrystal::InitRefParList():no parameters !" << std::endl;
}

WindowPeer* DiffractionDataSingleCrystal::WXCreate(wxWindow* parent)
{
    // Without an installed hook there is no window to create, and peerWindow_ keeps its value.
    if (SingleCrystalWindowHook == nullptr) return nullptr;
    peerWindow_ = SingleCrystalWindowHook(parent, this);
    return peerWindow_;
}

void DiffractionDataSingleCrystal::SetRadiationType(long type)
{
    radiation_.SetRadiationType(type);
}

CrystVector<long> DiffractionDataSingleCrystal::SortBySinThetaLambda(float maxTheta)
{
    // Taken before the base class sorts, because the call may change reflectionCount.
    const long oldCount = reflectionCount;
    // order(i) is the old index of the reflection now at position i. With order 2, 0, 1, the
    // intensities 10, 20, 30 become 30, 10, 20.
    CrystVector<long> order = ScatteringData::SortBySinThetaLambda(maxTheta);
    for (CrystVector<float>* values : {&iobs_, &sigma_, &weight_}) {
        // A vector of another length, such as an empty one, does not run parallel to the old list
        // and cannot be permuted with it.
        if (values->GetElementCount() != oldCount) continue;
        const CrystVector<float> old(*values);
        values->Resize(order.GetElementCount());
        for (int i = 0; i < order.GetElementCount(); ++i) (*values)(i) = old(order(i));
    }
    return order;
}

void DiffractionDataSingleCrystal::SetHklIobsSigma(const CrystVector<long>& h,
                                                   const CrystVector<long>& k,
                                                   const CrystVector<long>& l,
                                                   const CrystVector<float>& iobs,
                                                   const CrystVector<float>& sigma)
{
    // The lengths are compared before anything is stored, so a mismatch leaves the object as it
    // was.
    const int n = h.GetElementCount();
    if (k.GetElementCount() != n || l.GetElementCount() != n || iobs.GetElementCount() != n ||
        sigma.GetElementCount() != n) {
        throw TesseraException(
            "DiffractionDataSingleCrystal::SetHklIobsSigma(): H, K, L, Iobs and Sigma differ in "
            "length");
    }
    CrystVector<float> H(n), K(n), L(n);
    for (int i = 0; i < n; ++i) {
        H(i) = static_cast<float>(h(i));
        K(i) = static_cast<float>(k(i));
        L(i) = static_cast<float>(l(i));
    }
    SetHklList(H, K, L);
    iobs_ = iobs;
    sigma_ = sigma;
    // The weights stay 0 until SetWeight or DeriveWeightFromSigma supplies them. Until then,
    // without twinning, Rw returns 1, Chi2 returns 0 and FitScaleFactorForRw leaves the scale
    // alone.
    weight_.Resize(n);
    weight_.Fill(0.0f);
    multiplicity.Resize(n);
    multiplicity.Fill(1);
    CalcSinThetaLambda();
    hasObservedData_ = true;
    // Makes BuildTwinningGroups regroup at the next update instead of keeping the groups of the
    // previous list.
    clockTwinningGroups_.Reset();
    UserMessageHook("Changed HKL list, with " + std::to_string(n) + " reflections");
}

// The length is not checked against the list. If the vector is shorter, ComparedReflectionCount
// limits the comparison, and the twinning groups sum just the values present.
void DiffractionDataSingleCrystal::SetIobs(const CrystVector<float>& iobs)
{
    iobs_ = iobs;
    // The group sums of Iobs must follow.
    clockTwinningGroups_.Reset();
}

// The twinning groups need no rebuild here, as their weights come from sigma_ and not from
// weight_.
void DiffractionDataSingleCrystal::SetWeight(const CrystVector<float>& weight)
{
    weight_ = weight;
}

// The values are per reflection even with twinning on. The reference is to a member that later
// updates and scale fits overwrite.
const CrystVector<float>& DiffractionDataSingleCrystal::GetIcalc()
{
    UpdateIcalc();
    return icalc_;
}

void DiffractionDataSingleCrystal::UpdateIcalc()
{
    // Called for its effect: fcalcSq and its clock must be current before the clocks are compared
    // below.
    GetStructureFactorSq();
    const bool twinned = IsTwinned();
    // Built first, so that a rebuild (new list, used count or sigma) is seen
    // below through the groups' clock.
    if (twinned) BuildTwinningGroups();
    // The option's clock counts too: switching twinning on requires group sums even when the
    // reflection values are current.
    const bool stale = clockIcalc_ < clockStructFactorSq || clockIcalc_ < clockScaleFactor_ ||
                       clockIcalc_ < twinningOption_.GetClock() ||
                       (twinned && clockIcalc_ < clockTwinningGroups_);
    if (!stale) return;
    // Starts again from the unscaled values, so that repeated updates do not multiply the scale in
    // twice.
    icalc_ = fcalcSq;
    icalc_ *= scaleFactor_;
    if (twinned) {
        const int groupCount = groupEnd_.GetElementCount();
        groupIcalc_.Resize(groupCount);
        // i runs on from group to group. With ends 2 and 5, group 0 sums entries 0 and 1, and
        // group 1 sums entries 2 to 4.
        for (int g = 0, i = 0; g < groupCount; ++g) {
            float sum = 0.0f;
            for (; i < groupEnd_(g); ++i) Accumulate(sum, icalc_(i));
            groupIcalc_(g) = sum;
        }
    }
    clockIcalc_.Tick();
}

// Splits the used reflections into runs of neighbours, which requires the list to ascend in
// sin(theta)/lambda. groupEnd_ holds the index one past the last member of each group.
void DiffractionDataSingleCrystal::BuildTwinningGroups()
{
    // The used count ticks its clock when it changes.
    const long used = GetUsedReflectionCount();
    if (clockHkl < clockTwinningGroups_ && clockUsedReflectionCount < clockTwinningGroups_) return;
    CalcSinThetaLambda();
    // Group ends first, then the sums.
    CrystVector<long> ends(static_cast<int>(used));
    int groupCount = 0;
    if (used > 0) {
        // The tolerance is measured from the first member of a group, so a chain of small steps
        // cannot stretch it. Values 0.1000, 0.10005 and 0.1002 give the limit 0.1001, hence a
        // group of two, a group of one, and ends 2 and 3.
        float limit = sinThetaLambda(0) + 0.0001f;
        for (long j = 1; j < used; ++j) {
            if (sinThetaLambda(j) > limit) {
                ends(groupCount++) = j;
                limit = sinThetaLambda(j) + 0.0001f;
            }
        }
        // The loop closes a group only when the next one begins, so the last group is closed here.
        ends(groupCount++) = used;
    }
    groupEnd_.Resize(groupCount);
    groupIobs_.Resize(groupCount);
    groupWeight_.Resize(groupCount);
    for (int g = 0, i = 0; g < groupCount; ++g) {
        groupEnd_(g) = ends(g);
        float observed = 0.0f;
        float variance = 0.0f;
        for (; i < ends(g); ++i) {
            if (i < iobs_.GetElementCount()) Accumulate(observed, iobs_(i));
            // The variances of independent intensities add up: sigmas 3 and 4 give 25, hence a
            // group weight of 0.04.
            if (i < sigma_.GetElementCount()) Accumulate(variance, double(sigma_(i)) * sigma_(i));
        }
        groupIobs_(g) = observed;
        // A group without uncertainty cannot be weighed: weight 0, not infinity.
        groupWeight_(g) = variance > 0.0f ? 1.0f / variance : 0.0f;
    }
    clockTwinningGroups_.Tick();
}

// The shortest vector sets the count, so that no loop reads past an end: 100 used reflections with
// 80 weights compare 80, in the unweighted R too. Before the first UpdateIcalc an empty icalc_
// makes it 0.
long DiffractionDataSingleCrystal::ComparedReflectionCount() const
{
    long count = usedReflectionCount;
    for (const CrystVector<float>* v : {&icalc_, &iobs_, &weight_}) {
        count = std::min<long>(count, v->GetElementCount());
    }
    return count;
}

namespace {

// The result refers to the arguments, so callers must pass vectors that outlive it, as the members
// do. The count argument matters only without twinning; the groups have their own.
ComparedData Compared(bool twinned, const CrystVector<float>& groupCalc,
                      const CrystVector<float>& groupObs, const CrystVector<float>& groupWeight,
                      const CrystVector<float>& calc, const CrystVector<float>& obs,
                      const CrystVector<float>& weight, long count)
{
    if (twinned) {
        long groups = std::min(groupCalc.GetElementCount(), groupObs.GetElementCount());
        groups = std::min<long>(groups, groupWeight.GetElementCount());
        return {groupCalc, groupObs, groupWeight, groups};
    }
    return {calc, obs, weight, count};
}

} // namespace

// Works on intensities, not amplitudes: calculated 9 and 21 against observed 10 and 20 give sqrt(2
// / 500), about 0.063.
float DiffractionDataSingleCrystal::R() const
{
    if (!hasObservedData_) {
        throw TesseraException(
            "DiffractionData::R() Cannot compute R !          There is no observed data !");
    }
    const ComparedData d = Compared(IsTwinned(), groupIcalc_, groupIobs_, groupWeight_, icalc_,
                                    iobs_, weight_, ComparedReflectionCount());
    float numerator = 0.0f;
    float denominator = 0.0f;
    for (long i = 0; i < d.count; ++i) {
        AddResidual(numerator, denominator, d.calc(i), d.obs(i));
    }
    return RatioRoot(numerator, denominator, "DiffractionDataSingleCrystal::R");
}

// An entry of weight 0 drops out of both sums.
float DiffractionDataSingleCrystal::Rw() const
{
    if (!hasObservedData_) {
        throw TesseraException(
            "DiffractionData::Rw() Cannot compute Rw !          There is no observed data !");
    }
    const ComparedData d = Compared(IsTwinned(), groupIcalc_, groupIobs_, groupWeight_, icalc_,
                                    iobs_, weight_, ComparedReflectionCount());
    float numerator = 0.0f;
    float denominator = 0.0f;
    for (long i = 0; i < d.count; ++i) {
        AddResidual(numerator, denominator, d.calc(i), d.obs(i), d.weight(i));
    }
    return RatioRoot(numerator, denominator, "DiffractionDataSingleCrystal::Rw");
}

// A plain weighted sum, not divided by the number of entries; with nothing to compare it is 0.
float DiffractionDataSingleCrystal::Chi2() const
{
    if (!hasObservedData_) {
        throw TesseraException("DiffractionData::Chi2() Cannot compute Chi^2 !          There is "
                               "no observed data !");
    }
    const ComparedData d = Compared(IsTwinned(), groupIcalc_, groupIobs_, groupWeight_, icalc_,
                                    iobs_, weight_, ComparedReflectionCount());
    float chi2 = 0.0f;
    for (long i = 0; i < d.count; ++i) {
        const double difference = double(d.calc(i)) - d.obs(i);
        Accumulate(chi2, d.weight(i) * difference * difference);
    }
    return chi2;
}

// The ratio of the sums is the least-squares factor for the current values. These already contain
// the scale, so the factor multiplies it: scale 2 with sums 300 and 200 gives s = 1.5 and scale 3.
void DiffractionDataSingleCrystal::ApplyScale(float sumCalcObs, float sumCalcCalc)
{
    // Nothing calculated (no atoms, only dummies, no used reflection): the
    // scale would become NaN and stay so for every later fit.
    if (!(sumCalcCalc > 0.0f)) return;
    const float s = sumCalcObs / sumCalcCalc;
    // An overflow in the ratio or in the new scale leaves the old scale and values untouched.
    if (!std::isfinite(s) || !std::isfinite(scaleFactor_ * s)) return;
    scaleFactor_ *= s;
    clockScaleFactor_.Tick();
    icalc_ *= s;
    // Group sums are linear in the scale, so they can be multiplied directly without summing
    // again.
    if (IsTwinned()) groupIcalc_ *= s;
    // After the scale clock, so that UpdateIcalc keeps the scaled values.
    clockIcalc_.Tick();
}

// The denominator of R does not depend on the scale, so the scale that minimizes the squared
// differences also gives the lowest R.
void DiffractionDataSingleCrystal::FitScaleFactorForR()
{
    if (!hasObservedData_) {
        throw TesseraException("DiffractionData::FitScaleFactorForR() Cannot compute R          "
                               "or scale factor: there is no observed data !");
    }
    const ComparedData d = Compared(IsTwinned(), groupIcalc_, groupIobs_, groupWeight_, icalc_,
                                    iobs_, weight_, ComparedReflectionCount());
    float calcObs = 0.0f;
    float calcCalc = 0.0f;
    for (long i = 0; i < d.count; ++i) {
        Accumulate(calcObs, double(d.calc(i)) * d.obs(i));
        Accumulate(calcCalc, double(d.calc(i)) * d.calc(i));
    }
    ApplyScale(calcObs, calcCalc);
}

void DiffractionDataSingleCrystal::FitScaleFactorForRw()
{
    if (!hasObservedData_) {
        throw TesseraException("DiffractionData::FitScaleFactorForRw() Cannot compute Rw          "
                               "or scale factor: there is no observed data !");
    }
    const ComparedData d = Compared(IsTwinned(), groupIcalc_, groupIobs_, groupWeight_, icalc_,
                                    iobs_, weight_, ComparedReflectionCount());
    float calcObs = 0.0f;
    float calcCalc = 0.0f;
    for (long i = 0; i < d.count; ++i) {
        // Uses the same weights as Rw, so that the fitted scale minimizes that factor.
        Accumulate(calcObs, double(d.weight(i)) * d.calc(i) * d.obs(i));
        Accumulate(calcCalc, double(d.weight(i)) * d.calc(i) * d.calc(i));
    }
    ApplyScale(calcObs, calcCalc);
}

// The fitted scale stays in the object afterwards.
float DiffractionDataSingleCrystal::GetBestRFactor()
{
    if (!hasObservedData_) {
        throw TesseraException("DiffractionData::GetBestRFactor() Cannot compute R          "
                               "or scale factor: there is no observed data !");
    }
    FitScaleFactorForR();
    return R();
}

// The square root is the uncertainty of a count. The absolute value admits negative intensities,
// so -9 gives 3. weight_ is not touched; DeriveWeightFromSigma must follow for the new sigmas to
// reach it.
void DiffractionDataSingleCrystal::DeriveSigmaFromIobs()
{
    sigma_.Resize(iobs_.GetElementCount());
    for (int i = 0; i < iobs_.GetElementCount(); ++i) sigma_(i) = std::sqrt(std::fabs(iobs_(i)));
    // The group weights must follow.
    clockTwinningGroups_.Reset();
}

void DiffractionDataSingleCrystal::DeriveWeightFromSigma(float minRelSigma)
{
    const int n = sigma_.GetElementCount();
    // Very small sigmas would give a few reflections overwhelming weight. With minRelSigma 0.01
    // and a largest sigma of 50 the floor is 0.5: sigma 0.4 gets weight 0, sigma 2 gets 0.25.
    const float floor = minRelSigma * sigma_.MaxAbs();
    weight_.Resize(n);
    for (int i = 0; i < n; ++i) {
        const float s = sigma_(i);
        weight_(i) = (s < floor || s == 0.0f) ? 0.0f : 1.0f / (s * s);
    }
    clockTwinningGroups_.Reset();
}

// The names, descriptions and values below accept exactly the indices 0 and 1, so a further cost
// function has to be added to each of them.
long DiffractionDataSingleCrystal::GetCostFunctionCount() const
{
    return 2;
}

const std::string& DiffractionDataSingleCrystal::GetCostFunctionName(long i) const
{
    static const std::string names[] = {"Best R()", "Best Rw()"};
    if (i < 0 || i > 1) {
        RaisePlainIntegerError("DiffractionDataSingleCrystal::GetCostFunctionName(): Not Found !");
    }
    return names[i];
}

const std::string& DiffractionDataSingleCrystal::GetCostFunctionDescription(long i) const
{
    static const std::string descriptions[] = {
        "Crystallographic, unweighted R-factor with best scale",
        "Crystallographic, weigthed R-factor with best scale"};
    if (i < 0 || i > 1) {
        RaisePlainIntegerError(
            "DiffractionDataSingleCrystal::GetCostFunctionDescription(): Not Found !");
    }
    return descriptions[i];
}

float DiffractionDataSingleCrystal::GetCostFunctionValue(long i)
{
    if (i < 0 || i > 1) {
        RaisePlainIntegerError("DiffractionDataSingleCrystal::GetCostFunctionValue(): Not Found !");
    }
    // Must come before the fits, which read the stored values. The call also changes the object:
    // the scale fitted for the chosen factor remains.
    UpdateIcalc();
    if (i == 0) {
        FitScaleFactorForR();
        return R();
    }
    FitScaleFactorForRw();
    return Rw();
}

long DiffractionDataSingleCrystal::GetLSQFunctionCount() const
{
    return 1;
}

// There is a single function, so the index is ignored. Calculated, observed and weight vectors go
// out per reflection, not per twinning group, even with twinning on.
const CrystVector<float>& DiffractionDataSingleCrystal::GetLSQCalc(long)
{
    return GetIcalc();
}

const CrystVector<float>& DiffractionDataSingleCrystal::GetLSQObs(long) const
{
    return iobs_;
}

const CrystVector<float>& DiffractionDataSingleCrystal::GetLSQWeight(long) const
{
    return weight_;
}

} // namespace Tessera
