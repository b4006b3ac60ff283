// The computing half of ScatteringData: angles, per-power factors,
// geometrical structure factors and their sum into F.
#include "diffraction/PhaseSums.h"
#include "diffraction/Radiation.h"
#include "diffraction/ScatteringData.h"
#include "diffraction/TabulatedSinCos.h"
#include "model/Crystal.h"
#include "model/ScatteringPower.h"
#include "model/SpaceGroup.h"
#include "refinable/TesseraException.h"

#include <algorithm>
#include <cmath>
#include <iostream>

namespace Tessera {
namespace {

// The comparison is exact on purpose: the smallest change of a coordinate, or of the occupancy and
// dynamical correction that make up the weight, must force a new geometrical sum. The power is
// compared by address, so a change inside the same power is not seen here;
// CheckScatteringComponents finds it through the clock of the power.
bool SameComponent(const ScatteringComponent& a, const ScatteringComponent& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z && a.occupancy == b.occupancy && a.power == b.power
           && a.dynamicalCorrection == b.dynamicalCorrection;
}

// The obverse rhombohedral centring (2/3, 1/3, 1/3), (1/3, 2/3, 2/3), in
// twelfths, in either order.
bool HasObverseCentring(const SymOpsRecord& ops)
{
    // Row 0 is taken to be the zero translation, so only rows 1 and 2 are tested. The reverse
    // setting fails the test and goes through the general cosine sum in SumGeometricalFactors.
    if (ops.translationCount != 3) return false;
    const auto is = [&](int row, int x, int y, int z) {
        return ops.translations[row][0] == x && ops.translations[row][1] == y && ops.translations[row][2] == z;
    };
    return (is(1, 8, 4, 4) && is(2, 4, 8, 8)) || (is(1, 4, 8, 8) && is(2, 8, 4, 4));
}

// Sets every entry to 0, including the ones no loop over the used reflections will write, which is
// how the entries beyond them come to be 0.
void ResizeToZero(CrystVector<float>& v, long n)
{
    v.Resize(static_cast<int>(n));
    v.Fill(0);
}

} // namespace

// CheckScatteringComponents raises it as well, so the message may name CalcSinThetaLambda when
// another method was the one that stopped.
void ScatteringData::RaiseNoCrystal()
{
    throw TesseraException("ScatteringData::CalcSinThetaLambda()       Cannot compute sin(theta)/lambda : there is "
                           "no crystal affected to this       ScatteringData object yet.");
}

// The reciprocal matrix turns h, k, l into a Cartesian vector whose length is 1/d, and half of
// that is sin(theta)/lambda. With b(0,0) = 0.2 and no other contribution, reflection 2 0 0 gives x
// = 0.4 and 0.2 for sin(theta)/lambda; a wavelength of 1.5 then gives sin(theta) = 0.3 and theta =
// 0.305 radians.
void ScatteringData::CalcSinThetaLambda()
{
    if (crystal == nullptr) RaiseNoCrystal();
    if (reflectionCount == 0)
        throw TesseraException(
            "ScatteringData::CalcSinThetaLambda()       Cannot compute sin(theta)/lambda : there are no reflections !");
    const Radiation& radiation = GetRadiation();
    // The cached angles stand only while they are newer than all three inputs: the wavelength, the
    // index list and the lattice parameters. The two checks above come first, so a missing crystal
    // or an empty list raises even when the cache is current.
    if (clockTheta > radiation.GetWavelengthClock() && clockTheta > clockHkl
        && clockTheta > crystal->GetLatticeParClock())
        return;

    const CrystMatrix<float>& b = crystal->GetReciprocalMatrix();
    const int n = static_cast<int>(reflectionCount);
    reflOrthX.Resize(n);
    reflOrthY.Resize(n);
    reflOrthZ.Resize(n);
    sinThetaLambda.Resize(n);
    for (int r = 0; r < n; ++r) {
        const float x = b(0, 0) * h(r) + b(0, 1) * k(r) + b(0, 2) * l(r);
        const float y = b(1, 0) * h(r) + b(1, 1) * k(r) + b(1, 2) * l(r);
        const float z = b(2, 0) * h(r) + b(2, 1) * k(r) + b(2, 2) * l(r);
        reflOrthX(r) = x;
        reflOrthY(r) = y;
        reflOrthZ(r) = z;
        sinThetaLambda(r) = 0.5f * std::sqrt(x * x + y * y + z * z);
    }

    // Only the first wavelength defines theta, even if the radiation holds several.
    const float lambda = radiation.GetWavelength()(0);
    // Written as a negated comparison so that a NaN wavelength is refused along with 0 and
    // negative values. The clock has not ticked at this point, so the next call starts again
    // instead of trusting half-filled arrays.
    if (!(lambda > 0)) RaisePlainIntegerError("Wavelength not given in ScatteringData::CalcSinThetaLambda() !");
    theta.Resize(n);
    for (int r = 0; r < n; ++r) {
        const float sinTheta = sinThetaLambda(r) * lambda;
        // A sine above 1 means that this wavelength cannot reach the reflection. It gets pi,
        // larger than anything asin returns (at most pi/2), where asin itself would give NaN.
        theta(r) = sinTheta > 1 ? 3.1415927f : std::asin(sinTheta);
    }
    clockTheta.Tick();
}

// Like the four getters after it, this returns a reference into the cache: a later recalculation
// changes the values behind it. It raises when there is no crystal or no reflection.
const CrystVector<float>& ScatteringData::GetReflectionOrthX() const
{
    const_cast<ScatteringData*>(this)->CalcSinThetaLambda();
    return reflOrthX;
}

const CrystVector<float>& ScatteringData::GetReflectionOrthY() const
{
    const_cast<ScatteringData*>(this)->CalcSinThetaLambda();
    return reflOrthY;
}

const CrystVector<float>& ScatteringData::GetReflectionOrthZ() const
{
    const_cast<ScatteringData*>(this)->CalcSinThetaLambda();
    return reflOrthZ;
}

const CrystVector<float>& ScatteringData::GetSinThetaLambda() const
{
    const_cast<ScatteringData*>(this)->CalcSinThetaLambda();
    return sinThetaLambda;
}

const CrystVector<float>& ScatteringData::GetTheta() const
{
    const_cast<ScatteringData*>(this)->CalcSinThetaLambda();
    return theta;
}

// Compares the present state with what the last call remembered and with the clocks of the
// results. It only ever raises the need flags; they are lowered where the work is done, so a stage
// that was skipped or stopped by an exception stays due.
void ScatteringData::CheckScatteringComponents()
{
    if (crystal == nullptr) RaiseNoCrystal();
    const ScatteringComponentList& list = crystal->GetComponentList();
    componentList = &list;
    const int count = list.GetComponentCount();

    // A different number of components settles the matter at once; with equal numbers the lists
    // are compared position by position, so a mere change of order also counts as a change.
    if (count != lastComponentList.GetComponentCount()) {
        needGeomStructFactors = true;
    } else {
        for (int i = 0; i < count; ++i) {
            if (!SameComponent(list(i), lastComponentList(i))) {
                needGeomStructFactors = true;
                break;
            }
        }
    }

    // Compact index of the powers in use, in increasing order of global id;
    // components without a power scatter nothing and take no index.
    long idCount = 0;
    for (int i = 0; i < count; ++i)
        if (list(i).power != nullptr) idCount = std::max<long>(idCount, list(i).power->GetGlobalId() + 1);
    // Scratch kept from call to call: this runs several times per trial.
    thread_local CrystVector<long> index, ids;
    // Three passes build the index: all ids start at -1, those in use are marked 0, and the marks
    // are then numbered upwards. With powers of global id 2 and 5 in use, index becomes -1 -1 0 -1
    // -1 1 and ids becomes 2 5. The numbering pass moves forward only, so the 0 it gives to the
    // first power is not taken for a mark again.
    index.Resize(static_cast<int>(idCount));
    index.Fill(-1);
    for (int i = 0; i < count; ++i)
        if (list(i).power != nullptr) index(list(i).power->GetGlobalId()) = 0;
    long used = 0;
    for (long id = 0; id < idCount; ++id)
        if (index(id) == 0) index(id) = used++;
    ids.Resize(static_cast<int>(used));
    for (long id = 0; id < idCount; ++id)
        if (index(id) >= 0) ids(index(id)) = id;

    // The tests go from cheap to costly: size of the index, its contents, then the clock of each
    // power in use. The clocks are looked up only when the set of powers is the same, because a
    // changed set makes every per-power factor stale anyway.
    bool powersChanged = index.GetElementCount() != powerIndex.GetElementCount();
    if (!powersChanged) {
        bool sameContents = true;
        for (int id = 0; id < index.GetElementCount() && sameContents; ++id) sameContents = index(id) == powerIndex(id);
        if (!sameContents) {
            std::cout << "->Contents of index has changed!" << std::endl;
            powersChanged = true;
        } else {
            for (int i = 0; i < ids.GetElementCount() && !powersChanged; ++i)
                powersChanged = GetScatteringPower(static_cast<int>(ids(i))).GetPowerClock() > clockScattFactor;
        }
    }
    if (powersChanged) {
        needResonantTerms = true;
        needTemperatureFactors = true;
        needScatteringFactors = true;
    }
    powerIndex = index;
    powerIds = ids;
    powerCount = used;
    // Only the outer size is adjusted here, and the new entries are empty vectors. A changed count
    // implies a changed index and a changed component list, so the flags that refill all four
    // arrays are already up.
    for (std::vector<CrystVector<float>>* perPower :
         {&scatteringFactor, &temperatureFactor, &geomStructFactReal, &geomStructFactImag})
        if (static_cast<long>(perPower->size()) != powerCount) perPower->assign(powerCount, CrystVector<float>());

    const Radiation& radiation = GetRadiation();
    const RefinableObjClock& wavelengthClock = radiation.GetWavelengthClock();
    const RefinableObjClock& typeClock = radiation.GetRadiationTypeClock();
    const RefinableObjClock& latticeClock = crystal->GetLatticeParClock();
    // Scattering and temperature factors are tabulated per reflection, so they go stale with the
    // index list and with the lattice, which moves sin(theta)/lambda.
    if (clockScattFactor < wavelengthClock || clockScattFactor < clockHkl || clockScattFactor < latticeClock)
        needScatteringFactors = true;
    if (clockThermicFact < wavelengthClock || clockThermicFact < clockHkl || clockThermicFact < latticeClock)
        needTemperatureFactors = true;
    // f' is added into the scattering factors, so new resonant terms always require new scattering
    // factors; raising the first flag without the second would leave the old f' in them.
    if (clockScattFactor < typeClock || clockScattFactorResonant < typeClock
        || clockScattFactorResonant < wavelengthClock) {
        needResonantTerms = true;
        needScatteringFactors = true;
    }
    if (clockStructFactor < clockHkl) needGeomStructFactors = true;
    // An edit of the space group changes the images of every component.
    if (crystal->GetSpaceGroup().GetChangeClock() > clockGeomStructFact) needGeomStructFactors = true;

    // The copy is taken only after the comparison above; it is what the next call compares with.
    lastComponentList = list;

    // Must come before the clock test below, since this call is what ticks that clock when the
    // count changes. A smaller count needs new sums too, because the entries beyond it have to
    // become 0.
    GetUsedReflectionCount();
    if (clockGeomStructFact < clockUsedReflectionCount) needGeomStructFactors = true;
}

// Keeps one f' and one f'' per power, the same for all reflections: only element 0 of what the
// power returns is read.
void ScatteringData::CalcFPrimeTerms()
{
    if (!needResonantTerms) return;
    const int count = static_cast<int>(powerCount);
    fPrime.Resize(count);
    fSecond.Resize(count);
    if (GetRadiation().GetWavelength()(0) == 0) {
        fPrime.Fill(0);
        fSecond.Fill(0);
        return;
    }
    for (int i = 0; i < count; ++i) {
        const ScatteringPower& power = GetScatteringPower(static_cast<int>(powerIds(i)));
        fPrime(i) = power.GetFPrime(*this, -1)(0);
        fSecond(i) = power.GetFDoublePrime(*this, -1)(0);
    }
    needResonantTerms = false;
    needStructFactorSum = true;
    clockScattFactorResonant.Tick();
}

// The stored factor is the one the power returns plus f', which is why the resonant terms are
// brought up to date first. f'' stays apart, as it enters the sum with a phase of 90 degrees.
void ScatteringData::CalcScatteringFactors()
{
    if (!needScatteringFactors) return;
    CalcFPrimeTerms();
    scatteringFactor.assign(powerCount, CrystVector<float>());
    for (long i = 0; i < powerCount; ++i) {
        scatteringFactor[i] = GetScatteringPower(static_cast<int>(powerIds(i))).GetScatteringFactor(*this, -1);
        scatteringFactor[i] += fPrime(i);
    }
    needScatteringFactors = false;
    needStructFactorSum = true;
    clockScattFactor.Tick();
}

// One factor per reflection for each power, in the compact order of powerIds, so that index p
// means the same power here as in the scattering factors and the geometrical sums.
void ScatteringData::CalcDebyeWallerFactors()
{
    if (!needTemperatureFactors) return;
    temperatureFactor.assign(powerCount, CrystVector<float>());
    for (long i = 0; i < powerCount; ++i)
        temperatureFactor[i] = GetScatteringPower(static_cast<int>(powerIds(i))).GetDebyeWallerFactor(*this, -1);
    needTemperatureFactors = false;
    needStructFactorSum = true;
    clockThermicFact.Tick();
}

// The factor multiplies the amplitude F, not the intensity: exp(-B s^2) with s =
// sin(theta)/lambda. With B = 2 and s = 0.5 it is exp(-0.5) = 0.607, so F squared falls by 0.368.
void ScatteringData::CalcGlobalDebyeWaller()
{
    CalcSinThetaLambda();
    if (clockGlobalBiso < clockGlobalBisoFactor && clockTheta < clockGlobalBisoFactor
        && clockUsedReflectionCount < clockGlobalBisoFactor)
        return;
    const int n = static_cast<int>(reflectionCount);
    globalBisoFactor.Resize(n);
    // Beyond the used reflections the factor is 1, so that F stays 0 there.
    globalBisoFactor.Fill(1);
    for (long r = 0; r < usedReflectionCount; ++r) {
        const float s = sinThetaLambda(r);
        globalBisoFactor(r) = std::exp(-globalBiso * s * s);
    }
    clockGlobalBisoFactor.Tick();
}

// Uses the used reflection count as it stands, so the caller must have refreshed it;
// CalcStructureFactors does so through CheckScatteringComponents.
void ScatteringData::CalcGeometricalStructureFactors(const ScatteringComponentList& list, const SpaceGroup& spaceGroup,
                                                     const CrystVector<long>& componentPowerIndex,
                                                     std::vector<CrystVector<float>>& real,
                                                     std::vector<CrystVector<float>>& imag, bool useFast)
{
    SumGeometricalFactors(list, spaceGroup, componentPowerIndex, real, imag, useFast, usedReflectionCount);
    clockGeomStructFact.Tick();
}

// Sums the phases over the images that neither the inversion nor the lattice translations produce,
// then puts those two back as factors: first the translations, then the inversion with the phase
// of its centre. This saves summing images whose contribution is known in closed form.
void ScatteringData::SumGeometricalFactors(const ScatteringComponentList& list, const SpaceGroup& spaceGroup,
                                           const CrystVector<long>& componentPowerIndex,
                                           std::vector<CrystVector<float>>& real,
                                           std::vector<CrystVector<float>>& imag, bool useFast,
                                           long reflections) const
{
    const int images = spaceGroup.GetSymmetricCount(true, true);
    const int translations = spaceGroup.GetTranslationCount();
    if (useFast) InitTabulatedSinCos();

    // The number of outputs is the largest index plus 1, and at least 1: indices -1, 0, 2 give 3.
    // The output vectors are enlarged when too short but not shortened, so entries from the index
    // `powers` upwards keep their old contents.
    long powers = 1;
    for (int c = 0; c < componentPowerIndex.GetElementCount(); ++c)
        powers = std::max(powers, componentPowerIndex(c) + 1);
    if (static_cast<long>(real.size()) < powers) real.resize(powers);
    if (static_cast<long>(imag.size()) < powers) imag.resize(powers);
    for (long p = 0; p < powers; ++p) {
        ResizeToZero(real[p], reflectionCount);
        ResizeToZero(imag[p], reflectionCount);
    }

    const bool centric = spaceGroup.HasInversionCenter();
    const bool shiftedCentre = centric && !spaceGroup.IsCenterAtOrigin();
    // The inversion maps r to t - r: its centre is t / 2, t being in twelfths.
    float centre[3] = {0, 0, 0};
    // A translation of 6 twelfths puts the centre at 6 / 24 = 0.25, half of the translation of
    // 1/2.
    for (int i = 0; i < 3; ++i)
        centre[i] = static_cast<float>(spaceGroup.GetOperations().inversionTranslation[i]) / 24;

    // The symmetry images of every component that scatters, measured from
    // the centre of inversion.
    // Reused from call to call: a structure solution sums at every trial.
    thread_local std::vector<int> power, pointCount;
    thread_local std::vector<float> weight, points;
    thread_local std::vector<float*> realSums, imagSums;
    power.clear();
    pointCount.clear();
    weight.clear();
    points.clear();
    for (int c = 0; c < list.GetComponentCount(); ++c) {
        // A component without a power takes no entry in any of these arrays, so their positions
        // run over the scattering components and not over the list.
        if (componentPowerIndex(c) < 0) continue;
        const ScatteringComponent& component = list(c);
        power.push_back(static_cast<int>(componentPowerIndex(c)));
        weight.push_back(component.occupancy * component.dynamicalCorrection);
        pointCount.push_back(images);
        // The images are written as consecutive x, y, z triples. The address for
        // ExpandSymmetricPositions is taken after the resize, because growing the vector may move
        // it.
        const size_t first = points.size();
        points.resize(first + 3 * static_cast<size_t>(images));
        spaceGroup.ExpandSymmetricPositions(component.x, component.y, component.z, true, true, &points[first]);
        // Seen from the centre, the images come in pairs r and -r, whose sines cancel. The phase
        // of the shift is restored at the end of the method.
        if (shiftedCentre)
            for (size_t i = first; i < points.size(); ++i) points[i] -= centre[(i - first) % 3];
    }
    // These raw pointers stay valid only as long as no output vector is resized, so they are
    // collected after all the sizing above.
    realSums.resize(powers);
    imagSums.resize(powers);
    for (long p = 0; p < powers; ++p) {
        realSums[p] = real[p].GetDataPointer();
        imagSums[p] = imag[p].GetDataPointer();
    }
    const PhaseSumInput input{reflections,
                              twoPiH.GetDataPointer(),
                              twoPiK.GetDataPointer(),
                              twoPiL.GetDataPointer(),
                              intH.GetDataPointer(),
                              intK.GetDataPointer(),
                              intL.GetDataPointer(),
                              static_cast<int>(power.size()),
                              power.data(),
                              weight.data(),
                              pointCount.data(),
                              points.data(),
                              !centric};
    if (useFast)
        AddPhaseSumsTabulated(input, realSums.data(), imagSums.data());
    else
        AddPhaseSumsExact(input, realSums.data(), imagSums.data());

    // Lattice translations: the factor sum over t of exp(2 pi i h.t), which is real.
    if (translations > 1) {
        // Starts at 1 for the zero translation, which is why the general loop begins at row 1.
        CrystVector<float> lattice(static_cast<int>(reflections));
        lattice.Fill(1);
        const int number = spaceGroup.GetNumber();
        // For the two obverse centrings the sum is 1 + 2 cos(2 pi (h - k - l) / 3), one cosine in
        // place of two. Reflection 1 1 0 has h - k - l = 0 and gets 3; reflection 1 0 0 gets 1 + 2
        // cos(120 degrees) = 0 and is extinct.
        if (number >= 143 && number <= 167 && HasObverseCentring(spaceGroup.GetOperations())) {
            for (long r = 0; r < reflections; ++r)
                lattice(r) += 2 * std::cos((twoPiH(r) - twoPiK(r) - twoPiL(r)) / 3);
        } else {
            const CrystMatrix<float> t = spaceGroup.GetTranslationVectors();
            // The sines are left out because the translations of a lattice come with their
            // opposites, so they cancel. For the centring (1/2, 1/2, 1/2), reflection 1 0 0 gives
            // 1 + cos(pi) = 0 and 1 1 0 gives 1 + cos(2 pi) = 2.
            for (int j = 1; j < translations; ++j)
                for (long r = 0; r < reflections; ++r)
                    lattice(r) += std::cos(twoPiH(r) * t(j, 0) + twoPiK(r) * t(j, 1) + twoPiL(r) * t(j, 2));
        }
        for (long p = 0; p < powers; ++p)
            for (long r = 0; r < reflections; ++r) {
                // For a centric group the imaginary part is left alone: it is either 0 or derived
                // below from the real part, which already carries this factor.
                real[p](r) *= lattice(r);
                if (!centric) imag[p](r) *= lattice(r);
            }
    }

    if (centric) {
        // Each image stands for itself and its inverted partner, whose cosines are equal.
        for (long p = 0; p < powers; ++p)
            for (long r = 0; r < reflections; ++r) real[p](r) *= 2;
        if (shiftedCentre) {
            for (long r = 0; r < reflections; ++r) {
                // Multiplies the real sum by exp(i psi), psi being the phase of the centre. With
                // the centre at x = 0.25 and reflection 1 0 0, psi is pi/2 and the whole sum moves
                // into the imaginary part.
                const float psi = twoPiH(r) * centre[0] + twoPiK(r) * centre[1] + twoPiL(r) * centre[2];
                const float c = std::cos(psi);
                const float s = std::sin(psi);
                for (long p = 0; p < powers; ++p) {
                    // The imaginary part must be taken before the next statement overwrites the
                    // real one.
                    imag[p](r) = real[p](r) * s;
                    real[p](r) *= c;
                }
            }
        }
    }
}

// Flags first, then angles, then the stale stages, then the sum over powers. Any stage that did
// work raises needStructFactorSum, so when nothing changed the call ends after the checks and F is
// kept.
void ScatteringData::CalcStructureFactors()
{
    CheckScatteringComponents();
    CalcSinThetaLambda();

    if (needGeomStructFactors) {
        const ScatteringComponentList& list = *componentList;
        thread_local CrystVector<long> componentPowerIndex;
        componentPowerIndex.Resize(list.GetComponentCount());
        // Translates the power of each component into its compact index; -1 makes the summation
        // skip the component.
        for (int c = 0; c < list.GetComponentCount(); ++c)
            componentPowerIndex(c) = list(c).power == nullptr ? -1 : powerIndex(list(c).power->GetGlobalId());
        CalcGeometricalStructureFactors(list, crystal->GetSpaceGroup(), componentPowerIndex, geomStructFactReal,
                                        geomStructFactImag, useFastTrig);
        needStructFactorSum = true;
    }

    CalcScatteringFactors();
    CalcFPrimeTerms();
    CalcDebyeWallerFactors();
    CalcGlobalDebyeWaller();
    // The global factor is multiplied into F in place, so a change of it alone still requires
    // rebuilding F from the stage results.
    if (clockGlobalBisoFactor > clockStructFactor) needStructFactorSum = true;

    if (!needStructFactorSum) return;
    ResizeToZero(fcalcReal, reflectionCount);
    ResizeToZero(fcalcImag, reflectionCount);
    for (long p = 0; p < powerCount; ++p) {
        const CrystVector<float>& gr = geomStructFactReal[p];
        const CrystVector<float>& gi = geomStructFactImag[p];
        const CrystVector<float>& f = scatteringFactor[p];
        const CrystVector<float>& t = temperatureFactor[p];
        const float f2 = fSecond(p);
        // Adds t (gr + i gi)(f + i f''), where f already contains f'. With t = 1, gr = 3, gi = 1,
        // f = 10 and f'' = 2, the real part gains 30 - 2 = 28 and the imaginary part 10 + 6 = 16.
        // When f'' is ignored only the products with f remain, 30 and 10.
        for (long r = 0; r < usedReflectionCount; ++r) {
            if (ignoreImagScattFact) {
                fcalcReal(r) += gr(r) * t(r) * f(r);
                fcalcImag(r) += gi(r) * t(r) * f(r);
            } else {
                fcalcReal(r) += t(r) * (gr(r) * f(r) - gi(r) * f2);
                fcalcImag(r) += t(r) * (gi(r) * f(r) + gr(r) * f2);
            }
        }
    }
    needStructFactorSum = false;
    needGeomStructFactors = false;
    CalcGlobalDebyeWaller();
    // Correct only on a freshly built sum; applied to an F kept from before, the factor would
    // count twice.
    fcalcReal *= globalBisoFactor;
    fcalcImag *= globalBisoFactor;
    clockStructFactor.Tick();
}

const CrystVector<float>& ScatteringData::GetStructureFactorReal()
{
    CalcStructureFactors();
    return fcalcReal;
}

const CrystVector<float>& ScatteringData::GetStructureFactorImag()
{
    CalcStructureFactors();
    return fcalcImag;
}

// The squares have a clock of their own, so they are computed only when asked for and once per new
// F.
const CrystVector<float>& ScatteringData::GetStructureFactorSq()
{
    CalcStructureFactors();
    if (!(clockStructFactorSq > clockStructFactor)) {
        ResizeToZero(fcalcSq, reflectionCount);
        for (long r = 0; r < usedReflectionCount; ++r)
            fcalcSq(r) = fcalcReal(r) * fcalcReal(r) + fcalcImag(r) * fcalcImag(r);
        clockStructFactorSq.Tick();
    }
    return fcalcSq;
}

// The flag itself is not watched by any clock. Resetting these two makes the next
// CheckScatteringComponents find the geometrical sums stale, and recomputing them forces the new
// sum in which the flag takes effect.
void ScatteringData::SetIgnoreImagScattFact(bool ignore)
{
    ignoreImagScattFact = ignore;
    clockGeomStructFact.Reset();
    clockStructFactor.Reset();
}

} // namespace Tessera
