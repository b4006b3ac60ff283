#pragma once
// The base class of every model object. It owns the object's refinable
// parameters and its saved parameter sets, lists its options, its sub-objects
// (whose parameters are fixed, randomized and optimized with this object's)
// and its clients (the objects that depend on it), and keeps one pointer to its
// window. The optimizer, the save files and the windows drive every model
// object through the virtual interface declared here.
//
// Notes for the model classes:
// - RefinableObj is a virtual base of Scatterer, ScatteringPower,
//   ScatteringData and PowderPatternComponent, so only the most-derived
//   constructor chooses between RefinableObj() and RefinableObj(bool).
// - A model constructor registers the object in its class's global registry
//   (and in TopRefinableObjRegistry) as its very last step, in the
//   most-derived class: a registry that has a window calls the new object's
//   virtual WXCreate at once, and that window reads the whole object.
// - A class that makes an object its sub-object also makes itself a client of
//   that object (AddClient), which the destructor undoes.
#include "refinable/ObjRegistry.h"
#include "refinable/RefObjOpt.h"
#include "refinable/RefParType.h"
#include "refinable/RefinableObjClock.h"
#include "refinable/RefinablePar.h"
#include "refinable/WindowPeer.h"
#include "vector/CrystVector.h"

#include <atomic>
#include <concepts>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

namespace Tessera {

class XMLCrystTag;
class RefinableObj;

// Creates the generic window of a refinable object, for the classes that have
// no window of their own. Installed by the window framework; null until then.
using RefinableObjWindowFactory = WindowPeer* (*)(wxWindow* parent, RefinableObj* obj);
inline constinit RefinableObjWindowFactory RefinableObjWindowHook = nullptr;

class RefinableObj {
public:
    RefinableObj();
    // An object made only for another object's computation passes true and
    // enters no global registry.
    explicit RefinableObj(bool internalUseOnly);
    // A copy would delete every parameter twice.
    RefinableObj(const RefinableObj&) = delete;
    RefinableObj& operator=(const RefinableObj&) = delete;

    // Virtual interface, in slot order.
    virtual ~RefinableObj();
    virtual const std::string& GetObjectType() const;
    virtual const std::string& GetName() const;
    // Also renames the sub-object registry.
    virtual void SetName(const std::string& name);
    // Console listing of the used parameters.
    virtual void Print() const;
    virtual void AddClient(RefinableObj& client);
    virtual void RemoveClient(RefinableObj& client);
    // The second flag is passed on by overriding classes and read by none.
    virtual void EnterOptimization(bool allowApproximations, bool reserved);
    virtual void LeaveOptimization();
    virtual void RandomizeConfiguration();
    virtual void RandomMove(float amplitude);
    virtual long GetCostFunctionCount() const;
    virtual const std::string& GetCostFunctionName(long i) const;
    virtual const std::string& GetCostFunctionDescription(long i) const;
    // Recomputes whatever the inputs made stale; lower is better.
    virtual float GetCostFunctionValue(long i);
    virtual long GetLSQFunctionCount() const;
    virtual const CrystVector<float>& GetLSQCalc(long i);
    virtual const CrystVector<float>& GetLSQObs(long i) const;
    virtual const CrystVector<float>& GetLSQWeight(long i) const;
    // Central difference of GetLSQCalc(i) over the derivative step of par.
    virtual const CrystVector<float>& GetLSQNumericalDerivative(long i, RefinablePar& par);
    // Empty here; every saved class writes and reads its own element.
    virtual void WriteXML(std::ostream& out, int indent) const;
    virtual void ReadXML(std::istream& in, const XMLCrystTag& startTag);
    // Asks the window, if any, to re-read the model; does not recurse.
    virtual void RefreshDisplay();
    // Gives each parameter of list that is one of this object's parameters the
    // next group number; overrides put related parameters into one group.
    virtual void AssignGeneGroups(const RefinableObj& list, CrystVector<unsigned int>& groups,
                                  unsigned int& next) const;
    virtual float GetAuxiliaryCost() const;
    virtual float GetRestraintCost() const;
    virtual void StoreReferenceValues();
    // Brings derived data up to date; here only the sub-objects, in order.
    virtual void PrepareForCalculation();
    // Creates the generic object window and keeps it; nothing while no window
    // factory is installed.
    virtual WindowPeer* WXCreate(wxWindow* parent);

    // Parameter list. A copy of par is stored, without its window.
    void AddParameter(const RefinablePar& par);
    // Stores the pointer itself, for lists that do not own their parameters.
    void AddParameter(RefinablePar* par);
    void AddParametersFrom(RefinableObj& other);
    long GetParameterCount() const { return static_cast<long>(parameters_.size()); }
    long GetParameterCapacity() const { return parameterCapacity_; }
    // No bounds check: callers stay below GetParameterCount(). A template so
    // that a literal index does not compete with the look-up by address.
    template <std::integral Index>
    RefinablePar& GetPar(Index i)
    {
        return *parameters_[i];
    }
    template <std::integral Index>
    const RefinablePar& GetPar(Index i) const
    {
        return *parameters_[i];
    }
    // Index of the parameter that points to value (the highest one when
    // several do, which is reported), or -1.
    long FindPar(const float* value) const;
    // The parameter that points to value; when none does, reports it with the
    // object's listing and returns null.
    RefinablePar* GetPar(const float* value);
    const RefinablePar* GetPar(const float* value) const;
    // Deletes the parameters when owned and every saved set.
    void ClearParameterList();
    void SetOwnsParameters(bool owns) { ownsParameters_ = owns; }
    const RefinableObjClock& GetParameterListClock() const { return parameterListClock_; }

