#pragma once
// Gives a scattering data set its reflections from a short literal list.
#include "diffraction/ScatteringData.h"
#include "vector/CrystVector.h"

#include <array>
#include <initializer_list>

inline void SetReflections(Tessera::ScatteringData& data, std::initializer_list<std::array<int, 3>> list)
{
    const int n = static_cast<int>(list.size());
    CrystVector<float> h(n), k(n), l(n);
    int i = 0;
    for (const std::array<int, 3>& r : list) {
        h(i) = static_cast<float>(r[0]);
        k(i) = static_cast<float>(r[1]);
        l(i) = static_cast<float>(r[2]);
        ++i;
    }
    data.SetHklList(h, k, l);
}
