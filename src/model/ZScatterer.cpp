/*
 * Keeps a molecule as Z-matrix rows and derives from them, on demand, Cartesian coordinates and
 * then the fractional component list. Parameters point straight at the row and orientation values,
 * and changes tick the scatterer clock. The getters compare clocks and recompute only what is out
 * of date, so code that changes a value directly must tick that clock too. Rows refer only to
 * earlier rows, which lets the coordinates be built in a single pass. Random moves either shift
 * the free parameters or, rarely, turn a torsion through the conformation minimizer.
 */
#include "model/ZScatterer.h"

#include "model/Crystal.h"
#include "model/StructureWindows.h"
#include "model/ZMoveMinimizer.h"
#include "refinable/RefParType.h"
#include "refinable/RefinablePar.h"
#include "refinable/TesseraException.h"
#include "vector/Random.h"

#include <cmath>
#include <iostream>
#include <numbers>

namespace Tessera {

namespace {

constexpr float TwoPi = 2 * std::numbers::pi_v<float>;
constexpr float DegreesPerRadian = 57.29578f;

const char* const CopyRefused =
    "ZScatterer::ZScatterer(&old): the copy of all atoms has    not been implemented yet...";

// A molecule parameter: absolute derivative step, ticking the scatterer clock.
void AddMoleculeParameter(RefinableObj& molecule, RefinableObjClock& clock, const std::string& name,
                          float* value, float min, float max, const RefParType* type,
                          bool hasLimits, bool isFixed, bool isUsed, bool isPeriodic,
                          float displayScale, float period)
{
    // The parameter works through the address, so the value must stay in place for as long as the
    // parameter is listed.
    RefinablePar par(name, value, min, max, type, 0, hasLimits, isFixed, isUsed, isPeriodic,
                     displayScale, period);
    par.AttachClock(clock);
    molecule.AddParameter(par);
}

// Row 4 bonded to row 2 gives "Length4-2"; the angle and dihedral names append their further
// references in the same way.
std::string LengthName(int n, int b) { return "Length" + std::to_string(n) + "-" + std::to_string(b); }

std::string AngleName(int n, int b, int a)
{
    return "Angle" + std::to_string(n) + "-" + std::to_string(b) + "-" + std::to_string(a);
}

std::string DihedName(int n, int b, int a, int d)
{
    return "Dihed" + std::to_string(n) + "-" + std::to_string(b) + "-" + std::to_string(a) + "-"
           + std::to_string(d);
}

// The references of row n as stored. Row n uses its bond row from n = 1, its
// angle row from n = 2 (the conversion ignores it for row 2, the conformation
// move does not) and its dihedral row from n = 3; a used reference must name an
// earlier row, or this raises with `context` in front of the message. An unused
// reference outside 0 to max(n - 1, 0) becomes 0; one inside is kept.
struct References {
    int bond;
    int angle;
    int dihed;
};

// Row 3 with dihedral row 3 raises, because its last earlier row is 2. Row 2 with dihedral row 7
// is accepted, because row 2 does not use that reference, and 7 is stored as 0.
References CheckedReferences(const std::string& context, int n, long bond, long angle, long dihed)
{
    // Row 0 has no earlier row; a limit of 0 lets it keep the reference 0.
    const long last = n > 0 ? n - 1 : 0;
    const auto checked = [&](long reference, int usedFrom, const char* what) {
        const bool inRange = reference >= 0 && reference <= last;
        if (n >= usedFrom && !inRange) {
            throw TesseraException(context + ": " + what + " " + std::to_string(reference)
                                   + " is not an earlier row (0 to " + std::to_string(last) + ")");
        }
        return inRange ? static_cast<int>(reference) : 0;
    };
    // Checked one by one, so that with several bad references the bond row is reported first.
    const int b = checked(bond, 1, "bond row");
    const int a = checked(angle, 2, "angle row");
    const int d = checked(dihed, 3, "dihedral row");
    return {b, a, d};
}

void CheckFinite(const std::string& context, float value, const char* what)
{
    if (std::isfinite(value)) return;
    throw TesseraException(context + ": " + what + " " + std::to_string(value)
                           + " is not a finite number");
}

// A stored reference outside the rows already placed reads row 0, so no data
// can make the conversion read a row it has not placed yet.
int PlacedReference(int reference, int row) { return reference >= 0 && reference < row ? reference : 0; }

} // namespace

// ---- ZAtom ----

ZAtom::ZAtom(ZScatterer& owner, ScatteringPower* power, int bondAtom, float bondLength, int angleAtom,
             float angle, int dihedAtom, float dihedral, float occupancy, const std::string& name)
    : power_(power),
      bondAtom_(bondAtom),
      angleAtom_(angleAtom),
      dihedAtom_(dihedAtom),
      bondLength_(bondLength),
      angle_(angle),
      dihedAng_(dihedral),
      occupancy_(occupancy),
      name_(name),
      owner_(&owner)
{
}

ZAtom::~ZAtom() { WXDeletePeer(); }

const std::string& ZAtom::GetObjectType() const
{
    static const std::string type = "ZAtom";
    return type;
}

void ZAtom::SetScatteringPower(ScatteringPower* power)
{
    // The count moves only when the row changes between atom and dummy; swapping one power for
    // another leaves it alone. GetComponentCount subtracts this count, which is how
    // GetComponentList notices that its list has the wrong size.
    if ((power_ == nullptr) != (power == nullptr)) owner_->dummyCount_ += power == nullptr ? 1 : -1;
    power_ = power;
    owner_->scattererClock_.Tick();
}

void ZAtom::SetReferences(long bondAtom, long angleAtom, long dihedAtom)
{
    // The rule depends on the row's place in the molecule, and the row does not store its own
    // index.
    const int n = static_cast<int>(owner_->zatomRegistry_.IndexOf(this));
    const References stored = CheckedReferences(
        owner_->RowContext("ZAtom::SetReferences()", n, name_), n, bondAtom, angleAtom, dihedAtom);
    // Reached only when all three references passed, so a refusal leaves the row as it was. The
    // renaming below reads these members and must follow them.
    bondAtom_ = stored.bond;
    angleAtom_ = stored.angle;
    dihedAtom_ = stored.dihed;
    owner_->RenameRowParameters(*this, n);
    owner_->scattererClock_.Tick();
}

WindowPeer* ZAtom::WXCreate(wxWindow* parent)
{
    // Without an installed factory there is no window, and the molecule works the same.
    if (StructureWindowHook == nullptr) return nullptr;
    window_ = StructureWindowHook->CreateWXZAtom(parent, this);
    return window_;
}

void ZAtom::WXDeletePeer()
{
    // The window calls WXForgetPeer() from its destructor; forget it first.
    WindowPeer* window = window_;
    window_ = nullptr;
    delete window;
}

// ---- ZScatterer: life cycle and parameters ----

ZScatterer::ZScatterer(const std::string& name, Crystal& crystal, float x, float y, float z,
                       float phi, float chi, float psi)
    : phi_(phi), chi_(chi), psi_(psi), zatomRegistry_("List of ZAtoms")
{
    SetName(name);
    position_(0) = x;
    position_(1) = y;
    position_(2) = z;
    SetOwnerCrystal(crystal);
    // Called from the constructor, this runs the version of this class even when a derived object
    // is being built.
    InitRefParList();
}

ZScatterer::ZScatterer(const ZScatterer&) : RefinableObj(), Scatterer()
{
    throw TesseraException(CopyRefused);
}

ZScatterer::~ZScatterer()
{
    // Each row's window goes before its row.
    zatomRegistry_.DeleteAll();
    // While the parameters that the window shows still exist.
    WXDeletePeer();
}

ZScatterer* ZScatterer::Clone() const { throw TesseraException(CopyRefused); }

const std::string& ZScatterer::GetObjectType() const
{
    static const std::string type = "ZScatterer";
    return type;
}

void ZScatterer::Print() const {}


WindowPeer* ZScatterer::WXCreate(wxWindow* parent)
{
    if (StructureWindowHook == nullptr) return nullptr;
    peerWindow_ = StructureWindowHook->CreateWXZScatterer(parent, this);
    return peerWindow_;
}

void ZScatterer::InitRefParList()
{
    // This drops the parameters of the rows as well, and only the seven of the molecule are made
    // again below, so it belongs before the first AddAtom.
    ClearParameterList();
    const char* coordinateNames[3] = {"x", "y", "z"};
    const RefParType* coordinateTypes[3] = {ParTypeTranslationX, ParTypeTranslationY,
                                            ParTypeTranslationZ};
    for (int i = 0; i < 3; ++i) {
        // Fractional coordinates have no limits but repeat with period 1, so 1.25 and 0.25 name
        // the same place in the cell.
        AddMoleculeParameter(*this, scattererClock_, coordinateNames[i], &position_(i), 0, 1,
                             coordinateTypes[i], false, false, true, true, 1, 1);
    }
    // Limited to 0 to 1 and fixed at first, so it must be freed before a refinement can change it.
    AddMoleculeParameter(*this, scattererClock_, "Occupancy", &occupancy_, 0, 1, ParTypeOccupancy, true,
                         true, true, false, 1, 1);
    const char* angleNames[3] = {"Phi", "Chi", "Psi"};
    float* angles[3] = {&phi_, &chi_, &psi_};
    for (int i = 0; i < 3; ++i) {
        // Stored in radians with period 2 pi; the scale only turns them into degrees for display.
        AddMoleculeParameter(*this, scattererClock_, angleNames[i], angles[i], 0, TwoPi,
                             ParTypeOrientation, false, false, true, true, DegreesPerRadian, TwoPi);
    }
}

void ZScatterer::AssignGeneGroups(const RefinableObj& list, CrystVector<unsigned int>& groups,
                                  unsigned int& next) const
{
    AssignSharedGeneGroups(list, groups, next, {ParTypeTranslation, ParTypeOrientation});
}

void ZScatterer::SetPhi(float phi)
{
    scattererClock_.Tick();
    phi_ = phi;
}

void ZScatterer::SetChi(float chi)
{
    scattererClock_.Tick();
    chi_ = chi;
}

void ZScatterer::SetPsi(float psi)
{
    scattererClock_.Tick();
    psi_ = psi;
}

void ZScatterer::SetPivotAtom(int i)
{
    const int last = rowCount_ > 0 ? rowCount_ - 1 : 0;
    if (i < 0 || i > last) {
        throw TesseraException("ZScatterer::SetPivotAtom(): " + GetName() + " has no row "
                               + std::to_string(i) + " (0 to " + std::to_string(last) + ")");
    }
    // The fractional position stays the same and now belongs to another row, so the whole molecule
    // shifts at the next update; hence the tick.
    pivotAtom_ = i;
    scattererClock_.Tick();
}

std::string ZScatterer::RowContext(const char* operation, int row, const std::string& rowName) const
{
    return std::string(operation) + ": row " + std::to_string(row) + " (" + rowName + ") of "
           + GetName();
}

void ZScatterer::AddAtom(const std::string& name, ScatteringPower* power, long bondAtom,
                         float bondLength, long angleAtom, float angle, long dihedAtom,
                         float dihedral, float occupancy)
{
    // The new row's index. rowCount_ itself rises only at the end, after the row, its parameters
    // and its component entry are in place.
    const int n = rowCount_;
    const std::string context = RowContext("ZScatterer::AddAtom()", n, name);
    // All checks come before the allocation, so a refused row leaves no parameter, registry entry
    // or component behind.
    const References refs = CheckedReferences(context, n, bondAtom, angleAtom, dihedAtom);
    CheckFinite(context, bondLength, "bond length");
    CheckFinite(context, angle, "bond angle");
    CheckFinite(context, dihedral, "dihedral angle");
    CheckFinite(context, occupancy, "occupancy");

    auto* row = new ZAtom(*this, power, refs.bond, bondLength, refs.angle, angle, refs.dihed, dihedral,
                          occupancy, name);
    // Each row gets all four parameters, and those its position does not need are marked unused:
    // row 0 has no used length, row 1 no used angle and row 2 no used dihedral.
    AddMoleculeParameter(*this, scattererClock_, LengthName(n, refs.bond), &row->bondLength_, 1, 5,
                         ParTypeBondLength, true, false, n >= 1, false, 1, 1);
    AddMoleculeParameter(*this, scattererClock_, AngleName(n, refs.bond, refs.angle), &row->angle_, 0,
                         TwoPi, ParTypeBondAngle, false, false, n >= 2, true, DegreesPerRadian, TwoPi);
    AddMoleculeParameter(*this, scattererClock_, DihedName(n, refs.bond, refs.angle, refs.dihed),
                         &row->dihedAng_, 0, TwoPi, ParTypeDihedralAngle, false, false, n >= 3, true,
                         DegreesPerRadian, TwoPi);
    AddMoleculeParameter(*this, scattererClock_, "Occupancy" + std::to_string(n), &row->occupancy_, 0, 1,
                         ParTypeOccupancy, true, true, true, false, 1, 1);
    // From here on the registry holds the row, and the destructor deletes it through there.
    zatomRegistry_.Add(row);
    if (power != nullptr) {
        // The component list grows together with the rows, so its size matches GetComponentCount.
        // Only the power and the row index are entered now; GetComponentList fills in place and
        // occupancy.
        const int k = componentList_.GetComponentCount();
        ++componentList_;
        componentList_(k).power = power;
        componentRows_.ResizeKeepingValues(k + 1);
        componentRows_(k) = n;
    } else {
        ++dummyCount_;
    }
    std::cout << "Added atom:" << n << " : " << refs.bond << " : " << refs.angle << " : " << refs.dihed
              << " : " << bondLength << " : " << angle << " : " << dihedral << std::endl;
    ++rowCount_;
    scattererClock_.Tick();
}

void ZScatterer::RenameRowParameters(const ZAtom& row, int index)
{
    // Parameters are looked up by the address of their value, so this works although their names
    // still carry the old references. The occupancy name holds only the row index and needs no
    // change.
    GetPar(&row.bondLength_)->SetName(LengthName(index, row.bondAtom_));
    GetPar(&row.angle_)->SetName(AngleName(index, row.bondAtom_, row.angleAtom_));
    GetPar(&row.dihedAng_)->SetName(DihedName(index, row.bondAtom_, row.angleAtom_, row.dihedAtom_));
}

// ---- ZScatterer: coordinates and components ----

void ZScatterer::StoreCartesian(int i, const Point3& p) const
{
    cartesianX_(i) = p.x;
    cartesianY_(i) = p.y;
    cartesianZ_(i) = p.z;
}

// Builds the molecule around row 0 at the origin, already turned by the orientation, then shifts
// it so that the pivot row lands on the fractional position.
void ZScatterer::UpdateCartesianCoords() const
{
    const Crystal& crystal = GetOwnerCrystal();
    // The cell counts as well as the molecule, because the fractional position is converted to
    // Angstrom with it. A clock that is not strictly later means a recomputation.
    if (cartesianClock_ > scattererClock_ && cartesianClock_ > crystal.GetLatticeParClock()) return;
    // Without rows there is no pivot coordinate to read below.
    if (rowCount_ == 0) return;

    // Only rows 1 and 2 are rotated with this matrix. Later rows are placed relative to rows that
    // are already turned and so inherit the orientation.
    OrientationMatrix(phi_, chi_, psi_, orientation_);
    if (cartesianX_.GetElementCount() != rowCount_) {
        cartesianX_.Resize(rowCount_);
        cartesianY_.Resize(rowCount_);
        cartesianZ_.Resize(rowCount_);
    }
    StoreCartesian(0, {0, 0, 0});
    // Before the rotation row 1 lies on the x axis, at its bond length from row 0.
    if (rowCount_ > 1) StoreCartesian(1, Rotate(orientation_, {zatomRegistry_.Get(1)->bondLength_, 0, 0}));
    if (rowCount_ > 2) {
        // Psi plays the part of row 2's dihedral; its angle row is not read.
        const ZAtom& row = *zatomRegistry_.Get(2);
        const float along = row.bondLength_ * std::cos(row.angle_);
        // The angle opens towards the other of the first two rows, so x runs backwards when row 2
        // is bonded to row 1. With row 1 at 1.5 A, a length of 1 A and an angle of 120 degrees,
        // along is -0.5: x is -0.5 when bonded to row 0 and 1.5 + 0.5 = 2.0 when bonded to row 1,
        // and y is 0.87 in both cases.
        const float x = row.bondAtom_ == 0 ? along : zatomRegistry_.Get(1)->bondLength_ - along;
        StoreCartesian(2, Rotate(orientation_, {x, row.bondLength_ * std::sin(row.angle_), 0}));
    }
    // Ascending order matters: each row reads the coordinates its references received earlier in
    // this pass, still without the final shift.
    for (int j = 3; j < rowCount_; ++j) {
        const ZAtom& row = *zatomRegistry_.Get(j);
        const PlacedRow placed = PlaceZRow(CartesianOf(PlacedReference(row.bondAtom_, j)),
                                           CartesianOf(PlacedReference(row.angleAtom_, j)),
                                           CartesianOf(PlacedReference(row.dihedAtom_, j)),
                                           row.bondLength_, row.angle_, row.dihedAng_);
        StoreCartesian(j, placed.position);
    }

    // The shift is taken once, before any row moves: the pivot row is one of them.
    float cx = position_(0), cy = position_(1), cz = position_(2);
    // Converts the three values in place, from cell fractions to Angstrom.
    crystal.FractionalToCartesian(cx, cy, cz);
    const float dx = cx - cartesianX_(pivotAtom_);
    const float dy = cy - cartesianY_(pivotAtom_);
    const float dz = cz - cartesianZ_(pivotAtom_);
    for (int j = 0; j < rowCount_; ++j) {
        cartesianX_(j) += dx;
        cartesianY_(j) += dy;
        cartesianZ_(j) += dz;
    }
    // Ticked last, so that the clock is later than the changes just taken in and the next call can
    // return at once.
    cartesianClock_.Tick();
}

const CrystVector<float>& ZScatterer::GetCartesianX() const
{
    UpdateCartesianCoords();
    return cartesianX_;
}

const CrystVector<float>& ZScatterer::GetCartesianY() const
{
    UpdateCartesianCoords();
    return cartesianY_;
}

const CrystVector<float>& ZScatterer::GetCartesianZ() const
{
    UpdateCartesianCoords();
    return cartesianZ_;
}

const ScatteringComponentList& ZScatterer::GetComponentList() const
{
    // Runs first because the test below relies on its clock. A changed occupancy or power ticks
    // the scatterer clock, which forces new coordinates and through them a new list, even though
    // no atom moved.
    UpdateCartesianCoords();
    const Crystal& crystal = GetOwnerCrystal();
    if (componentListClock_ > cartesianClock_ && componentListClock_ > crystal.GetLatticeParClock())
        return componentList_;

    // Entries are overwritten in place: the list is remade only when a row
    // was added or became (or stopped being) a dummy.
    const int count = GetComponentCount();
    if (componentList_.GetComponentCount() != count) {
        componentList_ = ScatteringComponentList(count);
        componentRows_.Resize(count);
    }
    int k = 0;
    // j counts rows and k only those that scatter. An atom, a dummy and an atom give two
    // components whose componentRows_ entries are 0 and 2.
    for (int j = 0; j < rowCount_; ++j) {
        const ZAtom& row = *zatomRegistry_.Get(j);
        if (row.power_ == nullptr) continue;
        float x = cartesianX_(j), y = cartesianY_(j), z = cartesianZ_(j);
        // Components are kept in cell fractions, so the shifted Cartesian position is converted
        // back.
        crystal.CartesianToFractional(x, y, z);
        ScatteringComponent& component = componentList_(k);
        component.x = x;
        component.y = y;
        component.z = z;
        component.occupancy = row.occupancy_;
        component.power = row.power_;
        componentRows_(k) = j;
        ++k;
    }
    componentListClock_.Tick();
    return componentList_;
}

// ---- ZScatterer: random moves ----

void ZScatterer::RandomMove(float amplitude)
{
    // A set flag means that the molecule has already had its move, and a second call changes
    // nothing.
    if (randomMoveDone_) return;
    // Nothing is drawn for a molecule of fewer than 10 rows.
    if (rowCount_ < 10
        || static_cast<float>(NextRandom()) / static_cast<float>(RandomMax) >= 0.02f) {
        // The ordinary move, taken by small molecules and by about 98 of 100 draws for larger
        // ones.
        RefinableObj::RandomMove(amplitude);
        return;
    }
    MakeConformationMove(amplitude);
}

void ZScatterer::LeaveOptimization()
{
    // The minimizer holds a pointer to this molecule and its own optimizer; the next conformation
    // move builds a new one.
    minimizer_.reset();
    RefinableObj::LeaveOptimization();
}

std::string ZScatterer::GetComponentLabel(int i) const
{
    // Called for its effect on componentRows_ and the component count. It must come before the
    // range check, since a row may have become a dummy since the last refresh.
    GetComponentList();
    if (i < 0 || i >= componentList_.GetComponentCount()) {
        throw TesseraException("ZScatterer::GetComponentLabel(): " + GetName() + " has no component "
                               + std::to_string(i));
    }
    // Component numbers skip dummies, so the row index comes from the map: with a dummy as row 1,
    // component 1 is named after row 2.
    return zatomRegistry_.Get(componentRows_(i))->GetName();
}

} // namespace Tessera
