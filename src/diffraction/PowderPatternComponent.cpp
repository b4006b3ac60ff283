/*
 * Keeps each component listed in a global registry from construction to destruction. Both
 * registries are function-local statics built on first use; the pattern registry calls the
 * component registry first, so that the latter is complete earlier and is destroyed later.
 */
#include "diffraction/PowderPatternComponent.h"

namespace Tessera {

PowderPatternComponent::PowderPatternComponent()
{
    PowderPatternComponentRegistry().Add(this);
}

PowderPatternComponent::~PowderPatternComponent()
{
    PowderPatternComponentRegistry().Remove(this);
}

const std::string& PowderPatternComponent::GetObjectType() const
{
    static const std::string type("PowderPatternComponent");
    return type;
}

ObjRegistry<PowderPatternComponent>& PowderPatternComponentRegistry()
{
    static ObjRegistry<PowderPatternComponent> registry("List of all PowderPattern Components");
    return registry;
}

ObjRegistry<PowderPattern>& PowderPatternRegistry()
{
    // Statics are destroyed in the reverse order of their creation.
    PowderPatternComponentRegistry();
    static ObjRegistry<PowderPattern> registry("List of all PowderPattern objects");
    return registry;
}

} // namespace Tessera
