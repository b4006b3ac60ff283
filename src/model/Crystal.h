#pragma once
// The crystal structure: a unit cell with its space group, the scatterers that
// stand in the cell and the scattering powers they use. The crystal owns its
// scatterers and powers. Every reader of the cell goes through LatticePar and
// the cell matrices, which apply the constraints of the crystal system.
#include "model/FixedPointImages.h"
#include "model/ScatteringComponent.h"
#include "model/SpaceGroup.h"
#include "refinable/ObjRegistry.h"
#include "refinable/RefObjOpt.h"
#include "refinable/RefinableObj.h"
#include "refinable/RefinableObjClock.h"
#include "vector/CrystMatrix.h"
#include "vector/CrystVector.h"

#include <iosfwd>
#include <string>

namespace Tessera {

class Scatterer;
class ScatteringPower;
class XMLCrystTag;

class Crystal : public RefinableObj {
public:
    // a = 10, b = 11, c = 12 Angstrom, alpha, beta, gamma = 90 degrees plus
    // 0.1, 0.2 and 0.3 radians, "P1", empty name.
    Crystal();
    // Angles in radians.
    Crystal(float a, float b, float c, float alpha, float beta, float gamma, const std::string& symbol,
            const std::string& name);
    // Deletes the scatterers, then the scattering powers.
    ~Crystal() override;

    const std::string& GetObjectType() const override;
    void WriteXML(std::ostream& out, int indent) const override;
    void ReadXML(std::istream& in, const XMLCrystTag& startTag) override;
    // Creates the crystal window and keeps it; nothing while no structure
    // window factory is installed.
    WindowPeer* WXCreate(wxWindow* parent) override;

    // The components of every scatterer, scatterers in registry order, each
    // with its dynamical occupancy correction. Rebuilt when a scatterer, the
    // scatterer list, the correction option or the cell changed.
    virtual const ScatteringComponentList& GetComponentList() const;
    // Draws the cell outline with its axis labels, then every scatterer
    // inside the fractional limits, through the installed draw sink (nothing
    // while none is installed). "Display Enantiomer" mirrors it through x = 0.
    virtual void DrawOpenGL(bool onlyIndependent, float xMin, float xMax, float yMin, float yMax, float zMin,
                            float zMax) const;

    // Text listing: name and space group, stored cell, every component with
    // its occupancy, dynamical correction and power, and the number of
    // components in one unit cell.
    std::ostream& PrintStructure(std::ostream& out) const;
    // n x n shortest distances (Angstrom) between the n components of the
    // joined list, over the images of a 4 Angstrom distance table; images of a
    // component closer than minDistance to itself are ignored, and 0 stands
    // where no image was found.
    CrystMatrix<float> ComputeMinDistances(float minDistance) const;
    // ComputeMinDistances as a labelled table.
    void PrintMinDistances(float minDistance, std::ostream& out) const;

    // Cell. Angles are in radians.
    //
    // Rebuilds the space group, stores the six values as given (unconstrained),
    // resets both options and refreshes the cell parameters and matrices.
    // Returns false when the symbol could not be read and the previous group
    // was kept; the cell is taken in either case.
    bool Init(float a, float b, float c, float alpha, float beta, float gamma, const std::string& symbol,
              const std::string& name);
    // Cell value i (a, b, c, alpha, beta, gamma) with the constraints of the
    // crystal system applied; the stored values are left as they are.
    float LatticePar(int i) const;
    // The stored value of cell parameter i (0 to 5), by address: windows find
    // the parameter that holds it with FindPar.
    const float& GetCellValueRef(int i) const { return cellParameters.GetDataPointer()[i]; }
    // Writes the constraints into the stored cell values.
    void ConstrainLatticePar();
    // Creates the six cell parameters once; afterwards only sets which of them
    // the crystal system leaves free.
    void InitRefParList();
    // Recomputes the four cell matrices when the cell changed since the last
    // computation. Raises when the angles describe no cell.
    void UpdateMatrices() const;
    // The reciprocal basis: turns (h, k, l) into a Cartesian reciprocal vector.
    const CrystMatrix<float>& GetReciprocalMatrix() const;

