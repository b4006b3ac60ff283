#pragma once
// What scatters at a scattering component: for the reflections of a data set
// the scattering factor, the temperature factor and the resonant terms, and
// for drawing a radius and a colour. Every power carries a process-wide id,
// by which the structure factors find it again.
#include "refinable/ObjRegistry.h"
#include "refinable/RefinableObj.h"
#include "refinable/RefinableObjClock.h"
#include "vector/CrystVector.h"

#include <string>

namespace Tessera {

class ScatteringData;
class ScatteringPowerAtom;

class ScatteringPower : virtual public RefinableObj {
public:
    // Takes the lowest free global id and enters the id table and
    // ScatteringPowerRegistry. Raises while 1000 powers are alive. The power
    // clock starts ticked, so that nothing cached for an earlier power of the
    // same id passes for this one.
    ScatteringPower();
    ScatteringPower(const ScatteringPower&) = delete;

    // Virtual interface, in slot order.
    // Frees the id for the next power and leaves ScatteringPowerRegistry.
    ~ScatteringPower() override;
    const std::string& GetObjectType() const override;
    // Copies the dynamical-correction index, Biso and the isotropic flag.
    virtual ScatteringPower& operator=(const ScatteringPower& other);
    // The int argument of the four per-reflection operations is reserved:
    // every caller passes -1.
    // One value per reflection of the data.
    virtual CrystVector<float> GetScatteringFactor(const ScatteringData& data,
                                                   int reserved) const = 0;
    // At zero angle; radiation type 0 neutron, 1 X-ray, 2 electron.
    virtual float GetForwardScatteringFactor(int radiationType) const = 0;
    virtual CrystVector<float> GetDebyeWallerFactor(const ScatteringData& data,
                                                    int reserved) const = 0;
    // The resonant terms f' and f'', each one value for the whole data set
    // as a 1 x 1 matrix.
    virtual CrystMatrix<float> GetFPrime(const ScatteringData& data, int reserved) const = 0;
    virtual CrystMatrix<float> GetFDoublePrime(const ScatteringData& data, int reserved) const = 0;
    // The object's name here.
    virtual const std::string& GetSymbol() const;
    // Ticks the power clock, then stores.
    virtual void SetBiso(float biso);
    // In Angstrom.
    virtual float GetRadius() const = 0;
    // All parameters of this power that appear in list share one new group.
    void AssignGeneGroups(const RefinableObj& list, CrystVector<unsigned int>& groups,
                          unsigned int& next) const override;
    // Sum of the reference costs of the power's parameters.
    float GetRestraintCost() const override;
    virtual void InitRefParList() = 0;
    // Colour name "White"; the RGB values are left to LookUpRGBColour.
    virtual void SetDefaultColour();
    // RGB colour from the colour name; an unknown name is reported and gives white.
    virtual void LookUpRGBColour();

    float GetBiso() const { return biso_; }
    // Ticks the power clock and hands out Biso for writing (the power's window
    // edits it in place).
    float& GetBisoRef();
    // Biso by address, without a tick: windows find its parameter with FindPar.
    const float& GetBisoValueRef() const { return biso_; }
    int GetDynPopCorrIndex() const { return dynPopCorrIndex_; }
    int GetGlobalId() const { return globalId_; }
    const RefinableObjClock& GetPowerClock() const { return powerClock_; }
    const std::string& GetColourName() const { return colourName_; }
    const float* GetRGBColour() const { return rgbColour_; }
    // Leaves the colour name alone.
    void SetRGBColour(float red, float green, float blue);

protected:
    // Groups powers for the crystal's dynamical occupancy correction and
    // anti-bump table; the atomic number for atoms.
    int dynPopCorrIndex_;
    // Square Angstrom.
    float biso_;
    bool isIsotropic_;
    int globalId_;
    // Ticked when Biso or the tabulated coefficients change.
    RefinableObjClock powerClock_;
    std::string colourName_;
    float rgbColour_[3] = {};
};

inline constexpr int MaxScatteringPowerCount = 1000;

// Powers alive in the process.
extern int ScatteringPowerCount;
// The power of each global id; valid while its in-use flag is set.
extern ScatteringPower* ScatteringPowerTable[MaxScatteringPowerCount];
// One flag per global id, true while that power exists.
CrystVector<bool>& ScatteringPowerInUse();

// The power with that global id. An id that is out of range or whose power
// was destroyed prints the id and every in-use flag, then raises.
ScatteringPower& GetScatteringPower(int id);

// Every scattering power alive, and every atomic one. Built on first use, so
// that no order of start-up can reach one before it exists; never owners.
ObjRegistry<ScatteringPower>& ScatteringPowerRegistry();
ObjRegistry<ScatteringPowerAtom>& ScatteringPowerAtomRegistry();

} // namespace Tessera
