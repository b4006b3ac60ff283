#pragma once
// Finds the parameter of an object that holds a given value, by the value's
// address. FindPar is asked first: GetPar with an address prints the whole
// parameter listing when nothing matches.
#include "refinable/RefinableObj.h"

namespace Tessera {

// Null when no parameter of `obj` holds `value`.
inline RefinablePar* ParameterHolding(RefinableObj& obj, const float& value)
{
    const long index = obj.FindPar(&value);
    return index < 0 ? nullptr : &obj.GetPar(index);
}

} // namespace Tessera