    // In-place conversions of three floats.
    void FractionalToCartesian(float& x, float& y, float& z) const;
    void CartesianToFractional(float& x, float& y, float& z) const;
    void MillerToCartesian(float& h, float& k, float& l) const;
    void CartesianToMiller(float& x, float& y, float& z) const;

    SpaceGroup& GetSpaceGroup() { return spaceGroup; }
    const SpaceGroup& GetSpaceGroup() const { return spaceGroup; }
    const RefinableObjClock& GetLatticeParClock() const { return latticeClock; }

    // Contents. The crystal takes ownership of what is added.
    void AddScatterer(Scatterer* scatterer);
    // Detaches and deletes the scatterer.
    void RemoveScatterer(Scatterer* scatterer);
    long GetScattererCount() const { return scattererRegistry.GetCount(); }
    // No bounds check: callers stay below GetScattererCount().
    Scatterer& GetScatterer(long i) { return *scattererRegistry.Get(i); }
    const Scatterer& GetScatterer(long i) const { return *scattererRegistry.Get(i); }
    ObjRegistry<Scatterer>& GetScattererRegistry() { return scattererRegistry; }
    const ObjRegistry<Scatterer>& GetScattererRegistry() const { return scattererRegistry; }

    void AddScatteringPower(ScatteringPower* power);
    // Detaches and deletes the power. Refused, with a message to the user,
    // while a scatterer of this crystal still uses it; returns whether the
    // power was removed.
    bool RemoveScatteringPower(ScatteringPower* power);
    ObjRegistry<ScatteringPower>& GetScatteringPowerRegistry() { return scatteringPowerRegistry; }
    const ObjRegistry<ScatteringPower>& GetScatteringPowerRegistry() const { return scatteringPowerRegistry; }

    // For tests: the clock of scatterer additions and removals, and the cell
    // matrices as last computed, without bringing them up to date.
    const RefinableObjClock& GetScattererListClockForTest() const { return scattererListClock; }
    const RefinableObjClock& GetMatrixClockForTest() const { return matrixClock; }
    const CrystMatrix<float>& GetOrthonormalisationMatrixForTest() const { return orthonormalisationMatrix; }
    const CrystMatrix<float>& GetFractionalisationMatrixForTest() const { return fractionalisationMatrix; }
    const CrystMatrix<float>& GetReciprocalBasisInverseForTest() const { return reciprocalBasisInverse; }
    const CrystMatrix<float>& GetReciprocalBasisMatrixForTest() const { return reciprocalBasisMatrix; }

    // Dynamical occupancy correction, for atoms on special positions and
    // overlapping identical atoms: 1 over the sum, over the images of
    // components of the same dynamical-correction index closer than
    // `overlap` (Angstrom), of a weight that falls from 1 at `merge` to 0 at
    // `overlap`. Skipped while the distance table is unchanged.
    void CalcDynPopCorr(float overlap, float merge) const;
    // Every correction 1, and the next CalcDynPopCorr recomputes.
    void ResetDynPopCorr() const;
    // 0 "No", 1 "Yes".
    void SetUseDynPopCorr(long choice);

    // Squared distances between the symmetry images near the asymmetric unit
    // and every component. Rebuilt when the list or the cell changed, or when
    // the table is narrower than max(margin, 1, largest anti-bump distance)
    // Angstrom.
    void BuildDistanceTable(float margin) const;

    // Anti-bump distance (Angstrom) between the kinds of two powers, that is
    // their dynamical-correction indices (0-199), in both orders; with merging
    // allowed, full overlap costs nothing. The three-argument form allows
    // merging exactly when the indices are equal. A negative or non-finite
    // distance or an index out of range raises and changes nothing.
    void SetAntiBumpDistance(const ScatteringPower& power1, const ScatteringPower& power2, float distance,
                             bool allowMerge);
    void SetAntiBumpDistance(const ScatteringPower& power1, const ScatteringPower& power2, float distance);
    // Forgets every anti-bump distance, as a new crystal has none.
    void ClearAntiBumpDistances();
    // Sum, over every component and every image closer than the anti-bump
    // distance of their pair, of a penalty that is 1 up to half the distance
    // and falls to 0 at it (for pairs that may merge: 0 at full overlap, 0.5
    // at half the distance, 0 at it), divided by the square of the number of
    // components with a power. 0 until an anti-bump distance is set.
    float BumpMergeCost() const;

