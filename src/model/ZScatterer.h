#pragma once
// A molecule described by a Z-matrix: rows (ZAtom) that each place one atom by
// its bond length to an earlier row, its bond angle with a second one and its
// dihedral angle with a third. The molecule stands in the crystal at its
// fractional position, with the pivot row exactly there, turned by the three
// orientation angles Phi, Chi and Psi. Every length and angle is a refinable
// parameter, so the optimizer can move, turn and bend the molecule while the
// geometry it was given stays exact. Rows without a scattering power are
// dummies: reference points that do not scatter.
#include "model/ConformationMove.h"
#include "model/Scatterer.h"
#include "model/ScatteringComponent.h"
#include "model/ZMatrixGeometry.h"
#include "refinable/ObjRegistry.h"
#include "refinable/RefinableObjClock.h"
#include "vector/CrystMatrix.h"
#include "vector/CrystVector.h"

#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

namespace Tessera {

class Crystal;
class ScatteringPower;
class ZMoveMinimizer;
class ZScatterer;

// One row of a Z-matrix. The molecule owns its rows and the refinable
// parameters that point at their length, angles and occupancy.
class ZAtom {
public:
    // Stores the values as given; ZScatterer::AddAtom checks them first and is
    // the only maker of rows.
    ZAtom(ZScatterer& owner, ScatteringPower* power, int bondAtom, float bondLength, int angleAtom,
          float angle, int dihedAtom, float dihedral, float occupancy, const std::string& name);
    // Deletes the row's window, if it still has one.
    ~ZAtom();
    ZAtom(const ZAtom&) = delete;
    ZAtom& operator=(const ZAtom&) = delete;

    const std::string& GetObjectType() const;
    const std::string& GetName() const { return name_; }
    void SetName(const std::string& name) { name_ = name; }
    // For the row window's name field, which writes the name directly.
    std::string& GetNameRef() { return name_; }
    ZScatterer& GetOwner() { return *owner_; }
    const ZScatterer& GetOwner() const { return *owner_; }

    int GetBondAtom() const { return bondAtom_; }
    int GetAngleAtom() const { return angleAtom_; }
    int GetDihedAtom() const { return dihedAtom_; }
    float GetBondLength() const { return bondLength_; }
    // Radians.
    float GetAngle() const { return angle_; }
    float GetDihedAng() const { return dihedAng_; }
    float GetOccupancy() const { return occupancy_; }
    // The values the row's parameters move, to find them with
    // RefinableObj::GetPar(const float*).
    const float* GetBondLengthAddress() const { return &bondLength_; }
    const float* GetAngleAddress() const { return &angle_; }
    const float* GetDihedAngAddress() const { return &dihedAng_; }
    const float* GetOccupancyAddress() const { return &occupancy_; }

    // Null for a dummy row.
    ScatteringPower* GetScatteringPower() const { return power_; }
    // Keeps the molecule's dummy count and ticks its scatterer clock, so that
    // its components follow at the next refresh.
    void SetScatteringPower(ScatteringPower* power);

    // The only way to change the references of a row already added. Applies
    // the reference rule of ZScatterer::AddAtom for the row's own index
    // (raising and changing nothing for a bad used reference), renames the
    // row's length, angle and dihedral parameters after the new references and
    // ticks the scatterer clock.
    void SetReferences(long bondAtom, long angleAtom, long dihedAtom);

    // The row's element inside its molecule's; the reader applies the
    // attributes in file order (a reference may name the row itself once its
    // Name is applied) and then the references, with SetReferences.
    void WriteXML(std::ostream& out, int indent) const;
    void ReadXML(std::istream& in, const XMLCrystTag& startTag);

    // The row window, through the installed structure-window factory.
    WindowPeer* WXCreate(wxWindow* parent);
    WindowPeer* WXGetPeer() const { return window_; }
    void WXDeletePeer();
    // Called by the window from its destructor.
    void WXForgetPeer() { window_ = nullptr; }

private:
    // AddAtom points the row's parameters at its values.
    friend class ZScatterer;

