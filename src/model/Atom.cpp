/*
 * Keeps one scattering point's position, occupancy and power, and offers them as refinable
 * parameters, as a one-entry component list and as a drawn sphere. The value constructor, the copy
 * constructor and assignment all go through Init, which, given a power, has InitRefParList build
 * parameters that point at the atom's own members. The power is held both in power_ and in the
 * component: IsDummy reads the component, and drawing, printing and the radius ask it before they
 * use power_.
 */
#include "model/Atom.h"

#include "model/Crystal.h"
#include "model/DrawPlacement.h"
#include "model/ScatteringPowerAtom.h"
#include "model/StructureWindows.h"
#include "refinable/RefParType.h"
#include "refinable/RefinablePar.h"
#include "vector/Formatters.h"

#include <iostream>

namespace Tessera {

namespace {

constexpr float DummyRadius = 0.5f;

} // namespace

// The component list has to exist before the call, because InitRefParList reads component 0
// through IsDummy.
Atom::Atom() : componentList_(1) { InitRefParList(); }

Atom::Atom(float x, float y, float z, const std::string& name, ScatteringPowerAtom* power)
    : componentList_(1)
{
    Init(x, y, z, name, power, 1);
}

// The RefinableObj base starts empty instead of being copied: parameters hold the addresses of the
// values they refine, so Init has to build new ones on this atom's members.
Atom::Atom(const Atom& old) : RefinableObj(), Scatterer(old), componentList_(1)
{
    Init(old.GetX(), old.GetY(), old.GetZ(), old.GetName(), old.power_, old.GetOccupancy());
}

Atom::~Atom() = default;

Atom* Atom::Clone() const { return new Atom(*this); }

const std::string& Atom::GetObjectType() const
{
    static const std::string type = "Atom";
    return type;
}

Atom& Atom::operator=(const Atom& other)
{
    // Taken first: other may be this atom.
    const std::string name = other.GetName();
    const float x = other.GetX();
    const float y = other.GetY();
    const float z = other.GetZ();
    const float occupancy = other.GetOccupancy();
    ScatteringPowerAtom* power = other.power_;
    // Brings the list back to exactly one entry before Init writes to component 0.
    componentList_.Clear();
    ++componentList_;
    Init(x, y, z, name, power, occupancy);
    return *this;
}

void Atom::Init(float x, float y, float z, const std::string& name, ScatteringPowerAtom* power,
                float occupancy)
{
    // The name and the component's power must be set before InitRefParList runs: it builds the
    // occupancy's name from the first and decides by the second whether there is an occupancy
    // parameter at all.
    name_ = name;
    power_ = power;
    componentList_(0).power = power;
    position_(0) = x;
    position_(1) = y;
    position_(2) = z;
    if (power == nullptr) {
        occupancy_ = 0;
        return;
    }
    power->AddClient(*this);
    occupancy_ = occupancy;
    InitRefParList();
    scattererClock_.Tick();
}

// Builds the list anew, so settings made on the earlier parameter objects are lost.
void Atom::InitRefParList()
{
    scattererClock_.Tick();
    ClearParameterList();
    const char* names[3] = {"x", "y", "z"};
    const RefParType* types[3] = {ParTypeTranslationX, ParTypeTranslationY, ParTypeTranslationZ};
    for (int i = 0; i < 3; ++i) {
        RefinablePar coordinate(names[i], &position_(i), 0, 1, types[i], 0, false, false, true, true,
                                1, 1);
        coordinate.AttachClock(scattererClock_);
        AddParameter(coordinate);
    }
    if (IsDummy()) return;
    // The name is fixed when the list is built: an atom called O1 gets "O1occup", next to plain x,
    // y and z.
    RefinablePar occupancy(GetName() + "occup", &occupancy_, 0.01f, 1, ParTypeOccupancy, 0, true,
                           true, true, false, 1, 1);
    occupancy.AttachClock(scattererClock_);
    occupancy.SetOptimStep(0.2f);
    occupancy.SetSigma(0.1f);
    occupancy.SetRestrainedToReference(true);
    AddParameter(occupancy);
}

const ScatteringComponentList& Atom::GetComponentList() const
{
    // Position and occupancy reach the component only here, and the clock ticks even if nothing
    // has changed. Callers share the one list, so a later call changes what an earlier reference
    // shows.
    ScatteringComponent& component = componentList_(0);
    component.x = position_(0);
    component.y = position_(1);
    component.z = position_(2);
    component.occupancy = occupancy_;
    componentListClock_.Tick();
    return componentList_;
}

std::string Atom::GetComponentLabel(int) const { return GetName(); }

bool Atom::IsDummy() const { return componentList_(0).power == nullptr; }

float Atom::GetRadius() const
{
    // The component's power is the one that scatters; a dummy has none.
    if (IsDummy()) return DummyRadius;
    return power_->GetRadius();
}

void Atom::Print() const
{
    const bool dummy = IsDummy();
    std::cout << "Atom (" << FormatString(dummy ? "----" : power_->GetSymbol(), 4) << ") :"
              << FormatString(GetName(), 16) << " at : " << FormatFloat(GetX(), 10, 4)
              << FormatFloat(GetY(), 10, 4) << FormatFloat(GetZ(), 10, 4);
    if (dummy) {
        std::cout << " DUMMY! ";
    } else {
        std::cout << ", Biso=" << FormatFloat(power_->GetBiso(), 10, 4)
                  << ", Popu=" << FormatFloat(GetOccupancy(), 10, 4);
    }
    std::cout << std::endl;
}

void Atom::DrawOpenGL(bool onlyIndependent, float xMin, float xMax, float yMin, float yMax, float zMin,
                      float zMax, bool displayEnantiomer) const
{
    DrawSink* sink = CurrentDrawSink();
    if (sink == nullptr || IsDummy()) return;
    // The power's colour, not the scatterer's own.
    const float* rgb = power_->GetRGBColour();
    const float colour[4] = {rgb[0], rgb[1], rgb[2], 1.0f};
    sink->Material(DrawFace::Front, MaterialProperty::AmbientAndDiffuse, colour);
    const float sign = displayEnantiomer ? -1.0f : 1.0f;
    const Crystal& crystal = GetOwnerCrystal();
    const DrawLimits limits{xMin, xMax, yMin, yMax, zMin, zMax};
    // The centre is a copy because the conversion to Cartesian coordinates overwrites it in place;
    // the mirroring is then applied to the Cartesian values.
    for (Point3 centre : AtomSphereCentres(crystal.GetSpaceGroup(), {GetX(), GetY(), GetZ()}, onlyIndependent,
                                           limits)) {
        crystal.FractionalToCartesian(centre.x, centre.y, centre.z);
        // Saving and restoring the matrix around each sphere keeps the translations from adding up
        // from one image to the next.
        sink->PushMatrix();
        sink->Translate(Mirrored(centre, sign));
        sink->Sphere(GetRadius() / 3, 10, 10);
        sink->PopMatrix();
    }
}

WindowPeer* Atom::WXCreate(wxWindow* parent)
{
    // Without an installed factory the result is null and peerWindow_ stays as it was.
    if (StructureWindowHook == nullptr) return nullptr;
    peerWindow_ = StructureWindowHook->CreateWXAtom(parent, this);
    return peerWindow_;
}

void Atom::AssignGeneGroups(const RefinableObj& list, CrystVector<unsigned int>& groups,
                            unsigned int& next) const
{
    AssignSharedGeneGroups(list, groups, next, {ParTypeTranslation});
}

float Atom::GetRestraintCost() const
{
    float cost = 0;
    for (long i = 0; i < GetParameterCount(); ++i) cost += GetPar(i).GetReferenceCost();
    return cost;
}

} // namespace Tessera
