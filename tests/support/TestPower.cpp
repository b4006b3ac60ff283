/*
 * Gives a scattering power whose factors are constants, sized by the count the test sets. The
 * constructor calls InitRefParList, which binds the Biso parameter to this object's own biso_
 * member.
 */
#include "support/TestPower.h"

#include "refinable/RefParType.h"
#include "refinable/RefinablePar.h"

using namespace Tessera;

namespace {

CrystVector<float> Filled(int count, float value)
{
    CrystVector<float> v(count);
    v.Fill(value);
    return v;
}

CrystMatrix<float> Zero1x1()
{
    CrystMatrix<float> m(1, 1);
    m(0, 0) = 0;
    return m;
}

} // namespace

TestPower::TestPower() : RefinableObj(), ScatteringPower() { InitRefParList(); }

CrystVector<float> TestPower::GetScatteringFactor(const ScatteringData&, int) const
{
    // The count is 0 until SetReflectionCount is called, which gives an empty vector.
    return Filled(reflectionCount_, 1);
}

CrystVector<float> TestPower::GetDebyeWallerFactor(const ScatteringData&, int) const
{
    return Filled(reflectionCount_, 1);
}

CrystMatrix<float> TestPower::GetFPrime(const ScatteringData&, int) const { return Zero1x1(); }

CrystMatrix<float> TestPower::GetFDoublePrime(const ScatteringData&, int) const { return Zero1x1(); }

void TestPower::InitRefParList()
{
    // Clearing first keeps a repeated call from adding a second Biso.
    ClearParameterList();
    RefinablePar biso("Biso", &biso_, 0.1f, 5.0f, ParTypeIsotropic, 0, false, false, true, false, 1, 1);
    biso.AttachClock(powerClock_);
    AddParameter(biso);
}