    ScatteringPower* power_;
    int bondAtom_;
    int angleAtom_;
    int dihedAtom_;
    float bondLength_;
    float angle_;
    float dihedAng_;
    float occupancy_;
    std::string name_;
    ZScatterer* owner_;
    WindowPeer* window_ = nullptr;
};

class ZScatterer : public Scatterer {
public:
    // No rows, pivot row 0; fractional position and orientation angles
    // (radians) as given. The crystal is the owner from the start, but lists
    // the molecule only once Crystal::AddScatterer takes it.
    ZScatterer(const std::string& name, Crystal& crystal, float x, float y, float z, float phi,
               float chi, float psi);
    // Copying a molecule is not supported: raises.
    ZScatterer(const ZScatterer& old);
    // Deletes the rows, then the molecule's window.
    ~ZScatterer() override;

    const std::string& GetObjectType() const override;
    // Writes nothing.
    void Print() const override;
    void WriteXML(std::ostream& out, int indent) const override;
    void ReadXML(std::istream& in, const XMLCrystTag& startTag) override;
    // x, y and z share one group, Phi, Chi and Psi another; every other
    // parameter has its own.
    void AssignGeneGroups(const RefinableObj& list, CrystVector<unsigned int>& groups,
                          unsigned int& next) const override;
    // The molecule window, through the installed structure-window factory.
    WindowPeer* WXCreate(wxWindow* parent) override;
    // Raises before making anything.
    ZScatterer* Clone() const override;
    // The rows that have a scattering power.
    int GetComponentCount() const override { return rowCount_ - dummyCount_; }
    // One component per row with a power, in row order, at the row's place
    // with the row's occupancy; brought up to date first.
    const ScatteringComponentList& GetComponentList() const override;
    // The name of the row behind component i.
    std::string GetComponentLabel(int i) const override;
    // Every symmetry image whose row 0 lies inside the limits: spheres and
    // bond sticks along the Z-matrix tree, or the faces of the face table.
    void DrawOpenGL(bool onlyIndependent, float xMin, float xMax, float yMin, float yMax,
                    float zMin, float zMax, bool displayEnantiomer) const override;
    // Clears the parameter list and creates the molecule's seven parameters:
    // "x", "y", "z", "Occupancy", "Phi", "Chi", "Psi".
    void InitRefParList() override;

    // Appends row n = the current row count, with its parameters "Length<n>-<b>",
    // "Angle<n>-<b>-<a>", "Dihed<n>-<b>-<a>-<d>" and "Occupancy<n>", angles in
    // radians. The references a row uses (the bond row from row 1, the angle
    // row from row 2, the dihedral row from row 3 on) must name earlier rows,
    // and the length and angles must be finite; otherwise it raises and
    // changes nothing. An unused reference outside the earlier rows is stored
    // as 0.
    void AddAtom(const std::string& name, ScatteringPower* power, long bondAtom, float bondLength,
                 long angleAtom, float angle, long dihedAtom, float dihedral, float occupancy);

    float GetPhi() const { return phi_; }
    float GetChi() const { return chi_; }
    float GetPsi() const { return psi_; }
    // Each ticks the scatterer clock, then stores the angle (radians).
    void SetPhi(float phi);
    void SetChi(float chi);
    void SetPsi(float psi);
    const float* GetPhiAddress() const { return &phi_; }
    const float* GetChiAddress() const { return &chi_; }
    const float* GetPsiAddress() const { return &psi_; }

    // The values of row i; no range check.
    int GetAtomBondAtom(int i) const { return zatomRegistry_.Get(i)->GetBondAtom(); }
    int GetAtomAngleAtom(int i) const { return zatomRegistry_.Get(i)->GetAngleAtom(); }
    int GetAtomDihedAtom(int i) const { return zatomRegistry_.Get(i)->GetDihedAtom(); }
    float GetAtomBondLength(int i) const { return zatomRegistry_.Get(i)->GetBondLength(); }
    float GetAtomAngle(int i) const { return zatomRegistry_.Get(i)->GetAngle(); }
    float GetAtomDihedAng(int i) const { return zatomRegistry_.Get(i)->GetDihedAng(); }

    // The rows in index order ("List of ZAtoms"); it lists them, the molecule owns them.
    ObjRegistry<ZAtom>& GetZAtomRegistry() { return zatomRegistry_; }
    const ObjRegistry<ZAtom>& GetZAtomRegistry() const { return zatomRegistry_; }

