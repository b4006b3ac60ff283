/*
 * Holds what scatterers have in common: a position, an occupancy, a colour and an entry in the
 * global registry from construction to destruction. Coordinates change through the refinable
 * parameter bound to their address, while the occupancy is written directly. The colour name is
 * resolved to RGB when the object is built, and gene groups are handed out by matching a list's
 * parameters to this object's own.
 */
#include "model/Scatterer.h"

#include "model/ColourTable.h"
#include "model/StructureWindows.h"

#include <iostream>
#include <vector>

namespace Tessera {

ObjRegistry<Scatterer>& ScattererRegistry()
{
    // Created on first use, so scatterers with static lifetime can register in any order, and
    // destroyed after them because its construction finishes before theirs.
    static ObjRegistry<Scatterer> registry("Global Scatterer Registry");
    return registry;
}

Scatterer::Scatterer() : position_(3), occupancy_(1), colourName_("White")
{
    position_.Fill(0);
    LookUpRGBColour();
    ScattererRegistry().Add(this);
}

Scatterer::Scatterer(const Scatterer& old)
    : RefinableObj(),
      position_(old.position_),
      occupancy_(old.occupancy_),
      colourName_(old.colourName_),
      ownerCrystal_(old.ownerCrystal_)
{
    // The base is default-built, so its name is copied here by hand, and before the colour
    // look-up, whose failure message prints it.
    SetName(old.GetName());
    LookUpRGBColour();
    ScattererRegistry().Add(this);
}

Scatterer::~Scatterer() { ScattererRegistry().Remove(this); }

const std::string& Scatterer::GetObjectType() const
{
    static const std::string type = "Scatterer";
    return type;
}

void Scatterer::SetX(float x) { MoveCoordinate(position_(0), x); }
void Scatterer::SetY(float y) { MoveCoordinate(position_(1), y); }
void Scatterer::SetZ(float z) { MoveCoordinate(position_(2), z); }

void Scatterer::SetOccupancy(float occupancy)
{
    // Ticks even when the new value equals the old one; no range is checked.
    scattererClock_.Tick();
    occupancy_ = occupancy;
}

const std::string& Scatterer::GetColourName() const { return colourName_; }

const float* Scatterer::GetRGBColour() const { return rgbColour_; }

void Scatterer::LookUpRGBColour()
{
    if (const ColourTableRow* row = FindColour(colourName_)) {
        rgbColour_[0] = row->red;
        rgbColour_[1] = row->green;
        rgbColour_[2] = row->blue;
        return;
    }
    // The message text is kept exactly, misspelling included.
    std::cout << "Could not find colour:" << colourName_ << " for scaterrer " << GetName()
              << std::endl;
    // An unknown colour is drawn white, but colourName_ keeps the unknown name.
    rgbColour_[0] = rgbColour_[1] = rgbColour_[2] = 1;
}

WindowPeer* Scatterer::WXCreate(wxWindow* parent)
{
    if (StructureWindowHook == nullptr) return nullptr;
    peerWindow_ = StructureWindowHook->CreateWXScatterer(parent, this);
    return peerWindow_;
}

void Scatterer::MoveCoordinate(float& coordinate, float value)
{
    // GetPar reports a coordinate that no parameter moves; it is then left alone.
    if (RefinablePar* par = GetPar(&coordinate)) par->MoveTo(value);
}

bool Scatterer::IsOwnParameter(const RefinablePar& par) const
{
    for (long i = 0; i < GetParameterCount(); ++i) {
        // Compares addresses, not names or values, so the list must hold the very same parameter
        // objects, not copies.
        if (&GetPar(i) == &par) return true;
    }
    return false;
}

void Scatterer::AssignSharedGeneGroups(const RefinableObj& list, CrystVector<unsigned int>& groups,
                                       unsigned int& next,
                                       std::initializer_list<const RefParType*> sharedTypes) const
{
    // 0 never names a group: callers start next at 1.
    std::vector<unsigned int> sharedGroups(sharedTypes.size(), 0);
    for (long i = 0; i < list.GetParameterCount(); ++i) {
        const RefinablePar& par = list.GetPar(i);
        if (!IsOwnParameter(par)) continue;
        unsigned int* shared = nullptr;
        std::size_t t = 0;
        for (const RefParType* type : sharedTypes) {
            // The first matching type wins, so a narrower type must come before a broader one that
            // contains it.
            if (par.GetType()->BelongsTo(type)) {
                shared = &sharedGroups[t];
                break;
            }
            ++t;
        }
        if (shared == nullptr) {
            groups(i) = next++;
            continue;
        }
        // A shared number is drawn only when its type first occurs. With next at 1 and own
        // parameters of shared, other and shared type, the groups become 1, 2, 1 and next ends at
        // 3, ready for the next scatterer.
        if (*shared == 0) *shared = next++;
        groups(i) = *shared;
    }
}

} // namespace Tessera
