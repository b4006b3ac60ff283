#pragma once
// Builds a small float vector from a brace list, for test fixtures.
#include "vector/CrystVector.h"

#include <initializer_list>

inline CrystVector<float> VectorFromList(std::initializer_list<float> values)
{
    CrystVector<float> v(int(values.size()));
    int i = 0;
    for (float x : values) v(i++) = x;
    return v;
}