    int GetPivotAtom() const { return pivotAtom_; }
    // Raises for a row that does not exist (0 is accepted while there is none).
    void SetPivotAtom(int i);

    // Recomputes the Cartesian coordinates of the rows when a parameter, a
    // row or the cell changed since the last computation.
    void UpdateCartesianCoords() const;
    // Per row, in Angstrom in the crystal's orthonormal frame, brought up to date first.
    const CrystVector<float>& GetCartesianX() const;
    const CrystVector<float>& GetCartesianY() const;
    const CrystVector<float>& GetCartesianZ() const;
    // Ticked at every computation of the Cartesian coordinates.
    const RefinableObjClock& GetCartesianClock() const { return cartesianClock_; }
    const RefinableObjClock& GetComponentListClock() const { return componentListClock_; }
    // Rows of three row indices, filled as triangles by the drawing.
    const CrystMatrix<long>& GetFaceTable() const { return faceTable_; }

    // Fenske-Hall Z-matrix files. The import fills a molecule without rows:
    // it checks the whole file first, and a bad file raises, naming the atom,
    // the field and the token, with nothing changed. It creates the atomic
    // powers the crystal lacks; "X" gives a dummy row. Then every length may
    // move by 0.03 A and every angle by 0.01 rad. The export writes nothing
    // for a molecule without rows, and raises before writing when a power's
    // name is not one word.
    void ImportFenskeHallZMatrix(std::istream& in);
    void ExportFenskeHallZMatrix(std::ostream& out) const;

    // With at least 10 rows, 2 % of the moves are conformation moves; the
    // others move every free parameter of the last BuildFreeParameterList.
    void RandomMove(float amplitude) override;
    // Deletes the conformation minimizer first.
    void LeaveOptimization() override;
    // Internal, public for the tests and the benchmark: one conformation move
    // (the ordinary move when there is no torsion to turn but Psi), without
    // the 2 % draw. Creates the minimizer, reseeding the thread's generator
    // from the clock, when there is none.
    void MakeConformationMove(float amplitude);
    const ConformationMoveRecord& GetLastConformationMove() const { return lastConformationMove_; }
    // Conformation moves made so far.
    long GetConformationMoveCount() const { return conformationMoveCount_; }
    const ZMoveMinimizer* GetConformationMinimizer() const { return minimizer_.get(); }

protected:
    // Rows of row indices that the drawing fills as faces; only polyhedra fill it.
    CrystMatrix<long> faceTable_;

private:
    // ZAtom::SetScatteringPower and SetReferences keep the molecule current.
    friend class ZAtom;

    // "ZScatterer::AddAtom(): row 4 (C5) of <name>", the start of a refusal.
    std::string RowContext(const char* operation, int row, const std::string& rowName) const;
    void RenameRowParameters(const ZAtom& row, int index);
    // The save file's PivotAtom line, and one ZAtom element read into a new row.
    void WritePivotAtom(std::ostream& out, int indent) const;
    void ReadRow(std::istream& in, const XMLCrystTag& tag);
    // Position of row i as last computed.
    Point3 CartesianOf(int i) const { return {cartesianX_(i), cartesianY_(i), cartesianZ_(i)}; }
    void StoreCartesian(int i, const Point3& p) const;

    mutable ScatteringComponentList componentList_;
    int rowCount_ = 0;
    int dummyCount_ = 0;
    // For component k, the index of its row.
    mutable CrystVector<int> componentRows_;
    float phi_;
    float chi_;
    float psi_;
    ObjRegistry<ZAtom> zatomRegistry_;
    int pivotAtom_ = 0;
    mutable Matrix3 orientation_ = {};
    mutable CrystVector<float> cartesianX_;
    mutable CrystVector<float> cartesianY_;
    mutable CrystVector<float> cartesianZ_;
    mutable RefinableObjClock cartesianClock_;
    // Exists only during an optimization, from the first conformation move.
    std::unique_ptr<ZMoveMinimizer> minimizer_;
    // Reused from move to move.
    std::vector<long> conformationCandidates_;
    ConformationPlan conformationPlan_;
    ConformationMoveRecord lastConformationMove_;
    long conformationMoveCount_ = 0;
};

} // namespace Tessera