    // One cost function, "BumpMergeCost()".
    long GetCostFunctionCount() const override;
    const std::string& GetCostFunctionName(long i) const override;
    const std::string& GetCostFunctionDescription(long i) const override;
    float GetCostFunctionValue(long i) override;
    // Translation steps of 0.1 Angstrom along each cell edge for every
    // scatterer, then the base operation.
    void EnterOptimization(bool allowApproximations, bool reserved) override;
    // In 2 % of the calls, swaps the positions of two scatterers instead of
    // the ordinary random move.
    void RandomMove(float amplitude) override;
    // The six cell parameters share one group.
    void AssignGeneGroups(const RefinableObj& list, CrystVector<unsigned int>& groups,
                          unsigned int& next) const override;

    // For tests.
    const RefinableObjClock& GetDistanceTableClockForTest() const { return distanceTableClock; }
    const RefinableObjClock& GetCorrectionClockForTest() const { return correctionClock; }
    const CrystMatrix<float>& GetAntiBumpDistanceSqForTest() const { return antiBumpDistanceSq; }
    const CrystMatrix<bool>& GetAntiBumpMergeForTest() const { return antiBumpMerge; }

private:
    // A scatterer, the scatterer list, the correction option or the cell
    // changed since the joined list was built.
    bool IsComponentListStale() const;
    // Detaches and deletes every scatterer, then every power (the scatterers
    // point to the powers).
    void DeleteScatterersAndPowers();
    // The save file's AntiBumpDistance lines, one per pair of indices.
    void WriteAntiBumpDistances(std::ostream& out, int indent) const;
    void ReadAntiBumpDistance(std::istream& in, const XMLCrystTag& tag);

    // The declaration order is the construction order: the space group is
    // built (with its messages) before the registries.
    CrystVector<float> cellParameters;
    SpaceGroup spaceGroup;
    ObjRegistry<Scatterer> scattererRegistry;
    // Cached from the cell; see UpdateMatrices.
    mutable CrystMatrix<float> reciprocalBasisMatrix;
    mutable CrystMatrix<float> reciprocalBasisInverse;
    mutable CrystMatrix<float> orthonormalisationMatrix;
    mutable CrystMatrix<float> fractionalisationMatrix;
    mutable CrystMatrix<float> squaredDistanceTable;
    mutable CrystVector<long> distanceTableComponent;
    mutable ScatteringComponentList componentList;
    RefObjOpt dynamicalCorrectionOption;
    CrystMatrix<float> antiBumpDistanceSq;
    CrystMatrix<bool> antiBumpMerge;
    ObjRegistry<ScatteringPower> scatteringPowerRegistry;
    RefinableObjClock scattererListClock;
    // Ticked by every change of a cell value, limit or used flag, and by Init.
    RefinableObjClock latticeClock;
    mutable RefinableObjClock matrixClock;
    mutable RefinableObjClock componentListClock;
    mutable RefinableObjClock distanceTableClock;
    // Time the constraints were last written into the stored cell values.
    RefinableObjClock constraintClock;
    mutable RefinableObjClock correctionClock;
    RefObjOpt enantiomerOption;
    // Every distance table is built at least this wide, so that the cost
    // finds every pair within its anti-bump distance.
    float largestAntiBumpDistance = 0;
    // The margin the current table was built with.
    mutable float distanceTableMargin = 0;
    // The fixed-point images behind the table, kept between builds.
    mutable FixedPointImages distanceImages;
};

// Every crystal, from the end of its construction to its destruction. Built on
// first use, so that no static initialisation can reach it unbuilt.
ObjRegistry<Crystal>& CrystalRegistry();

} // namespace Tessera
