#pragma once
// The two process-wide registries of refinable objects: every object built for
// general use, and the top-level objects (crystals, single-crystal data sets,
// powder patterns). They list objects without owning them.
#include "refinable/ObjRegistry.h"

namespace Tessera {

class RefinableObj;

extern ObjRegistry<RefinableObj> RefinableObjRegistry;
extern ObjRegistry<RefinableObj> TopRefinableObjRegistry;

} // namespace Tessera
