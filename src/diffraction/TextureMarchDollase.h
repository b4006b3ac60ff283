#pragma once
// March-Dollase preferred orientation of a powder sample: a random part and
// texture phases whose crystallites prefer the direction of a reciprocal
// lattice vector H K L, each with its fraction and March coefficient r (1 for
// no preference). The factor of a reflection at angle alpha to a phase's
// direction is (r^2 cos^2 alpha + sin^2 alpha / r)^(-3/2), weighted by the
// phase's fraction.
#include "diffraction/ScatteringCorr.h"
#include "refinable/ObjRegistry.h"
#include "refinable/RefinableObj.h"

#include <iosfwd>
#include <string>

namespace Tessera {

class TextureMarchDollase;
class TexturePhaseMarchDollase;

// Creates the row window of a texture phase. Installed by the window framework.
using TexturePhaseWindowFactory = WindowPeer* (*)(wxWindow* parent, TexturePhaseMarchDollase* phase,
                                                  TextureMarchDollase* texture);
inline constinit TexturePhaseWindowFactory TexturePhaseWindowHook = nullptr;

// One texture phase; its five values are parameters of the owning texture.
class TexturePhaseMarchDollase {
public:
    TexturePhaseMarchDollase(float fraction, float marchCoeff, float h, float k, float l,
                             TextureMarchDollase& owner);
    TexturePhaseMarchDollase(const TexturePhaseMarchDollase&) = delete;
    TexturePhaseMarchDollase& operator=(const TexturePhaseMarchDollase&) = delete;
    ~TexturePhaseMarchDollase() { WXDeletePeer(); }

    // The phase list looks its members up by name; a phase has none.
    const std::string& GetName() const;

    void WriteXML(std::ostream& out, int indent) const;
    void ReadXML(std::istream& in, const XMLCrystTag& startTag);

    WindowPeer* WXCreate(wxWindow* parent);
    WindowPeer* WXGetPeer() const { return window_; }
    void WXDeletePeer();
    // Called by the window from its destructor.
    void WXForgetPeer() { window_ = nullptr; }

    float fraction;
    float marchCoeff;
    // Miller indices of the preferred direction, not necessarily integers.
    float h, k, l;
    // Length of the direction's Cartesian reciprocal vector, set when an
    // optimization starts.
    float norm = 0.0f;
    TextureMarchDollase* owner;
    float fractionRef = 0.0f, marchCoeffRef = 0.0f, hRef = 0.0f, kRef = 0.0f, lRef = 0.0f;

private:
    WindowPeer* window_ = nullptr;
};

// The texture of one diffraction phase: a correction of its reflections and
// a refinable object (registered) whose parameters are the values of the
// texture phases. The texture owns its phases.
class TextureMarchDollase : public ScatteringCorr, public RefinableObj {
public:
    explicit TextureMarchDollase(ScatteringData& data);
    ~TextureMarchDollase() override;

    // Both answer for both bases: the object's name is always
    // "TextureMarchDollase".
    const std::string& GetName() const override;
    const std::string& GetObjectType() const override;
    void CalcCorr() override;
    // Moves the fractions, March coefficients and directions (three moves in
    // ten), keeping each direction's length.
    void RandomMove(float amplitude) override;
    float GetRestraintCost() const override;
    void WriteXML(std::ostream& out, int indent) const override;
    void ReadXML(std::istream& in, const XMLCrystTag& startTag) override;
    // A direction is refined as a whole or not at all: one free direction
    // parameter frees all three.
    void EnterOptimization(bool allowApproximations, bool second) override;
    void StoreReferenceValues() override;
    // The window of a diffraction phase builds the texture window itself:
    // nothing is created here.
    WindowPeer* WXCreate(wxWindow* parent) override;

    // Adds a phase and its parameters "Fraction_n", "MarchCoeff_n", "H_n",
    // "K_n" and "L_n", n counting phases from 0.
    void AddTexturePhase(float fraction, float marchCoeff, float h, float k, float l);
    long GetTexturePhaseCount() const { return phases_.GetCount(); }
    float GetPhaseFraction(long i) const { return phases_.Get(i)->fraction; }
    float GetPhaseMarchCoeff(long i) const { return phases_.Get(i)->marchCoeff; }
    float GetPhaseH(long i) const { return phases_.Get(i)->h; }
    float GetPhaseK(long i) const { return phases_.Get(i)->k; }
    float GetPhaseL(long i) const { return phases_.Get(i)->l; }
    ObjRegistry<TexturePhaseMarchDollase>& GetPhases() { return phases_; }

private:
    // Moves the direction of phase by a random Cartesian step of 0.01 x
    // amplitude x its norm on each axis, then scales it back to the norm.
    // Returns the ratio norm / (length after the step), or 0 when that length
    // is 0, in which case the direction is left alone.
    float MoveDirection(TexturePhaseMarchDollase& phase, float amplitude);

    ObjRegistry<TexturePhaseMarchDollase> phases_;
    RefinableObjClock textureClock_;
};

} // namespace Tessera
