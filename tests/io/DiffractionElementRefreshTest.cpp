// Every data element reader asks its object's window to re-read the model
// once, at its end tag; the radiation, read inside its owner, does not.
#include "diffraction/DiffractionDataSingleCrystal.h"
#include "diffraction/PowderPattern.h"
#include "diffraction/PowderPatternBackground.h"
#include "diffraction/PowderPatternDiffraction.h"
#include "diffraction/Radiation.h"
#include "model/Crystal.h"

#include "ElementFixtures.h"
#include "support/ConsoleCapture.h"
#include "support/ObjectWindowDouble.h"
#include "support/WindowDoubles.h"

#include <gtest/gtest.h>

using namespace Tessera;
using TestWindows::FakeWindowOf;

namespace {

// The window forgets itself through the base: it is destroyed while the
// object's derived parts are already gone.
template <class T>
WindowPeer* FakeWindowFor(wxWindow* parent, T* obj)
{
    RefinableObj* base = obj;
    return new TestWindows::FakeWindow(obj->GetName(), parent, [base] { base->WXForgetPeer(); });
}

// Installs the window double in one class's hook while it lives.
template <class Hook>
class ScopedHook {
public:
    ScopedHook(Hook& hook, Hook replacement) : hook_(hook), saved_(hook) { hook_ = replacement; }
    ~ScopedHook() { hook_ = saved_; }
    ScopedHook(const ScopedHook&) = delete;
    ScopedHook& operator=(const ScopedHook&) = delete;

private:
    Hook& hook_;
    Hook saved_;
};

// How often reading back its own element refreshed the object's window.
template <class T>
int RefreshesOfReading(T& obj)
{
    const std::string text = ElementText(obj);
    obj.WXCreate(TestWindows::FakeParent());
    EXPECT_NE(FakeWindowOf(obj), nullptr);
    EXPECT_TRUE(ReadElement(obj, text)) << text;
    return FakeWindowOf(obj) ? FakeWindowOf(obj)->ReadModelCalls() : -1;
}

} // namespace

TEST(DiffractionElementRefresh, EachReaderRefreshesItsWindowOnceAtItsEndTag)
{
    ConsoleCapture console;
    ScopedHook singleCrystal(SingleCrystalWindowHook, &FakeWindowFor<DiffractionDataSingleCrystal>);
    ScopedHook pattern(PowderPatternWindowHook, &FakeWindowFor<PowderPattern>);
    ScopedHook background(PowderPatternBackgroundWindowHook, &FakeWindowFor<PowderPatternBackground>);
    ScopedHook phase(PowderPatternDiffractionWindowHook, &FakeWindowFor<PowderPatternDiffraction>);
    ScopedHook radiation(RadiationWindowHook, &FakeWindowFor<Radiation>);

    Crystal crystal;
    DiffractionDataSingleCrystal data(crystal);
    EXPECT_EQ(RefreshesOfReading(data), 1);
    PowderPattern powderPattern;
    EXPECT_EQ(RefreshesOfReading(powderPattern), 1);
    PowderPatternBackground powderBackground;
    EXPECT_EQ(RefreshesOfReading(powderBackground), 1);
    PowderPatternDiffraction powderPhase;
    EXPECT_EQ(RefreshesOfReading(powderPhase), 1);
    Radiation beam;
    EXPECT_EQ(RefreshesOfReading(beam), 0);
}
