#pragma once
// The simplest scatterer: one scattering point at its own fractional position,
// with an occupancy and one atomic scattering power. Its refinable parameters
// are x, y, z and the occupancy. An atom without power is a dummy: it has no
// occupancy parameter, scatters nothing and draws nothing.
#include "model/Scatterer.h"
#include "model/ScatteringComponent.h"
#include "vector/CrystVector.h"

#include <iosfwd>
#include <string>

namespace Tessera {

class ScatteringPowerAtom;

class Atom : public Scatterer {
public:
    // A dummy at 0, 0, 0 with the parameters x, y and z.
    Atom();
    // Always starts with occupancy 1.
    Atom(float x, float y, float z, const std::string& name, ScatteringPowerAtom* power);
    Atom(const Atom& old);

    ~Atom() override;
    Atom* Clone() const override;
    const std::string& GetObjectType() const override;
    int GetComponentCount() const override { return 1; }
    // Refreshes the one component in place on every call, without allocating.
    const ScatteringComponentList& GetComponentList() const override;
    // The atom's name, whatever i.
    std::string GetComponentLabel(int i) const override;
    // One line: symbol, name, position, then Biso and occupancy or " DUMMY! ".
    void Print() const override;
    // A sphere of a third of the power's radius, in the power's colour, at
    // every symmetry image and lattice translation inside the limits.
    void DrawOpenGL(bool onlyIndependent, float xMin, float xMax, float yMin, float yMax,
                    float zMin, float zMax, bool displayEnantiomer) const override;
    void InitRefParList() override;
    // The atom's window, through the installed structure-window factory.
    WindowPeer* WXCreate(wxWindow* parent) override;
    // One fresh component, then Init with the other atom's values.
    virtual Atom& operator=(const Atom& other);
    void WriteXML(std::ostream& out, int indent) const override;
    void ReadXML(std::istream& in, const XMLCrystTag& startTag) override;
    // x, y and z share one group; the occupancy has its own.
    void AssignGeneGroups(const RefinableObj& list, CrystVector<unsigned int>& groups,
                          unsigned int& next) const override;
    // Sum of the reference costs of the atom's parameters.
    float GetRestraintCost() const override;

    // Stores name and position directly (no renaming side effects). With a
    // power the atom becomes a client of it, takes the occupancy and rebuilds
    // its parameters; without one it becomes a dummy of occupancy 0 and keeps
    // its parameters.
    void Init(float x, float y, float z, const std::string& name, ScatteringPowerAtom* power,
              float occupancy = 1);

    bool IsDummy() const;
    // Null for a dummy.
    ScatteringPowerAtom* GetScatteringPower() const { return power_; }
    // 0.5 Angstrom for a dummy, else the power's radius.
    float GetRadius() const;

private:
    // Always exactly one component.
    mutable ScatteringComponentList componentList_;
    ScatteringPowerAtom* power_ = nullptr;
};

} // namespace Tessera
