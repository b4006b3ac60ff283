// Top-level objects refer to crystals (a data set, a powder phase, an
// optimizer), and no order of destruction is known in advance: either order
// must leave no dangling pointer behind.
#include "diffraction/DiffractionDataSingleCrystal.h"
#include "diffraction/PowderPattern.h"
#include "diffraction/PowderPatternDiffraction.h"
#include "model/Crystal.h"
#include "optim/MonteCarloObj.h"
#include "refinable/TesseraException.h"
#include "support/ConsoleCapture.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace Tessera;

namespace {

// A right angle in radians, pi / 2.
constexpr float Right = 1.5707964f;

// Returns a raw pointer that the caller must delete, since the tests choose the moment of
// destruction themselves.
Crystal* NewCrystal()
{
    return new Crystal(5, 6, 7, Right, Right, Right, "P 1", "c");
}

// What refers to the crystal, made on it; deleting it is the other half.
struct Dependent {
    const char* what;
    // Returns void* so that unrelated classes fit in one table.
    std::function<void*(Crystal&)> make;
    // Must cast back to the very type that make created, because deleting through void* would run
    // no destructor.
    std::function<void(void*)> destroy;
};

} // namespace

// Runs each kind of dependent twice with a new crystal, once deleting the crystal first and once
// last. A pointer left behind would be followed by the second destructor.
TEST(DestructionOrder, ADependentAndItsCrystalGoInEitherOrder)
{
    const Dependent dependents[] = {
        {"single-crystal data set", [](Crystal& c) -> void* { return new DiffractionDataSingleCrystal(c); },
         [](void* p) { delete static_cast<DiffractionDataSingleCrystal*>(p); }},
        {"powder pattern with a phase",
         [](Crystal& c) -> void* {
             auto* pattern = new PowderPattern;
             auto* phase = new PowderPatternDiffraction;
             phase->AttachCrystal(c);
             // The pattern is linked to the crystal only through this phase.
             pattern->AddComponent(*phase);
             return pattern;
         },
         [](void* p) { delete static_cast<PowderPattern*>(p); }},
        {"optimizer refining it",
         [](Crystal& c) -> void* {
             auto* optimizer = new MonteCarloObj("run");
             optimizer->AddObjectToOptimize(c);
             return optimizer;
         },
         [](void* p) { delete static_cast<MonteCarloObj*>(p); }},
    };
    ConsoleCapture console;
    for (const Dependent& d : dependents) {
        for (const bool crystalFirst : {true, false}) {
            SCOPED_TRACE(std::string(d.what) + (crystalFirst ? ", crystal first" : ", crystal last"));
            Crystal* crystal = NewCrystal();
            void* dependent = d.make(*crystal);
            if (crystalFirst) {
                delete crystal;
                // The crystal is already gone here, so the dependent's destructor must no longer
                // reach for it.
                d.destroy(dependent);
            } else {
                d.destroy(dependent);
                // The crystal can still be asked in this order: its client list must be empty
                // again once the dependent is destroyed.
                EXPECT_EQ(crystal->GetClients().GetCount(), 0);
                delete crystal;
            }
        }
    }
}

TEST(DestructionOrder, ADataSetWhoseCrystalIsGoneRaisesTheNoCrystalError)
{
    ConsoleCapture console;
    Crystal* crystal = NewCrystal();
    auto data = std::make_unique<DiffractionDataSingleCrystal>(*crystal);
    ASSERT_TRUE(data->HasAttachedCrystal());
    // The data set is still alive and must learn of this, as the checks below ask it about its
    // crystal.
    delete crystal;
    EXPECT_FALSE(data->HasAttachedCrystal());
    EXPECT_EQ(data->GetSubObjects().GetCount(), 0);
    // Calculated values need a crystal, so the request has to end in an exception instead of
    // following the old pointer.
    EXPECT_THROW(data->GetStructureFactorSq(), TesseraException);
}
