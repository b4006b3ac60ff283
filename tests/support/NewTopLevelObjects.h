#pragma once
// The program's own top-level objects that a test (or one fuzz input) made or
// loaded into the global registries, deleted when it goes: the registries
// outlive every test.
#include "diffraction/DiffractionDataSingleCrystal.h"
#include "diffraction/PowderPattern.h"
#include "model/Crystal.h"
#include "model/Scatterer.h"
#include "model/ScatteringPower.h"
#include "optim/OptimizationObj.h"
#include "refinable/ObjRegistry.h"
#include "refinable/RefinableObjRegistries.h"

#include <algorithm>
#include <vector>

// Deletes, when it goes, every member that joined the registry after its construction.
template <class T>
class NewMembers {
public:
    explicit NewMembers(Tessera::ObjRegistry<T>& registry) : registry_(registry), before_(registry.Snapshot()) {}
    ~NewMembers() { DeleteCreated(); }
    NewMembers(const NewMembers&) = delete;
    NewMembers& operator=(const NewMembers&) = delete;

    std::vector<T*> Created() const
    {
        std::vector<T*> created;
        for (T* obj : registry_.Snapshot()) {
            if (std::find(before_.begin(), before_.end(), obj) == before_.end()) created.push_back(obj);
        }
        return created;
    }
    long Count() const { return long(Created().size()); }
    void DeleteCreated()
    {
        for (T* obj : Created()) delete obj;
    }

private:
    Tessera::ObjRegistry<T>& registry_;
    std::vector<T*> before_;
};

// The objects made per top-level registry; deleted in the reverse of file
// order, so that an object goes before the objects it refers to. The powder
// components that no pattern took (read, but never referred to) go after the
// patterns, which delete their own.
struct NewTopLevelObjects {
    // What the objects own (scatterers, powers, components) must go with them.
    long refinableCount = Tessera::RefinableObjRegistry.GetCount();
    long powerCount = Tessera::ScatteringPowerRegistry().GetCount();
    long scattererCount = Tessera::ScattererRegistry().GetCount();

    NewMembers<Tessera::Crystal> crystals{Tessera::CrystalRegistry()};
    NewMembers<Tessera::DiffractionDataSingleCrystal> singleCrystalData{Tessera::SingleCrystalDataRegistry()};
    NewMembers<Tessera::PowderPatternComponent> unattachedComponents{Tessera::PowderPatternComponentRegistry()};
    NewMembers<Tessera::PowderPattern> patterns{Tessera::PowderPatternRegistry()};
    NewMembers<Tessera::OptimizationObj> optimizers{Tessera::OptimizationObjRegistry};

    std::vector<long> Counts() const
    {
        return {crystals.Count(), singleCrystalData.Count(), patterns.Count(), optimizers.Count()};
    }
    long Count() const { return crystals.Count() + singleCrystalData.Count() + patterns.Count() + optimizers.Count(); }

    // Deletes everything made so far, in the destructor's order, and tells
    // whether every refinable object, scatterer and scattering power made
    // with it went too.
    bool DeleteAllAndCheck()
    {
        optimizers.DeleteCreated();
        patterns.DeleteCreated();
        unattachedComponents.DeleteCreated();
        singleCrystalData.DeleteCreated();
        crystals.DeleteCreated();
        return Tessera::RefinableObjRegistry.GetCount() == refinableCount &&
               Tessera::ScatteringPowerRegistry().GetCount() == powerCount &&
               Tessera::ScattererRegistry().GetCount() == scattererCount;
    }
};
