/*
 * Implements an object that lists parameters and other objects like itself, and passes many
 * operations down to those sub-objects. RandomMove() works on the index list left by
 * BuildFreeParameterList() and moves again only after ClearRandomMoveFlags(). Saved sets hold
 * parameter values by position, so they go when the parameter list is cleared and are refused when
 * the count differs. Changes to the list tick its clock, which a function at the end gathers over
 * the whole tree.
 */
#include "refinable/RefinableObj.h"

#include "refinable/RefinableObjRegistries.h"
#include "refinable/TesseraException.h"
#include "vector/Formatters.h"
#include "vector/Random.h"

#include <algorithm>
#include <iostream>

namespace Tessera {

namespace {

constexpr long ParameterArrayStep = 100;
constexpr long InitialSavedSetSlots = 1000;
// Added each time the slots run out: the table goes from 1000 to 1110, then to 1220.
constexpr long SavedSetSlotStep = 110;

float RandomFraction()
{
    // Converted before dividing, because an integer division would drop the fraction.
    return float(NextRandom()) / float(RandomMax);
}

} // namespace

RefinableObj::RefinableObj() : RefinableObj(false) {}

// internalUseOnly keeps the object out of the global registry. The destructor need not know which
// case it was, since removing an absent object is ignored.
RefinableObj::RefinableObj(bool internalUseOnly)
    : subObjects_("Registry for sub-objects"),
      clients_("Registry for Clients"),
      parameterCapacity_(ParameterArrayStep),
      savedSets_(InitialSavedSetSlots)
{
    parameters_.reserve(parameterCapacity_);
    if (!internalUseOnly) RefinableObjRegistry.Add(this);
}

RefinableObj::~RefinableObj()
{
    // The window reads the parameters it shows: it goes while they still exist.
    WXDeletePeer();
    DeleteParameters();
    savedSets_.clear();
    RefinableObjRegistry.Remove(this);
    for (long i = 0; i < subObjects_.GetCount(); ++i) subObjects_.Get(i)->RemoveClient(*this);
}

const std::string& RefinableObj::GetObjectType() const
{
    static const std::string type = "RefinableObj";
    return type;
}

const std::string& RefinableObj::GetName() const
{
    return name_;
}

void RefinableObj::SetName(const std::string& name)
{
    name_ = name;
    subObjects_.SetName("Registry for sub-objects of " + name_);
}

void RefinableObj::Print() const
{
    std::cout << "Refinable Object:" << name_ << ", with " << GetParameterCount() << " parameters"
              << std::endl;
    for (long i = 0; i < GetParameterCount(); ++i) {
        const RefinablePar& par = *parameters_[i];
        // Skipped parameters still count, so the number printed is the position in parameters_.
        if (!par.IsUsed()) continue;
        // The formatter leaves the stream fixed with 12 decimals, so the limits
        // below are written that way too.
        std::cout << "#" << i << "#" << par.GetName() << ": "
                  << FormatFloat(par.GetDisplayValue(), 18, 12) << " ";
        if (par.IsFixed()) {
            std::cout << "Fixed";
        } else if (par.HasLimits()) {
            std::cout << "Limited (" << par.GetDisplayMin() << "," << par.GetDisplayMax() << ")";
            if (par.IsPeriodic()) std::cout << ",Periodic";
        }
        std::cout << std::endl;
    }
}

void RefinableObj::AddClient(RefinableObj& client)
{
    clients_.Add(&client);
}

void RefinableObj::RemoveClient(RefinableObj& client)
{
    clients_.Remove(&client);
}

void RefinableObj::EnterOptimization(bool allowApproximations, bool)
{
    // A flag, not a count: however often the object is entered, for example through several
    // parents, one LeaveOptimization() clears it.
    inOptimization_ = true;
    PrepareForCalculation();
    for (long i = 0; i < subObjects_.GetCount(); ++i)
        subObjects_.Get(i)->EnterOptimization(allowApproximations, false);
    if (peerWindow_ != nullptr) peerWindow_->Enable(false);
}

void RefinableObj::LeaveOptimization()
{
    inOptimization_ = false;
    // The final values are shown before the window is enabled again, so nobody edits a stale
    // field.
    RefreshDisplay();
    for (long i = 0; i < subObjects_.GetCount(); ++i) subObjects_.Get(i)->LeaveOptimization();
    if (peerWindow_ != nullptr) peerWindow_->Enable(true);
}

void RefinableObj::RandomizeConfiguration()
{
    // The exchange lets exactly one caller see true, even with several threads, so the generator
    // is seeded here at most once for each time the flag is set.
    if (NeedRandomSeed.exchange(false)) SeedRandomFromClock();
    BuildFreeParameterList();
    for (long i = 0; i < freeParameterCount_; ++i) {
        RefinablePar& par = GetFreeParameter(i);
        if (par.HasLimits()) {
            const float r = RandomFraction();
            // Limits take precedence over a period. Limits 2 and 6 with r = 0.25 give 2 + 0.25 * 4
            // = 3. A free parameter with neither limits nor period keeps its value.
            par.MoveTo(par.GetMin() + r * (par.GetMax() - par.GetMin()));
        } else if (par.IsPeriodic()) {
            const float r = RandomFraction();
            par.MoveTo(r * par.GetPeriod());
        }
    }
    for (long i = 0; i < subObjects_.GetCount(); ++i) subObjects_.Get(i)->RandomizeConfiguration();
}

// Needs a free list built beforehand: after ClearParameterList() the count is -1 and the loop
// moves nothing.
void RefinableObj::RandomMove(float amplitude)
{
    // An object reachable from several refined objects moves once per trial.
    if (randomMoveDone_) return;
    for (long i = 0; i < freeParameterCount_; ++i) {
        const float r = RandomFraction();
        RefinablePar& par = GetFreeParameter(i);
        const float range = 2 * par.GetOptimStep();
        // The shift is spread evenly around zero, up to step times amplitude either way. Step 0.1,
        // amplitude 2 and r = 0.75 give 0.25 * 0.2 * 2 = 0.1.
        par.Shift((r - 0.5f) * range * amplitude);
    }
    for (long i = 0; i < subObjects_.GetCount(); ++i) subObjects_.Get(i)->RandomMove(amplitude);
    // Stays set until ClearRandomMoveFlags(); without that call the next trial would leave this
    // object and its sub-objects where they are.
    randomMoveDone_ = true;
}

long RefinableObj::GetCostFunctionCount() const
{
    return 0;
}

const std::string& RefinableObj::GetCostFunctionName(long) const
{
    // No return follows, so this relies on RaisePlainIntegerError() not coming back.
    RaisePlainIntegerError("RefinableObj::GetCostFunctionName(): Not Found !");
}

const std::string& RefinableObj::GetCostFunctionDescription(long) const
{
    RaisePlainIntegerError("RefinableObj::GetCostFunctionDescription(): Not Found !");
}

float RefinableObj::GetCostFunctionValue(long)
{
    RaisePlainIntegerError("RefinableObj::GetCostFunctionValue(): no cost functions !");
}

long RefinableObj::GetLSQFunctionCount() const
{
    return 0;
}

const CrystVector<float>& RefinableObj::GetLSQCalc(long)
{
    throw TesseraException("Error: called RefinableObj::GetLSQCalc()");
}

const CrystVector<float>& RefinableObj::GetLSQObs(long) const
{
    throw TesseraException("Error: called RefinableObj::GetLSQObs()");
}

const CrystVector<float>& RefinableObj::GetLSQWeight(long) const
{
    throw TesseraException("Error: called RefinableObj::GetLSQWeight()");
}

// Central difference, (f(x+h) - f(x-h)) / 2h, at two GetLSQCalc() calls per derivative. For f = x
// * x at x = 3 with a fixed step of 0.5 it gives (12.25 - 6.25) / 1 = 6. The result lives in a
// member, so the next call overwrites what the returned reference shows.
const CrystVector<float>& RefinableObj::GetLSQNumericalDerivative(long i, RefinablePar& par)
{
    // The step is asked for before every move, so that a step relative to the
    // value follows the moving value.
    par.Shift(par.GetDerivativeStep());
    // Copied into the member, because the second GetLSQCalc() may refill the vector that the first
    // one returned.
    lsqDerivative_ = GetLSQCalc(i);
    par.Shift(-2 * par.GetDerivativeStep());
    lsqDerivative_ -= GetLSQCalc(i);
    par.Shift(par.GetDerivativeStep());
    lsqDerivative_ /= 2 * par.GetDerivativeStep();
    return lsqDerivative_;
}

void RefinableObj::WriteXML(std::ostream&, int) const {}

void RefinableObj::ReadXML(std::istream&, const XMLCrystTag&) {}

void RefinableObj::RefreshDisplay()
{
    if (peerWindow_ != nullptr) peerWindow_->ReadModel();
}

// Gives each entry of list that this object also holds, matched by address, a group of its own.
// With next at 4 and entries 0 and 2 held here, groups(0) = 4, groups(2) = 5 and next ends at 6.
// Other entries are left alone, so several objects can number one list in turn.
void RefinableObj::AssignGeneGroups(const RefinableObj& list, CrystVector<unsigned int>& groups,
                                    unsigned int& next) const
{
    for (long k = 0; k < list.GetParameterCount(); ++k) {
        for (const RefinablePar* own : parameters_) {
            if (&list.GetPar(k) == own) groups(k) = next++;
        }
    }
}

// Puts all entries held here into one shared group: in the same case groups(0) and groups(2) are
// both 4 and next ends at 5.
void RefinableObj::AssignOneGeneGroup(const RefinableObj& list, CrystVector<unsigned int>& groups,
                                      unsigned int& next) const
{
    bool groupTaken = false;
    unsigned int group = 0;
    for (long k = 0; k < list.GetParameterCount(); ++k) {
        const RefinablePar* par = &list.GetPar(k);
        if (std::find(parameters_.begin(), parameters_.end(), par) == parameters_.end()) continue;
        // The number is taken at the first match, so an object with nothing in the list uses none
        // up.
        if (!groupTaken) {
            group = next++;
            groupTaken = true;
        }
        groups(k) = group;
    }
}

float RefinableObj::GetAuxiliaryCost() const
{
    return 0;
}

float RefinableObj::GetRestraintCost() const
{
    return 0;
}

void RefinableObj::StoreReferenceValues()
{
    // Covers this object's own parameters; sub-objects are not visited.
    for (RefinablePar* par : parameters_) par->SetReferenceToCurrent();
}

void RefinableObj::PrepareForCalculation()
{
    for (long i = 0; i < subObjects_.GetCount(); ++i) subObjects_.Get(i)->PrepareForCalculation();
}

WindowPeer* RefinableObj::WXCreate(wxWindow* parent)
{
    if (RefinableObjWindowHook == nullptr) return nullptr;
    peerWindow_ = RefinableObjWindowHook(parent, this);
    return peerWindow_;
}

void RefinableObj::GrowParameterArrayWhenFull()
{
    // Runs before every insertion: the 101st parameter raises the capacity from 100 to 200. The
    // array holds pointers, so growing it does not move the parameters themselves.
    if (GetParameterCount() < parameterCapacity_) return;
    parameterCapacity_ += ParameterArrayStep;
    parameters_.reserve(parameterCapacity_);
}

void RefinableObj::AddParameter(const RefinablePar& par)
{
    GrowParameterArrayWhenFull();
    // The list gets its own heap copy; later changes to the caller's par do not reach it.
    parameters_.push_back(new RefinablePar(par));
    parameterListClock_.Tick();
}

// Takes the pointer itself. While ownsParameters_ is set, DeleteParameters() will delete it, so
// the caller must not delete it as well.
void RefinableObj::AddParameter(RefinablePar* par)
{
    GrowParameterArrayWhenFull();
    parameters_.push_back(par);
    parameterListClock_.Tick();
}

// Shares the parameters instead of copying them: a change through one object shows in the other,
// and at most one of the two may own them.
void RefinableObj::AddParametersFrom(RefinableObj& other)
{
    for (long i = 0; i < other.GetParameterCount(); ++i) AddParameter(&other.GetPar(i));
}

long RefinableObj::FindPar(const float* value) const
{
    // From the last parameter down; a second hit is reported, not returned.
    long found = -1;
    for (long i = GetParameterCount() - 1; i >= 0; --i) {
        if (parameters_[i]->GetValuePointer() != value) continue;
        if (found < 0) {
            found = i;
            continue;
        }
        std::cout << "RefinableObj::FindPar(*f) : "
                  << "found duplicate refinable variable name ! This *cannot* be !!"
                  << static_cast<const void*>(value) << std::endl;
        break;
    }
    return found;
}

RefinablePar* RefinableObj::GetPar(const float* value)
{
    const RefinableObj& self = *this;
    // The cast only removes the const added by the line above; the parameter is stored as
    // non-const.
    return const_cast<RefinablePar*>(self.GetPar(value));
}

// Returns null, after printing the address and the whole object, when no parameter uses this
// value; callers have to test for it.
const RefinablePar* RefinableObj::GetPar(const float* value) const
{
    const long i = FindPar(value);
    if (i >= 0) return parameters_[i];
    std::cout << "RefinableObj::GetPar(*f):Cannot find parameter :"
              << static_cast<const void*>(value) << std::endl;
    Print();
    return nullptr;
}

void RefinableObj::DeleteParameters()
{
    if (!ownsParameters_) return;
    // The array keeps the dead pointers, so a caller must empty it at once or be the destructor.
    for (RefinablePar* par : parameters_) delete par;
}

void RefinableObj::ClearParameterList()
{
    DeleteParameters();
    parameters_.clear();
    // Marks the free list as not built: RandomMove() then does nothing and GetRefParSetFreeValue()
    // raises for every index.
    freeParameterCount_ = -1;
    // Saved values are matched to parameters by position alone and would mean nothing for a new
    // list.
    ClearRefParSets();
    parameterListClock_.Tick();
}

void RefinableObj::FixAllParameters()
{
    for (RefinablePar* par : parameters_) par->SetFixed(true);
    for (long i = 0; i < subObjects_.GetCount(); ++i) subObjects_.Get(i)->FixAllParameters();
}

void RefinableObj::UnfixAllParameters()
{
    for (RefinablePar* par : parameters_) par->SetFixed(false);
    for (long i = 0; i < subObjects_.GetCount(); ++i) subObjects_.Get(i)->UnfixAllParameters();
}

void RefinableObj::SetFixedByType(const RefParType* type, bool fixed)
{
    for (RefinablePar* par : parameters_) {
        // Reaches the whole branch below type: ParTypeTranslation covers the X, Y and Z
        // translations as well.
        if (par->GetType()->BelongsTo(type)) par->SetFixed(fixed);
    }
    for (long i = 0; i < subObjects_.GetCount(); ++i) subObjects_.Get(i)->SetFixedByType(type, fixed);
}

void RefinableObj::SetRelativeLimitsByType(const RefParType* type, float below, float above)
{
    for (RefinablePar* par : parameters_) {
        if (par->GetType()->BelongsTo(type)) par->SetRelativeLimits(below, above);
    }
    for (long i = 0; i < subObjects_.GetCount(); ++i)
        subObjects_.Get(i)->SetRelativeLimitsByType(type, below, above);
}

void RefinableObj::SetOptimStepByType(const RefParType* type, float step)
{
    for (RefinablePar* par : parameters_) {
        if (par->GetType()->BelongsTo(type)) par->SetOptimStep(step);
    }
    for (long i = 0; i < subObjects_.GetCount(); ++i)
        subObjects_.Get(i)->SetOptimStepByType(type, step);
}

// Stores the pointer only. obj must outlive its place in this list, because this object's
// destructor calls RemoveClient() on every sub-object still listed.
void RefinableObj::AddSubObject(RefinableObj& obj)
{
    subObjects_.Add(&obj);
}

void RefinableObj::RemoveSubObject(RefinableObj& obj)
{
    subObjects_.Remove(&obj);
}

void RefinableObj::AddOption(RefObjOpt* option)
{
    options_.Add(option);
}

RefinableObj::SavedSet& RefinableObj::UsedSet(long set, const char* operation)
{
    const RefinableObj& self = *this;
    return const_cast<SavedSet&>(self.UsedSet(set, operation));
}

// Common gate for access by set number: a negative number, one past the table or an empty slot
// raises an error that names the operation.
const RefinableObj::SavedSet& RefinableObj::UsedSet(long set, const char* operation) const
{
    if (set < 0 || set >= static_cast<long>(savedSets_.size()) || savedSets_[set] == nullptr)
        RaisePlainIntegerError(std::string("RefinableObj::") + operation + ": Unknown saved set !");
    return *savedSets_[set];
}

// Takes the lowest empty slot and fills it with the present values, so a new set can be restored
// at once. After ClearRefParSets() numbering starts at 0 again, and an old number may then name a
// different set.
long RefinableObj::CreateRefParSet(const std::string& name)
{
    long slot = 0;
    const long slotCount = static_cast<long>(savedSets_.size());
    while (slot < slotCount && savedSets_[slot] != nullptr) ++slot;
    // Every slot in use: grow the table; existing sets keep their slots.
    if (slot == slotCount) savedSets_.resize(slotCount + SavedSetSlotStep);
    // Must come before SaveRefParSet(), which raises for an empty slot.
    savedSets_[slot] = std::make_unique<SavedSet>();
    savedSets_[slot]->name = name;
    SaveRefParSet(slot);
    return slot;
}

void RefinableObj::SaveRefParSet(long set)
{
    CrystVector<float>& values = UsedSet(set, "SaveRefParSet(long)").values;
    // Reallocates only when the parameter count changed.
    values.Resize(static_cast<int>(GetParameterCount()));
    // Fixed and unused parameters are saved too, which keeps values(i) in step with
    // parameters_[i].
    for (long i = 0; i < GetParameterCount(); ++i) values(i) = parameters_[i]->GetValue();
}

void RefinableObj::RestoreRefParSet(long set)
{
    const CrystVector<float>& values = UsedSet(set, "RestoreRefParSet(long)").values;
    // A set of 5 values is refused once a sixth parameter has been added; saving it again brings
    // the sizes back together.
    if (values.GetElementCount() != GetParameterCount()) {
        RaisePlainIntegerError(
            "RefinableObj::RestoreRefParSet(long): saved set does not match the parameter list !");
    }
    for (long i = 0; i < GetParameterCount(); ++i) {
        RefinablePar& par = *parameters_[i];
        // A parameter that is fixed or unused now keeps its present value, even if it was free
        // when the set was saved.
        if (!par.IsFixed() && par.IsUsed()) par.SetValue(values(i));
    }
}

// The pointer stays valid when the slot table grows, since each set is a separate heap object, but
// not after ClearRefParSets().
CrystVector<float>* RefinableObj::GetRefParSet(long set)
{
    return &UsedSet(set, "GetRefParSet(long)").values;
}

// Here i counts free parameters, not all of them. With parameters 0 to 3 and 1 fixed, the free
// list is 0, 2, 3, so i = 1 reads values(2).
float RefinableObj::GetRefParSetFreeValue(long set, long i) const
{
    const CrystVector<float>& values = UsedSet(set, "GetRefParSetFreeValue(long,long)").values;
    // The range of i is tested first, so freeParameterIndex_ is not read outside the built part.
    if (i < 0 || i >= freeParameterCount_ || freeParameterIndex_(i) >= values.GetElementCount()) {
        RaisePlainIntegerError("RefinableObj::GetRefParSetFreeValue(long,long): "
                               "saved set does not match the parameter list !");
    }
    return values(freeParameterIndex_(i));
}

void RefinableObj::ClearRefParSets()
{
    // Empties the slots but keeps the table at its size.
    for (std::unique_ptr<SavedSet>& set : savedSets_) set.reset();
}

// Records which parameters are free at this moment, so it has to run again after one is added,
// fixed or released. Sub-objects keep lists of their own.
void RefinableObj::BuildFreeParameterList()
{
    freeParameterCount_ = 0;
    // Sized for the case that all are free; only the first freeParameterCount_ entries hold
    // indices.
    freeParameterIndex_.Resize(static_cast<int>(GetParameterCount()));
    for (long i = 0; i < GetParameterCount(); ++i) {
        const RefinablePar& par = *parameters_[i];
        if (!par.IsFixed() && par.IsUsed()) freeParameterIndex_(freeParameterCount_++) = i;
    }
}

void RefinableObj::ClearRandomMoveFlags()
{
    randomMoveDone_ = false;
    for (long i = 0; i < subObjects_.GetCount(); ++i) subObjects_.Get(i)->ClearRandomMoveFlags();
}

void RefinableObj::SeedRandomFromClock()
{
    SeedRandom(LocalMinutesSecondsSeed());
}

void RefinableObj::WXDeletePeer()
{
    // The window calls WXForgetPeer() from its destructor; forget it first.
    WindowPeer* window = peerWindow_;
    peerWindow_ = nullptr;
    delete window;
}

// Raises newest to the latest list clock found in the registry and everything below it. The
// caller's starting value counts too: it stays if nothing is newer.
void FindNewestRegistryClock(const ObjRegistry<RefinableObj>& registry, RefinableObjClock& newest)
{
    if (registry.GetListClock() > newest) newest = registry.GetListClock();
    for (long i = 0; i < registry.GetCount(); ++i)
        FindNewestRegistryClock(registry.Get(i)->GetSubObjects(), newest);
}

// The same walk for parameter lists: it reports added or cleared parameters, not changes of
// registry membership.
void FindNewestParameterListClock(const ObjRegistry<RefinableObj>& registry,
                                  RefinableObjClock& newest)
{
    for (long i = 0; i < registry.GetCount(); ++i) {
        const RefinableObj& member = *registry.Get(i);
        if (member.GetParameterListClock() > newest) newest = member.GetParameterListClock();
        FindNewestParameterListClock(member.GetSubObjects(), newest);
    }
}

// Lists obj before its sub-objects, depth first. One reachable by several paths is listed once, as
// Add() ignores repeats, but its branch is walked each time, so the sub-objects must not form a
// cycle.
void RegisterWithSubObjects(RefinableObj& obj, ObjRegistry<RefinableObj>& registry)
{
    registry.Add(&obj);
    for (long i = 0; i < obj.GetSubObjects().GetCount(); ++i)
        RegisterWithSubObjects(*obj.GetSubObjects().Get(i), registry);
}

} // namespace Tessera
