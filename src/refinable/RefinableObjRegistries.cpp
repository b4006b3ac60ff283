/*
 * Defines the two global registries, each constructed with its own title string.
 */
#include "refinable/RefinableObjRegistries.h"

namespace Tessera {

ObjRegistry<RefinableObj> RefinableObjRegistry("Global RefinableObj registry");
ObjRegistry<RefinableObj> TopRefinableObjRegistry("Global Top RefinableObj registry");

} // namespace Tessera
