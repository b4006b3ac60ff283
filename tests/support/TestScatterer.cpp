/*
 * Provides a scatterer whose parameters are bound to its own position and occupancy members. Both
 * constructors build them through InitRefParList. Parameters are attached to the scatterer clock,
 * while replacing the component list ticks a separate clock.
 */
#include "support/TestScatterer.h"

#include "refinable/RefParType.h"
#include "refinable/RefinablePar.h"

#include <iostream>

using namespace Tessera;

TestScatterer::TestScatterer() : RefinableObj(), Scatterer() { InitRefParList(); }

// Parameters hold pointers to member values, so the copy builds a new list that points into
// itself, not into old.
TestScatterer::TestScatterer(const TestScatterer& old)
    : RefinableObj(), Scatterer(old), components_(old.components_)
{
    InitRefParList();
}

std::string TestScatterer::GetComponentLabel(int i) const
{
    return GetName() + "#" + std::to_string(i);
}

void TestScatterer::Print() const
{
    std::cout << "TestScatterer " << GetName() << std::endl;
}

void TestScatterer::InitRefParList()
{
    ClearParameterList();
    const struct {
        const char* name;
        float* value;
        const RefParType* type;
        bool limited;
    } pars[] = {
        {"x", &position_(0), ParTypeTranslationX, false},
        {"y", &position_(1), ParTypeTranslationY, false},
        {"z", &position_(2), ParTypeTranslationZ, false},
        {"Occupancy", &occupancy_, ParTypeOccupancy, true},
    };
    for (const auto& p : pars) {
        // Each row is either limited or periodic, as the last flag is !p.limited: x, y and z are
        // periodic, Occupancy is limited.
        RefinablePar par(p.name, p.value, 0, 1, p.type, 0, p.limited, false, true, !p.limited, 1, 1);
        par.AttachClock(scattererClock_);
        AddParameter(par);
    }
    scattererClock_.Tick();
}

void TestScatterer::SetComponentList(const ScatteringComponentList& list)
{
    components_ = list;
    componentListClock_.Tick();
}

void TestScatterer::SetColourNameForTest(const std::string& name)
{
    colourName_ = name;
    LookUpRGBColour();
}
