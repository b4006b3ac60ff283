#pragma once
// A minimal concrete scatterer: parameters "x", "y", "z" (periodic over the
// cell) and "Occupancy" (limited to 0..1), all ticking the scatterer clock,
// and a component list that the test sets.
#include "model/Scatterer.h"

#include <string>

class TestScatterer : public Tessera::Scatterer {
public:
    TestScatterer();
    TestScatterer(const TestScatterer& old);

    TestScatterer* Clone() const override { return new TestScatterer(*this); }
    int GetComponentCount() const override { return components_.GetComponentCount(); }
    const Tessera::ScatteringComponentList& GetComponentList() const override { return components_; }
    // The scatterer's name followed by "#" and the index.
    std::string GetComponentLabel(int i) const override;
    void Print() const override;
    void DrawOpenGL(bool, float, float, float, float, float, float, bool) const override {}
    void InitRefParList() override;

    // Becomes the component list; ticks the component-list clock.
    void SetComponentList(const Tessera::ScatteringComponentList& list);
    const Tessera::RefinableObjClock& GetComponentListClock() const { return componentListClock_; }

    // Changes the colour name and looks it up again.
    void SetColourNameForTest(const std::string& name);

private:
    Tessera::ScatteringComponentList components_;
};
