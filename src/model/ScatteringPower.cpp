/*
 * Gives each scattering power a process-wide id and holds the state that the kinds of power share.
 * Construction claims an id and destruction returns it; the count, the in-use flags, the pointer
 * table and the registry change together, so that GetScatteringPower can turn an id into a live
 * object. Colours take two steps: a name is stored first, and LookUpRGBColour later turns it into
 * the values used for drawing.
 */
#include "model/ScatteringPower.h"

#include "model/ColourTable.h"
#include "refinable/TesseraException.h"

#include <iostream>

namespace Tessera {

constinit int ScatteringPowerCount = 0;
constinit ScatteringPower* ScatteringPowerTable[MaxScatteringPowerCount] = {};

// The constructor of a power reaches these flags before it finishes, so for a power with static
// storage they are destroyed after it, and its destructor can still clear its own flag.
CrystVector<bool>& ScatteringPowerInUse()
{
    static CrystVector<bool> flags = [] {
        CrystVector<bool> cleared(MaxScatteringPowerCount);
        cleared.Fill(false);
        return cleared;
    }();
    return flags;
}

ObjRegistry<ScatteringPower>& ScatteringPowerRegistry()
{
    static ObjRegistry<ScatteringPower> registry("Global ScatteringPower Registry");
    return registry;
}

ObjRegistry<ScatteringPowerAtom>& ScatteringPowerAtomRegistry()
{
    static ObjRegistry<ScatteringPowerAtom> registry("Global ScatteringPowerAtom Registry");
    return registry;
}

ScatteringPower& GetScatteringPower(int id)
{
    const CrystVector<bool>& inUse = ScatteringPowerInUse();
    // The range tests come first so that the flags are not indexed outside their size.
    if (id < 0 || id >= MaxScatteringPowerCount || !inUse(id)) {
        std::cout << id << std::endl << inUse;
        throw TesseraException("GetScatteringPower(i):this Scattering power does not exist !!");
    }
    return *ScatteringPowerTable[id];
}

ScatteringPower::ScatteringPower() : dynPopCorrIndex_(0), biso_(1.0f), isIsotropic_(true), globalId_(-1)
{
    // Raised before the power is in the table or the registry, so a failed
    // construction leaves nothing behind.
    if (ScatteringPowerCount >= MaxScatteringPowerCount) {
        throw TesseraException("ScatteringPower::ScatteringPower()       "
                               "Reached maximum number of ScatteringPower objects (1000!)");
    }
    CrystVector<bool>& inUse = ScatteringPowerInUse();
    // The count check above means that some flag is free, so the search ends inside the table.
    // With ids 0, 1 and 3 taken, the new power gets 2.
    globalId_ = 0;
    while (inUse(globalId_)) ++globalId_;
    ScatteringPowerTable[globalId_] = this;
    inUse(globalId_) = true;
    ++ScatteringPowerCount;
    // A cache keyed by the id may still hold the previous owner's values.
    powerClock_.Tick();
    ScatteringPowerRegistry().Add(this);
    // A virtual call made during construction runs this class's version, so a derived override of
    // the default colour has no effect here.
    SetDefaultColour();
}

ScatteringPower::~ScatteringPower()
{
    ScatteringPowerInUse()(globalId_) = false;
    ScatteringPowerTable[globalId_] = nullptr;
    --ScatteringPowerCount;
    ScatteringPowerRegistry().Remove(this);
}

const std::string& ScatteringPower::GetObjectType() const
{
    static const std::string type = "ScatteringPower";
    return type;
}

// The id, name and colour stay with the target. The id in particular cannot travel with the
// values, because the table maps it to this object's address.
ScatteringPower& ScatteringPower::operator=(const ScatteringPower& other)
{
    dynPopCorrIndex_ = other.dynPopCorrIndex_;
    biso_ = other.biso_;
    isIsotropic_ = other.isIsotropic_;
    return *this;
}

const std::string& ScatteringPower::GetSymbol() const { return GetName(); }

void ScatteringPower::SetBiso(float biso)
{
    powerClock_.Tick();
    biso_ = biso;
}

// The tick happens at the call, not at the write, so a caller should fetch the reference again for
// each edit instead of keeping it.
float& ScatteringPower::GetBisoRef()
{
    powerClock_.Tick();
    return biso_;
}

void ScatteringPower::AssignGeneGroups(const RefinableObj& list, CrystVector<unsigned int>& groups,
                                       unsigned int& next) const
{
    AssignOneGeneGroup(list, groups, next);
}

float ScatteringPower::GetRestraintCost() const
{
    float cost = 0;
    for (long i = 0; i < GetParameterCount(); ++i) cost += GetPar(i).GetReferenceCost();
    return cost;
}

void ScatteringPower::SetDefaultColour() { colourName_ = "White"; }

// The RGB values do not follow the name by themselves, so this has to run after colourName_
// changes.
void ScatteringPower::LookUpRGBColour()
{
    if (const ColourTableRow* row = FindColour(colourName_)) {
        SetRGBColour(row->red, row->green, row->blue);
        return;
    }
    std::cout << "Could not find colour:" << colourName_ << " for ScatteringPower " << GetName()
              << std::endl;
    SetRGBColour(1, 1, 1);
}

void ScatteringPower::SetRGBColour(float red, float green, float blue)
{
    rgbColour_[0] = red;
    rgbColour_[1] = green;
    rgbColour_[2] = blue;
}

} // namespace Tessera
