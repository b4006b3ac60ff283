#pragma once
// The scattering points that scatterers publish: one record per point, and the
// list that a scatterer (and the crystal, for all of them) fills.
//
// The list manages its own storage so that its growth is predictable: it grows
// to exactly the size needed, never by a margin, and never shrinks, and
// assignment reuses storage that is already large enough.
namespace Tessera {

class ScatteringPower;

struct ScatteringComponent {
    float x = 0;
    float y = 0;
    float z = 0;
    float occupancy = 0;
    // Not owned; null marks a point without scatterer (a dummy atom).
    ScatteringPower* power = nullptr;
    // Written by the crystal, never by the scatterers.
    float dynamicalCorrection = 0;

    // One console line: x y z occupancy correction, the power's address, its
    // global id and its name (null address, -1 and "DUMMY" without a power).
    void Print() const;
};

class ScatteringComponentList {
public:
    ScatteringComponentList() = default;
    // n components, all value-initialised; capacity n.
    explicit ScatteringComponentList(int n);
    // The source's count and capacity, with fresh storage.
    ScatteringComponentList(const ScatteringComponentList& other);
    ~ScatteringComponentList();

    // Component i. An index below 0 or not below the count raises a
    // TesseraException; one not below the count prints the list first.
    const ScatteringComponent& operator()(int i) const;
    ScatteringComponent& operator()(int i);

    int GetComponentCount() const { return mNbComponent; }
    // Empties the list, keeping its storage.
    void Clear() { mNbComponent = 0; }

    // Replaces the storage only when it is smaller than the source's count.
    ScatteringComponentList& operator=(const ScatteringComponentList& other);
    // Appends the source's components. Whenever the new count reaches the
    // capacity (even exactly), the storage is remade at exactly that count.
    ScatteringComponentList& operator+=(const ScatteringComponentList& other);
    // Appends one value-initialised component, growing as operator+= does.
    ScatteringComponentList& operator++();

    void Print() const;

    // For tests of the growth rules.
    int GetCapacityForTest() const { return capacity_; }
    const ScatteringComponent* GetStorageForTest() const { return components_; }

private:
    // Makes storage of exactly `capacity` holding the components in use, and
    // returns the previous storage for the caller to free.
    ScatteringComponent* Regrow(int capacity);

    int mNbComponent = 0;
    ScatteringComponent* components_ = nullptr;
    int capacity_ = 0;
};

} // namespace Tessera
