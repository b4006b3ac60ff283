// A scattering power that takes the id of a destroyed one must not be served
// the factors that a data set cached for the old power.
#include "StructureFixture.h"
#include "TestScatteringData.h"
#include "model/Atom.h"
#include "model/ScatteringPowerAtom.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Tessera;

namespace {

constexpr float Wavelength = 1.5406f;

// f is a constant chosen at construction; nothing else ticks its clock.
class ConstantPower : public StubPower {
public:
    // RefinableObj is a virtual base, so this most derived class has to construct it; an
    // initializer in StubPower would be ignored.
    explicit ConstantPower(float f) : RefinableObj(true), f_(f) {}
    // One equal value per reflection of the asking data set; the second argument has no influence.
    CrystVector<float> GetScatteringFactor(const ScatteringData& data, int) const override
    {
        CrystVector<float> v(static_cast<int>(data.GetReflectionCount()));
        v.Fill(f_);
        return v;
    }

private:
    float f_;
};

// The wavelength and the crystal must be set before the list is generated. Both data sets of a
// comparison pass through here, so their lists have the same cut.
void PrepareXRay(TestScatteringData& data, Crystal& crystal)
{
    data.radiation.SetRadiationType(1);
    data.radiation.SetWavelength(Wavelength);
    data.AttachCrystal(crystal);
    data.GenHKLFullSpace(0.5f, false);
}

// F of a data set that has followed every change, against a fresh one.
void ExpectFreshStructureFactors(TestScatteringData& followed, Crystal& crystal)
{
    // Has no cached factors, so its values come from the crystal as it is now.
    TestScatteringData fresh;
    PrepareXRay(fresh, crystal);
    const CrystVector<float>& a = followed.GetStructureFactorReal();
    const CrystVector<float>& b = fresh.GetStructureFactorReal();
    ASSERT_EQ(a.GetElementCount(), b.GetElementCount());
    for (long i = 0; i < a.GetElementCount(); ++i) {
        // The absolute part of the tolerance covers structure factors near zero, where a relative
        // one would leave no room for rounding.
        ASSERT_NEAR(a(i), b(i), 1e-6 * std::abs(b(i)) + 1e-6) << i;
    }
}

} // namespace

TEST(ReusedPowerId, AnOxygenTakingTheIdOfIronGetsItsOwnFactors)
{
    Crystal crystal(5, 6, 7, 1.5707964f, 1.5707964f, 1.5707964f, "P 1", "reuse");
    auto* fe = new ScatteringPowerAtom("Fe", "Fe", 0.5f);
    crystal.AddScatteringPower(fe);
    auto* atom = new Atom(0.1f, 0.2f, 0.3f, "Fe", fe);
    crystal.AddScatterer(atom);
    TestScatteringData data;
    PrepareXRay(data, crystal);
    // Makes the data set cache the factors of iron; without this call nothing stale could be
    // served later.
    data.GetStructureFactorReal();

    // Read now, because the power no longer exists once it has been removed.
    const int id = fe->GetGlobalId();
    // The atom refers to the power, so it goes first.
    crystal.RemoveScatterer(atom);
    ASSERT_TRUE(crystal.RemoveScatteringPower(fe));
    auto* o = new ScatteringPowerAtom("O", "O", 0.5f);
    // The test depends on the id being given out again; with a new id the old cache entry could
    // not be mistaken for the new power's.
    ASSERT_EQ(o->GetGlobalId(), id);
    crystal.AddScatteringPower(o);
    crystal.AddScatterer(new Atom(0.1f, 0.2f, 0.3f, "O", o));
    ExpectFreshStructureFactors(data, crystal);
}

TEST(ReusedPowerId, APowerWhoseSetUpTicksNothingIsNewerThanEveryCache)
{
    StructureFixture fixture(5, 6, 7, 90, 90, 90, "P 1");
    Crystal& crystal = *fixture.crystal;
    auto* first = new ConstantPower(2);
    crystal.AddScatteringPower(first);
    fixture.SetPoints({{0.1f, 0.2f, 0.3f, first}});
    TestScatteringData data;
    PrepareXRay(data, crystal);
    data.GetStructureFactorReal();

    const int id = first->GetGlobalId();
    // Releases the points that refer to the first power before that power is removed.
    fixture.SetPoints({});
    ASSERT_TRUE(crystal.RemoveScatteringPower(first));
    auto* second = new ConstantPower(5);
    ASSERT_EQ(second->GetGlobalId(), id);
    crystal.AddScatteringPower(second);
    // The position is unchanged, so only the factor differs: a stale cache would give 2/5 of the
    // right value.
    fixture.SetPoints({{0.1f, 0.2f, 0.3f, second}});
    ExpectFreshStructureFactors(data, crystal);
}
