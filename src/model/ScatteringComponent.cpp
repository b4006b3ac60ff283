/*
 * Holds scattering points in a growable array, with index-checked access and console output.
 * Entries below mNbComponent are in use; those from there up to capacity_ are spare and may hold
 * leftovers of earlier contents. Appending goes through Regrow when space runs out, which swaps in
 * a new block and hands the old one to its caller, while assignment replaces the block itself.
 * References to components therefore last only until an append or assignment replaces the storage.
 */
#include "model/ScatteringComponent.h"

#include "model/ScatteringPower.h"
#include "refinable/TesseraException.h"

#include <algorithm>
#include <iostream>
#include <utility>

namespace Tessera {

// A power that is set is dereferenced, so it must still be alive whenever a point is printed,
// including the printout before an out-of-range error. The -1 of a dummy cannot be mistaken for a
// real id, since those start at 0.
void ScatteringComponent::Print() const
{
    std::cout << x << " " << y << " " << z << " " << occupancy << " " << dynamicalCorrection << " "
              << static_cast<const void*>(power) << " ";
    if (power != nullptr)
        std::cout << power->GetGlobalId() << " " << power->GetName();
    else
        std::cout << -1 << " " << "DUMMY";
    std::cout << std::endl;
}

ScatteringComponentList::ScatteringComponentList(int n)
    : mNbComponent(n), components_(new ScatteringComponent[n]()), capacity_(n)
{
}

// A source with capacity 0 gives a null pointer and a copy of zero elements.
ScatteringComponentList::ScatteringComponentList(const ScatteringComponentList& other)
    : mNbComponent(other.mNbComponent),
      components_(other.capacity_ > 0 ? new ScatteringComponent[other.capacity_]() : nullptr),
      capacity_(other.capacity_)
{
    std::copy_n(other.components_, mNbComponent, components_);
}

ScatteringComponentList::~ScatteringComponentList() { delete[] components_; }

const ScatteringComponent& ScatteringComponentList::operator()(int i) const
{
    if (i < 0) throw TesseraException("ScatteringComponentList::operator()&(i):: i<0!!");
    if (i >= mNbComponent) {
        Print();
        throw TesseraException("ScatteringComponentList::operator()(i):: i>mNbComponent!!");
    }
    return components_[i];
}

ScatteringComponent& ScatteringComponentList::operator()(int i)
{
    if (i < 0) throw TesseraException("ScatteringComponentList::operator()&(i):: i<0!!");
    if (i >= mNbComponent) {
        Print();
        throw TesseraException("ScatteringComponentList::operator()&(i):: i>mNbComponent!!");
    }
    return components_[i];
}

ScatteringComponentList& ScatteringComponentList::operator=(const ScatteringComponentList& other)
{
    if (this == &other) return *this;
    mNbComponent = 0;
    if (capacity_ < other.mNbComponent) {
        delete[] components_;
        components_ = new ScatteringComponent[other.mNbComponent]();
        capacity_ = other.mNbComponent;
    }
    std::copy_n(other.components_, other.mNbComponent, components_);
    mNbComponent = other.mNbComponent;
    return *this;
}

ScatteringComponentList& ScatteringComponentList::operator+=(const ScatteringComponentList& other)
{
    // The old storage is freed only after the append, so that a list can be
    // appended to itself.
    const ScatteringComponent* source = other.components_;
    const int sourceCount = other.mNbComponent;
    const int newCount = mNbComponent + sourceCount;
    // With count 2 and capacity 4, appending 1 component fits in place, while appending 2 reaches
    // 4 and remakes the block at 4.
    ScatteringComponent* old = newCount >= capacity_ ? Regrow(newCount) : nullptr;
    std::copy_n(source, sourceCount, components_ + mNbComponent);
    mNbComponent = newCount;
    delete[] old;
    return *this;
}

ScatteringComponentList& ScatteringComponentList::operator++()
{
    const int newCount = mNbComponent + 1;
    if (newCount >= capacity_) delete[] Regrow(newCount);
    // After a Clear this slot may still hold an old component, so it is reset explicitly.
    components_[mNbComponent] = ScatteringComponent{};
    mNbComponent = newCount;
    return *this;
}

void ScatteringComponentList::Print() const
{
    std::cout << "Number of Scattering components:" << mNbComponent << std::endl;
    for (int i = 0; i < mNbComponent; ++i) {
        std::cout << i << ":";
        components_[i].Print();
    }
}

// The capacity must be at least mNbComponent, since that many entries are copied. A caller that
// drops the result leaks the old block.
ScatteringComponent* ScatteringComponentList::Regrow(int capacity)
{
    ScatteringComponent* fresh = new ScatteringComponent[capacity]();
    std::copy_n(components_, mNbComponent, fresh);
    capacity_ = capacity;
    return std::exchange(components_, fresh);
}

} // namespace Tessera
