#pragma once
// The base of everything that stands in a crystal (an atom, a Z-matrix
// molecule, a polyhedron): a refinable object with a fractional position, an
// occupancy, a colour and a list of scattering points.
#include "model/ScatteringComponent.h"
#include "refinable/ObjRegistry.h"
#include "refinable/RefinableObj.h"
#include "refinable/RefinableObjClock.h"
#include "vector/CrystVector.h"

#include <initializer_list>
#include <string>

namespace Tessera {

class Crystal;

class Scatterer : virtual public RefinableObj {
public:
    // Position 0, 0, 0, occupancy 1, colour "White"; enters ScattererRegistry.
    Scatterer();
    // Copies position, occupancy, colour name, owner crystal and name; the
    // clocks start fresh. Enters ScattererRegistry.
    Scatterer(const Scatterer& old);
    Scatterer& operator=(const Scatterer&) = delete;

    // Virtual interface, in slot order.
    // Leaves ScattererRegistry.
    ~Scatterer() override;
    // A new heap copy.
    virtual Scatterer* Clone() const = 0;
    const std::string& GetObjectType() const override;
    virtual int GetComponentCount() const = 0;
    // Brought up to date before it is returned.
    virtual const ScatteringComponentList& GetComponentList() const = 0;
    virtual std::string GetComponentLabel(int i) const = 0;
    // Move the coordinate through its refinable parameter, so that a fixed
    // parameter keeps it and the limits or the period apply.
    virtual void SetX(float x);
    virtual void SetY(float y);
    virtual void SetZ(float z);
    // Ticks the scatterer clock and stores the value directly, whether or not
    // an occupancy parameter is fixed.
    virtual void SetOccupancy(float occupancy);
    void Print() const override = 0;
    virtual const std::string& GetColourName() const;
    // Red, green and blue between 0 and 1.
    virtual const float* GetRGBColour() const;
    virtual void DrawOpenGL(bool onlyIndependent, float xMin, float xMax, float yMin, float yMax,
                            float zMin, float zMax, bool displayEnantiomer) const = 0;
    // (Re)builds the refinable parameters.
    virtual void InitRefParList() = 0;
    // RGB colour from the colour name; an unknown name is reported and gives white.
    virtual void LookUpRGBColour();
    // The scatterer window, through the installed structure-window factory.
    WindowPeer* WXCreate(wxWindow* parent) override;

    float GetX() const { return position_(0); }
    float GetY() const { return position_(1); }
    float GetZ() const { return position_(2); }
    float GetOccupancy() const { return occupancy_; }
    // The stored values by address: windows find the parameters that hold
    // them with FindPar.
    const float& GetXRef() const { return position_.GetDataPointer()[0]; }
    const float& GetYRef() const { return position_.GetDataPointer()[1]; }
    const float& GetZRef() const { return position_.GetDataPointer()[2]; }
    const float& GetOccupancyRef() const { return occupancy_; }

    // Ticked whenever position, occupancy or the parameter list change.
    const RefinableObjClock& GetScattererClock() const { return scattererClock_; }

    // Set by the crystal that takes the scatterer; null until then.
    void SetOwnerCrystal(Crystal& crystal) { ownerCrystal_ = &crystal; }
    Crystal& GetOwnerCrystal() { return *ownerCrystal_; }
    const Crystal& GetOwnerCrystal() const { return *ownerCrystal_; }

protected:
    // Gives each of this scatterer's parameters in list, in list order, a
    // group number drawn from next: the parameters whose type belongs to one
    // of sharedTypes share one number per type, taken when first needed;
    // every other parameter has a number of its own.
    void AssignSharedGeneGroups(const RefinableObj& list, CrystVector<unsigned int>& groups,
                                unsigned int& next,
                                std::initializer_list<const RefParType*> sharedTypes) const;

    // Fractional x, y, z.
    CrystVector<float> position_;
    float occupancy_;
    std::string colourName_;
    float rgbColour_[3] = {};
    // Subclasses attach it to their parameters.
    RefinableObjClock scattererClock_;
    // Ticked whenever the component list is rebuilt.
    mutable RefinableObjClock componentListClock_;
    Crystal* ownerCrystal_ = nullptr;

private:
    void MoveCoordinate(float& coordinate, float value);
    bool IsOwnParameter(const RefinablePar& par) const;
};

// Every scatterer alive, listed but not owned. Built on first use, so that no
// order of start-up can reach it before it exists.
ObjRegistry<Scatterer>& ScattererRegistry();

} // namespace Tessera
