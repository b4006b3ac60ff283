#pragma once
// The program's own top-level objects that a test (or one fuzz input) made or
// loaded into the global registries, deleted when it goes: the registries
// outlive every test.
#include "diffraction/DiffractionDataSingleCrystal.h"
#include "diffraction/PowderPattern.h"
#include "model/Crystal.h"
#include "optim/OptimizationObj.h"
#include "refinable/ObjRegistry.h"

#include <algorithm>
#include <vector>

// Deletes, when it goes, every member that joined the registry after its construction.
template <class T>
class NewMembers {
public:
    explicit NewMembers(Tessera::ObjRegistry<T>& registry) : registry_(registry), before_(registry.Snapshot()) {}
    ~NewMembers()
    {
        for (T* obj : Created()) delete obj;
    }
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

private:
    Tessera::ObjRegistry<T>& registry_;
    std::vector<T*> before_;
};

// The objects made per top-level registry; deleted in the reverse of file
// order, so that an object goes before the objects it refers to. The powder
// components that no pattern took (read, but never referred to) go after the
// patterns, which delete their own.
struct NewTopLevelObjects {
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
};
