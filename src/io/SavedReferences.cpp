// Before a save: references that a reload would bind to another object.
// Objects refer to one another by name in the file, and the reader takes the
// last object of that name: a data set's or phase's crystal is looked up among
// the crystals (which the file keeps in registry order), an optimizer's
// objects among all refinable objects of their class (in an order the file
// does not keep). Two objects sharing a name may then swap.
#include "io/SavedReferences.h"

#include "diffraction/DiffractionDataSingleCrystal.h"
#include "diffraction/PowderPattern.h"
#include "diffraction/PowderPatternDiffraction.h"
#include "io/XmlText.h"
#include "model/Crystal.h"
#include "optim/OptimizationObj.h"
#include "refinable/RefinableObjRegistries.h"
#include "refinable/TesseraException.h"

#include <set>
#include <utility>

namespace Tessera {

namespace {

class ReferenceCheck {
public:
    explicit ReferenceCheck(bool tellUser) : tellUser_(tellUser), crystals_(CrystalRegistry().Snapshot()) {}

    // The crystal of a data set or phase.
    void CheckCrystalOf(const ScatteringData& data)
    {
        if (!data.HasAttachedCrystal()) return;
        const Crystal& crystal = data.GetAttachedCrystal();
        if (LastCrystalNamed(crystal.GetName()) != &crystal) Warn(crystal);
    }

    void CheckObjectOfOptimizer(const RefinableObj& obj)
    {
        long sharing = 0;
        for (const RefinableObj* other : RefinableObjRegistry.Snapshot()) {
            if (other->GetName() == obj.GetName() && other->GetObjectType() == obj.GetObjectType()) ++sharing;
        }
        if (sharing > 1) Warn(obj);
    }

private:
    const Crystal* LastCrystalNamed(const std::string& name) const
    {
        for (auto i = crystals_.rbegin(); i != crystals_.rend(); ++i) {
            if ((*i)->GetName() == name) return *i;
        }
        return nullptr;
    }

    // One warning per class and name.
    void Warn(const RefinableObj& obj)
    {
        if (!warned_.insert({obj.GetObjectType(), obj.GetName()}).second) return;
        const std::string text = obj.GetObjectType() + " \"" + obj.GetName() +
                                 "\": other objects share this name, so after loading the file what refers to "
                                 "it may use another of them; please rename them";
        XmlWarn(text);
        if (tellUser_) UserMessageHook(text);
    }

    bool tellUser_;
    std::vector<Crystal*> crystals_;
    std::set<std::pair<std::string, std::string>> warned_;
};

} // namespace

void WarnOfAmbiguousReferences(bool tellUser)
{
    ReferenceCheck check(tellUser);
    for (const DiffractionDataSingleCrystal* data : SingleCrystalDataRegistry().Snapshot()) check.CheckCrystalOf(*data);
    for (const PowderPattern* pattern : PowderPatternRegistry().Snapshot()) {
        for (const PowderPatternComponent* component : pattern->GetComponents().Snapshot()) {
            if (const auto* phase = dynamic_cast<const PowderPatternDiffraction*>(component)) check.CheckCrystalOf(*phase);
        }
    }
    for (const OptimizationObj* optimizer : OptimizationObjRegistry.Snapshot()) {
        for (const RefinableObj* obj : optimizer->GetRefinedObjects().Snapshot()) check.CheckObjectOfOptimizer(*obj);
        for (long i = 0; i < optimizer->GetCostFunctionCount(); ++i) {
            check.CheckObjectOfOptimizer(optimizer->GetCostFunctionObject(i));
        }
    }
}

} // namespace Tessera
