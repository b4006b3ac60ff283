/*
 * Corrects intensities for preferred orientation with the March-Dollase function, summed over
 * several texture phases plus an untextured remainder. Each phase keeps its fraction, coefficient
 * and direction in plain fields that refinable parameters point at; changes made through the
 * parameters reach CalcCorr by way of textureClock_. During an optimization, EnterOptimization
 * must run first, since it records the direction lengths that RandomMove preserves and
 * GetRestraintCost divides by. The restraint measures the drift from the values last saved by
 * StoreReferenceValues.
 */
#include "diffraction/TextureMarchDollase.h"

#include "diffraction/ScatteringData.h"
#include "model/Crystal.h"
#include "refinable/RefParType.h"
#include "vector/Random.h"

#include <cmath>
#include <iostream>
#include <string>

namespace Tessera {

namespace {

// Callers subtract 0.5 to get a shift centred on 0.
float RandomFraction() { return static_cast<float>(NextRandom()) / static_cast<float>(RandomMax); }

float Length(float x, float y, float z) { return std::sqrt(x * x + y * y + z * z); }

} // namespace

TexturePhaseMarchDollase::TexturePhaseMarchDollase(float fraction, float marchCoeff, float h, float k,
                                                   float l, TextureMarchDollase& owner)
    : fraction(fraction), marchCoeff(marchCoeff), h(h), k(k), l(l), owner(&owner)
{
}

const std::string& TexturePhaseMarchDollase::GetName() const
{
    static const std::string name;
    return name;
}

// Without an installed hook there is no window and the result is null.
WindowPeer* TexturePhaseMarchDollase::WXCreate(wxWindow* parent)
{
    if (TexturePhaseWindowHook == nullptr) return nullptr;
    window_ = TexturePhaseWindowHook(parent, this, owner);
    return window_;
}

void TexturePhaseMarchDollase::WXDeletePeer()
{
    // The window calls WXForgetPeer() from its destructor; forget it first.
    WindowPeer* window = window_;
    window_ = nullptr;
    delete window;
}

TextureMarchDollase::TextureMarchDollase(ScatteringData& data) : ScatteringCorr(data) {}

// The phases are allocated in AddTexturePhase and belong to this object.
TextureMarchDollase::~TextureMarchDollase() { phases_.DeleteAll(); }

const std::string& TextureMarchDollase::GetName() const
{
    static const std::string name = "TextureMarchDollase";
    return name;
}

const std::string& TextureMarchDollase::GetObjectType() const { return GetName(); }

// The parameters hold the addresses of the fields of the phase, so the phase lives on the heap and
// must not move while they exist. Names carry the number of phases present before this one: the
// first phase gets Fraction_0, MarchCoeff_0 and so on.
void TextureMarchDollase::AddTexturePhase(float fraction, float marchCoeff, float h, float k, float l)
{
    auto* phase = new TexturePhaseMarchDollase(fraction, marchCoeff, h, k, l, *this);
    RefinableObj::Print();
    const std::string n = std::to_string(phases_.GetCount());
    const struct {
        const char* name;
        float* value;
        float min, max;
        bool limited;
        float step;
    } table[] = {
        {"Fraction_", &phase->fraction, 0.0f, 1.0f, true, 0.01f},
        {"MarchCoeff_", &phase->marchCoeff, 0.01f, 100.0f, true, 0.01f},
        {"H_", &phase->h, -10.0f, 10.0f, false, 0.1f},
        {"K_", &phase->k, -10.0f, 10.0f, false, 0.1f},
        {"L_", &phase->l, -10.0f, 10.0f, false, 0.1f},
    };
    for (const auto& row : table) {
        RefinablePar par(row.name + n, row.value, row.min, row.max, ParTypeIntensityCorrection, 0,
                         row.limited, true, true, false, 1.0f, 1.0f);
        // This link is what makes CalcCorr notice a changed parameter.
        par.AttachClock(textureClock_);
        par.SetDerivativeStep(1e-7f);
        par.SetOptimStep(row.step);
        AddParameter(par);
    }
    RefinableObj::Print();
    phases_.Add(phase);
}

void TextureMarchDollase::CalcCorr()
{
    // Asked for before the clock test, because the call itself may tick the clock of the used
    // count.
    const long usedCount = data_->GetUsedReflectionCount();
    if (textureClock_ < corrClock_ && data_->GetUsedReflectionCountClock() < corrClock_
        && data_->GetThetaClock() < corrClock_) {
        return;
    }
    // Fractions adding up to less than 1 leave the rest as randomly oriented powder: 0.6 gives a
    // constant 0.4. Above 1 there is no random part and the fractions are scaled down, so that 0.9
    // and 0.6 weigh 0.6 and 0.4.
    float sum = 0.0f;
    for (long p = 0; p < phases_.GetCount(); ++p) sum += phases_.Get(p)->fraction;
    float randomPart = 0.0f;
    if (sum < 1.0f) {
        randomPart = 1.0f - sum;
        sum = 1.0f;
    }
    corr_.Resize(static_cast<int>(data_->GetReflectionCount()));
    corr_.Fill(randomPart);

    const CrystVector<float>& x = data_->GetReflectionOrthX();
    const CrystVector<float>& y = data_->GetReflectionOrthY();
    const CrystVector<float>& z = data_->GetReflectionOrthZ();
    CrystVector<float> length(static_cast<int>(usedCount));
    for (long j = 0; j < usedCount; ++j) length(j) = Length(x(j), y(j), z(j));

    for (long p = 0; p < phases_.GetCount(); ++p) {
        const TexturePhaseMarchDollase& phase = *phases_.Get(p);
        const float r = phase.marchCoeff;
        // With c the cosine between reflection and texture direction, b c^2 + a equals r^2 c^2 +
        // (1 - c^2) / r. A coefficient r = 1 gives 1 for every reflection. With r = 2 a reflection
        // along the direction gets 4^-1.5 = 0.125, and one perpendicular to it 0.5^-1.5 = 2.83.
        const float a = 1.0f / r;
        const float b = r * r - 1.0f / r;
        const float weight = phase.fraction / sum;
        // The direction is converted on a copy: h, k and l are what the
        // direction parameters point at.
        float dx = phase.h, dy = phase.k, dz = phase.l;
        data_->GetAttachedCrystal().MillerToCartesian(dx, dy, dz);
        const float norm = Length(dx, dy, dz);
        if (norm == 0.0f) {
            // No direction, no preference: the phase adds its weight as is.
            std::cout << "TextureMarchDollase: texture phase " << p
                      << " has the direction 0 0 0: no preferred orientation" << std::endl;
            for (long j = 0; j < usedCount; ++j) corr_(j) += weight;
            continue;
        }
        dx /= norm;
        dy /= norm;
        dz /= norm;
        for (long j = 0; j < usedCount; ++j) {
            const float c = (dx * x(j) + dy * y(j) + dz * z(j)) / length(j);
            corr_(j) += weight * std::pow(b * c * c + a, -1.5f);
        }
    }
    corrClock_.Tick();
}

// Shifts the direction in Cartesian space, where a step means the same along every axis, then
// scales it back to the length phase.norm. With amplitude 1 and norm 2, each axis moves by at most
// 0.02. The result is norm / shifted length, or 0 when there is no direction and nothing was
// moved.
float TextureMarchDollase::MoveDirection(TexturePhaseMarchDollase& phase, float amplitude)
{
    float x = phase.h, y = phase.k, z = phase.l;
    const Crystal& crystal = data_->GetAttachedCrystal();
    crystal.MillerToCartesian(x, y, z);
    for (float* axis : {&x, &y, &z}) *axis += (RandomFraction() - 0.5f) * 0.02f * amplitude * phase.norm;
    const float length = Length(x, y, z);
    if (length == 0.0f) return 0.0f;
    const float s = phase.norm / length;
    x *= s;
    y *= s;
    z *= s;
    crystal.CartesianToMiller(x, y, z);
    GetPar(&phase.h)->MoveTo(x);
    GetPar(&phase.k)->MoveTo(y);
    GetPar(&phase.l)->MoveTo(z);
    return s;
}

void TextureMarchDollase::RandomMove(float amplitude)
{
    // One call does the work until the flag is cleared again. The flag is set even when the draw
    // below decides against moving, which happens in about 7 calls out of 10.
    if (randomMoveDone_) return;
    if (RandomFraction() < 0.3f) {
        for (long p = 0; p < phases_.GetCount(); ++p) {
            TexturePhaseMarchDollase& phase = *phases_.Get(p);
            RefinablePar& fraction = *GetPar(&phase.fraction);
            RefinablePar& march = *GetPar(&phase.marchCoeff);
            const bool directionFree =
                !GetPar(&phase.h)->IsFixed() || !GetPar(&phase.k)->IsFixed() || !GetPar(&phase.l)->IsFixed();
            if (!fraction.IsFixed()) {
                fraction.Shift((RandomFraction() - 0.5f) * 2.0f * fraction.GetOptimStep() * amplitude);
            }
            if (!march.IsFixed() && directionFree) {
                // The coefficient grows in the ratio the direction vector did.
                const float s = MoveDirection(phase, amplitude);
                // If the shifted vector was 1% too long, s is about 0.99 and the coefficient grows
                // by 1%. An s of 0 means there was no direction to move, so the coefficient stays.
                if (s != 0.0f) march.MoveTo(phase.marchCoeff / s);
            } else {
                if (!march.IsFixed()) {
                    // With a fixed direction the coefficient varies by itself, by at most 0.6% of
                    // its value at amplitude 1.
                    march.MoveTo(phase.marchCoeff * (1.0f + (RandomFraction() - 0.5f) * 0.012f * amplitude));
                }
                if (directionFree) MoveDirection(phase, amplitude);
            }
        }
    }
    randomMoveDone_ = true;
}

void TextureMarchDollase::EnterOptimization(bool allowApproximations, bool second)
{
    for (long p = 0; p < phases_.GetCount(); ++p) {
        TexturePhaseMarchDollase& phase = *phases_.Get(p);
        RefinablePar* direction[] = {GetPar(&phase.h), GetPar(&phase.k), GetPar(&phase.l)};
        // MoveDirection changes h, k and l together, so one free component frees all three.
        if (!direction[0]->IsFixed() || !direction[1]->IsFixed() || !direction[2]->IsFixed()) {
            for (RefinablePar* par : direction) par->SetFixed(false);
        }
        float x = phase.h, y = phase.k, z = phase.l;
        data_->GetAttachedCrystal().MillerToCartesian(x, y, z);
        phase.norm = Length(x, y, z);
    }
    RefinableObj::EnterOptimization(allowApproximations, second);
}

void TextureMarchDollase::StoreReferenceValues()
{
    for (long p = 0; p < phases_.GetCount(); ++p) {
        TexturePhaseMarchDollase& phase = *phases_.Get(p);
        phase.fractionRef = phase.fraction;
        phase.marchCoeffRef = phase.marchCoeff;
        phase.hRef = phase.h;
        phase.kRef = phase.k;
        phase.lRef = phase.l;
    }
}

// A fraction that is off by 0.04 costs 1. The coefficient is compared by its logarithm, so
// doubling and halving cost the same, about 56.6; this needs positive coefficients.
float TextureMarchDollase::GetRestraintCost() const
{
    float cost = 0.0f;
    for (long p = 0; p < phases_.GetCount(); ++p) {
        const TexturePhaseMarchDollase& phase = *phases_.Get(p);
        const float fraction = 25.0f * (phase.fractionRef - phase.fraction);
        const float march = 25.0f * std::log10(phase.marchCoeffRef / phase.marchCoeff);
        cost += fraction * fraction + march * march;
        // A direction without length has no scale to compare with.
        if (phase.norm == 0.0f) continue;
        // The conversion is linear, so the difference of the two directions can be converted
        // directly.
        float x = phase.h - phase.hRef, y = phase.k - phase.kRef, z = phase.l - phase.lRef;
        data_->GetAttachedCrystal().MillerToCartesian(x, y, z);
        cost += 25.0f * (x * x + y * y + z * z) / phase.norm;
    }
    return cost;
}

WindowPeer* TextureMarchDollase::WXCreate(wxWindow*) { return WXGetPeer(); }

} // namespace Tessera