    // By-type operations: this object's parameters in order, then every
    // sub-object in registry order, recursively. Fixing and the step tick no
    // clock; the relative limits tick the parameters' clocks.
    void FixAllParameters();
    void UnfixAllParameters();
    void SetFixedByType(const RefParType* type, bool fixed);
    void SetRelativeLimitsByType(const RefParType* type, float below, float above);
    void SetOptimStepByType(const RefParType* type, float step);

    // Sub-objects and clients. The registries never own their members.
    void AddSubObject(RefinableObj& obj);
    void RemoveSubObject(RefinableObj& obj);
    ObjRegistry<RefinableObj>& GetSubObjects() { return subObjects_; }
    const ObjRegistry<RefinableObj>& GetSubObjects() const { return subObjects_; }
    const ObjRegistry<RefinableObj>& GetClients() const { return clients_; }

    // Options; they are members of the subclasses.
    void AddOption(RefObjOpt* option);
    long GetOptionCount() const { return options_.GetCount(); }
    RefObjOpt& GetOption(long i) { return *options_.Get(i); }
    const RefObjOpt& GetOption(long i) const { return *options_.Get(i); }
    ObjRegistry<RefObjOpt>& GetOptionList() { return options_; }
    const ObjRegistry<RefObjOpt>& GetOptionList() const { return options_; }

    // Read from other threads, for example to refuse commands during a run.
    bool IsInOptimization() const { return inOptimization_; }

    // Saved parameter sets: snapshots of every parameter's value, in stored
    // units and parameter order. A slot index stays valid until the set is
    // cleared. Misuse prints a console line and throws the plain integer 0.
    long CreateRefParSet(const std::string& name);
    void SaveRefParSet(long set);
    // Puts back the parameters that are now free and used.
    void RestoreRefParSet(long set);
    CrystVector<float>* GetRefParSet(long set);
    // The stored value of the i-th free parameter of the last build.
    float GetRefParSetFreeValue(long set, long i) const;
    void ClearRefParSets();

    // Free parameters (not fixed and used), as of the last build.
    void BuildFreeParameterList();
    long GetFreeParameterCount() const { return freeParameterCount_; }
    RefinablePar& GetFreeParameter(long i) { return *parameters_[freeParameterIndex_(i)]; }

    // Clears the moved-in-this-trial flag here and in every sub-object.
    void ClearRandomMoveFlags();
    // Seeds the calling thread's generator with the local minutes * 60 + seconds.
    static void SeedRandomFromClock();
    // True until the first random configuration of the process seeds the
    // generator of the thread that runs it.
    static inline constinit std::atomic<bool> NeedRandomSeed{true};

    WindowPeer* WXGetPeer() const { return peerWindow_; }
    // Deletes the window. The destructor does it before the parameters go;
    // classes whose window shows options or members of their own do it at the
    // end of their destructor body, while those still exist.
    void WXDeletePeer();
    // Called by the window from its destructor.
    void WXForgetPeer() { peerWindow_ = nullptr; }

protected:
    // Gives every parameter of list that is one of this object's parameters
    // one and the same new group number; for the overrides of AssignGeneGroups.
    void AssignOneGeneGroup(const RefinableObj& list, CrystVector<unsigned int>& groups,
                            unsigned int& next) const;

    std::string name_;
    std::atomic<bool> inOptimization_{false};
    ObjRegistry<RefinableObj> subObjects_;
    ObjRegistry<RefinableObj> clients_;
    ObjRegistry<RefObjOpt> options_;
    RefinableObjClock parameterListClock_;
    // This object already moved in the current trial.
    bool randomMoveDone_ = false;
    CrystVector<float> lsqDerivative_;
    WindowPeer* peerWindow_ = nullptr;

private:
    struct SavedSet {
        std::string name;
        CrystVector<float> values;
    };

    void GrowParameterArrayWhenFull();
    void DeleteParameters();
    // The set in that slot; prints the line and throws 0 when the slot is
    // unused or out of the table.
    SavedSet& UsedSet(long set, const char* operation);
    const SavedSet& UsedSet(long set, const char* operation) const;

    std::vector<RefinablePar*> parameters_;
    long parameterCapacity_;
    bool ownsParameters_ = true;
    // One entry per slot; a slot is in use exactly while it holds a set.
    std::vector<std::unique_ptr<SavedSet>> savedSets_;
    long freeParameterCount_ = -1;
    CrystVector<long> freeParameterIndex_;
};

// Helpers over a registry of objects and everything below its members; the
// optimizer uses them to notice that its refined objects changed.
//
// newest becomes the newest of itself, the registry's list clock and, for every
// member in order, the same taken over the member's sub-object registry.
void FindNewestRegistryClock(const ObjRegistry<RefinableObj>& registry, RefinableObjClock& newest);
// newest becomes the newest of itself and the parameter-list clocks of every
// member and, recursively, of the members' sub-objects.
void FindNewestParameterListClock(const ObjRegistry<RefinableObj>& registry,
                                  RefinableObjClock& newest);
// Adds obj and, recursively, its sub-objects to registry (each once).
void RegisterWithSubObjects(RefinableObj& obj, ObjRegistry<RefinableObj>& registry);

} // namespace Tessera
