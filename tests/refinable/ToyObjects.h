#pragma once
// A small model-like hierarchy for the tests of RefinableObj. A Toy holds its
// own floats, adds parameters attached to its clock and, like the model
// classes, becomes a client of every sub-object it adds.
#include "refinable/RefinableObj.h"

#include <deque>
#include <string>

class Toy : public Tessera::RefinableObj {
public:
    explicit Toy(const std::string& name = "", bool internalUseOnly = false)
        : RefinableObj(internalUseOnly)
    {
        if (!name.empty()) SetName(name);
    }

    // Appends a used, free parameter on a new float of this object, with
    // display scale 1, the step 0.01 x (max - min) and an absolute derivative
    // step; returns the stored parameter.
    Tessera::RefinablePar& Add(const std::string& name, float value,
                               const Tessera::RefParType* type = Tessera::ParTypeRoot,
                               float min = 0, float max = 1, bool limited = false)
    {
        values_.push_back(value);
        Tessera::RefinablePar par(name, &values_.back(), min, max, type, 0, limited, false, true,
                                  false, 1, 1);
        par.AttachClock(clock);
        AddParameter(par);
        return GetPar(GetParameterCount() - 1);
    }

    void AddSub(Toy& sub)
    {
        AddSubObject(sub);
        sub.AddClient(*this);
    }

    bool RandomMoveDone() const { return randomMoveDone_; }

    Tessera::RefinableObjClock clock;

private:
    std::deque<float> values_; // addresses stay valid as it grows
};

// The test tree: A with 150 parameters and the sub-objects B and C, which share
// the sub-object D; B, C and D have 5 parameters each. Parameter k of every
// object has the type TreeTypes[k % 5] and the value 0.5 + 0.001 k, unlimited,
// with the step 0.01. Declared D, B, C, A, so A goes first.
inline const Tessera::RefParType* const TreeTypes[5] = {
    Tessera::ParTypeCellLength, Tessera::ParTypeCellAngle, Tessera::ParTypeScaleFactor,
    Tessera::ParTypeWavelength, Tessera::ParTypeProfileWidth};

inline void AddTreeParameters(Toy& obj, int count)
{
    for (int k = 0; k < count; ++k)
        obj.Add(obj.GetName() + std::to_string(k), 0.5f + 0.001f * k, TreeTypes[k % 5]);
}

struct ToyTree {
    ToyTree()
    {
        AddTreeParameters(a, 150);
        AddTreeParameters(b, 5);
        AddTreeParameters(c, 5);
        AddTreeParameters(d, 5);
        a.AddSub(b);
        a.AddSub(c);
        b.AddSub(d);
        c.AddSub(d);
    }

    void BuildFreeParameterLists()
    {
        for (Toy* obj : {&a, &b, &c, &d}) obj->BuildFreeParameterList();
    }

    Toy d{"D"};
    Toy b{"B"};
    Toy c{"C"};
    Toy a{"A"};
};
