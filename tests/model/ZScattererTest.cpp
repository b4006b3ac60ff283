// Z-matrix molecules: placement of the rows, parameters, the reference rule,
// caches, dummy rows and windows.
#include "model/Crystal.h"
#include "model/ScatteringPowerAtom.h"
#include "model/ZScatterer.h"
#include "refinable/RefinableObjRegistries.h"
#include "support/ConsoleCapture.h"
#include "support/ScopedSaveFunction.h"
#include "support/StructureWindowDoubles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

using namespace Tessera;

namespace {

// AddAtom, the orientation arguments and the cell angles are in radians, while the tables below
// are in degrees. Multiplying by this converts them, so 90 becomes 1.5708.
constexpr float Degree = std::numbers::pi_v<float> / 180;
constexpr float TwoPi = 2 * std::numbers::pi_v<float>;
// These two feed the refused rows below, where the messages must print them as "nan", "inf" and
// "-inf".
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float Inf = std::numeric_limits<float>::infinity();

// A save function that writes nothing and reports success, installed by the tests that provoke a
// TesseraException.
bool SaveNothing() { return true; }

// The geometric arguments of AddAtom in its own order, except that the angles are in degrees.
// References count rows from 0. AddRows supplies the name, the power and the occupancy.
struct RowArgs {
    long bond;
    float length;
    long angle;
    float angleDegrees;
    long dihed;
    float dihedDegrees;
};

// A cubic P 1 cell of 10 A, so that Cartesian = 10 x fractional.
class ZScattererTest : public ::testing::Test {
protected:
    // Builds the crystal with its two powers while the console is captured. The fixture never
    // deletes the powers: it hands them to the crystal and keeps plain pointers, so that tests can
    // pass them to rows and compare them.
    ZScattererTest()
    {
        const ConsoleCapture quiet;
        const float right = 90 * Degree;
        crystal_ = std::make_unique<Crystal>(10, 10, 10, right, right, right, "P 1", "cubic");
        carbon_ = new ScatteringPowerAtom("C", "C", 1);
        oxygen_ = new ScatteringPowerAtom("O", "O", 1);
        crystal_->AddScatteringPower(carbon_);
        crystal_->AddScatteringPower(oxygen_);
    }

    // A molecule the test owns (not added to the crystal).
    std::unique_ptr<ZScatterer> Molecule(const std::vector<RowArgs>& rows, float x = 0, float y = 0, float z = 0,
                                         float phi = 0, float chi = 0, float psi = 0, int pivot = 0)
    {
        auto molecule = std::make_unique<ZScatterer>("M", *crystal_, x, y, z, phi, chi, psi);
        AddRows(*molecule, rows);
        // The pivot comes after the rows because SetPivotAtom refuses a row that does not exist
        // yet. A molecule without rows still accepts 0.
        molecule->SetPivotAtom(pivot);
        return molecule;
    }

    // Appends rows of occupancy 1. A null power here means carbon, not a dummy row, so the test of
    // dummy rows has to call AddAtom itself.
    void AddRows(ZScatterer& molecule, const std::vector<RowArgs>& rows, ScatteringPower* power = nullptr)
    {
        const ConsoleCapture quiet;
        for (const RowArgs& r : rows) {
            // Names count from 1 and rows from 0: row 0 is C1, and a row added after the four of
            // Example is row 4 with the name C5. Counting the registry keeps the names going over
            // several calls.
            const std::string name = std::string("C").append(std::to_string(molecule.GetZAtomRegistry().GetCount() + 1));
            molecule.AddAtom(name, power != nullptr ? power : carbon_, r.bond, r.length, r.angle,
                             r.angleDegrees * Degree, r.dihed, r.dihedDegrees * Degree, 1);
        }
    }

    // Molecules refer to this crystal. The tests hold them as locals, which are destroyed before
    // the fixture, so the crystal outlives them.
    std::unique_ptr<Crystal> crystal_;
    ScatteringPowerAtom* carbon_;
    ScatteringPowerAtom* oxygen_;
};

// The worked example: (0, 0, 0), (1, 0, 0), (1, 1, 0), then row 3 on row 2.
std::vector<RowArgs> Example(float theta3, float dihed3)
{
    // Row 3 is bonded to row 2 with length 1, takes its angle with row 1 and its dihedral with row
    // 0, so it is the first row to use all three references. With 90 and 90 degrees it lands on
    // (1, 1, 1).
    return {{0, 0, 0, 0, 0, 0}, {0, 1, 0, 0, 0, 0}, {1, 1, 0, 90, 0, 0}, {2, 1, 1, theta3, 0, dihed3}};
}

// The position is fractional and says where the pivot row goes. The orientation is phi, chi, psi
// in degrees, and the expected places are Cartesian in A, one for each row.
struct PlacementCase {
    const char* name;
    std::vector<RowArgs> rows;
    float position[3];
    float orientationDegrees[3];
    int pivot;
    std::vector<std::array<float, 3>> expected;
};

// Builds each case, then compares the Cartesian coordinates and the fractional components with
// places worked out by hand.
TEST_F(ZScattererTest, RowsLandWhereTheirGeometryPutsThem)
{
    const std::vector<RowArgs> twoRows = {{0, 0, 0, 0, 0, 0}, {0, 1.5f, 0, 0, 0, 0}};
    // Row 2 is 1 A from row 0 at 60 degrees to the bond along x: x = cos 60 = 0.5 and y = sin 60 =
    // 0.866, which is h below.
    const std::vector<RowArgs> onRow0 = {{0, 0, 0, 0, 0, 0}, {0, 2, 0, 0, 0, 0}, {0, 1, 1, 60, 0, 0}};
    // The same angle, but measured at row 1, which sits at x = 2. The bond leans back towards row
    // 0, so x = 2 - 0.5 = 1.5.
    const std::vector<RowArgs> onRow1 = {{0, 0, 0, 0, 0, 0}, {0, 2, 0, 0, 0, 0}, {1, 1, 0, 60, 0, 0}};
    const float h = std::sqrt(3.0f) / 2;
    // With pivot 1 the position fixes row 1: 0.1 of the 10 A edge puts it at x = 1, and row 0 at 1
    // - 1.5 = -0.5. In the last case the dihedral row coincides with the bond row, so the torsion
    // has no plane of its own. The row must still keep its length and right angle: 1.5 cos 30 =
    // 1.299 and 1.5 sin 30 = 0.75, which together give 1.5 again.
    const PlacementCase cases[] = {
        {"one row, turned", {{0, 0, 0, 0, 0, 0}}, {0.1f, 0.2f, 0.3f}, {30, -50, 140}, 0, {{1, 2, 3}}},
        // Chi turns x onto +z.
        {"two rows, pivot 0", twoRows, {0, 0, 0}, {0, 90, 0}, 0, {{0, 0, 0}, {0, 0, 1.5f}}},
        {"two rows, pivot 1", twoRows, {0, 0, 0}, {0, 90, 0}, 1, {{0, 0, -1.5f}, {0, 0, 0}}},
        {"two rows, pivot 1, moved", twoRows, {0.1f, 0, 0}, {0, 0, 0}, 1, {{-0.5f, 0, 0}, {1, 0, 0}}},
        {"row 2 on row 0", onRow0, {0, 0, 0}, {0, 0, 0}, 0, {{0, 0, 0}, {2, 0, 0}, {0.5f, h, 0}}},
        {"row 2 on row 1", onRow1, {0, 0, 0}, {0, 0, 0}, 0, {{0, 0, 0}, {2, 0, 0}, {1.5f, h, 0}}},
        // Psi acts as row 2's dihedral.
        {"row 2 turned by psi", onRow0, {0, 0, 0}, {0, 0, 90}, 0, {{0, 0, 0}, {2, 0, 0}, {0.5f, 0, h}}},
        {"dihedral +90", Example(90, 90), {0, 0, 0}, {0, 0, 0}, 0, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {1, 1, 1}}},
        {"dihedral -90", Example(90, -90), {0, 0, 0}, {0, 0, 0}, 0, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {1, 1, -1}}},
        // On the line through the bond and angle rows, whatever the dihedral.
        {"bond angle pi", Example(180, 37), {0, 0, 0}, {0, 0, 0}, 0, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {1, 2, 0}}},
        {"bond angle 0", Example(0, -81), {0, 0, 0}, {0, 0, 0}, 0, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {1, 0, 0}}},
        {"dihedral row is the bond row",
         {{0, 0, 0, 0, 0, 0}, {0, 1, 0, 0, 0, 0}, {0, 1, 1, 90, 0, 0}, {0, 1.5f, 1, 90, 0, 30}},
         {0, 0, 0},
         {0, 0, 0},
         0,
         {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 1.299038f, -0.75f}}},
    };
    for (const PlacementCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto molecule = Molecule(c.rows, c.position[0], c.position[1], c.position[2],
                                       c.orientationDegrees[0] * Degree, c.orientationDegrees[1] * Degree,
                                       c.orientationDegrees[2] * Degree, c.pivot);
        const CrystVector<float>& x = molecule->GetCartesianX();
        const CrystVector<float>& y = molecule->GetCartesianY();
        const CrystVector<float>& z = molecule->GetCartesianZ();
        // An assertion rather than an expectation, because the loop below indexes the coordinates
        // by the size of the expected list.
        ASSERT_EQ(x.GetElementCount(), static_cast<int>(c.expected.size()));
        for (std::size_t i = 0; i < c.expected.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_NEAR(x(i), c.expected[i][0], 1e-6);
            EXPECT_NEAR(y(i), c.expected[i][1], 1e-6);
            EXPECT_NEAR(z(i), c.expected[i][2], 1e-6);
        }
        // The components are the same places, fractional.
        const ScatteringComponentList& list = molecule->GetComponentList();
        // Each row here has carbon as its power, so there are as many components as rows. A dummy
        // row would make the list shorter.
        ASSERT_EQ(list.GetComponentCount(), static_cast<int>(c.expected.size()));
        for (std::size_t i = 0; i < c.expected.size(); ++i) {
            // On a 10 A edge, 1e-7 in fractional units is the same tolerance as the 1e-6 A used
            // above.
            EXPECT_NEAR(list(i).x, c.expected[i][0] / 10, 1e-7);
            EXPECT_NEAR(list(i).z, c.expected[i][2] / 10, 1e-7);
        }
    }
}

TEST_F(ZScattererTest, AMoleculeWithoutRowsHasNothingToCompute)
{
    const ZScatterer molecule("empty", *crystal_, 0.5f, 0.5f, 0.5f, 1, 2, 3);
    EXPECT_EQ(molecule.GetComponentCount(), 0);
    EXPECT_EQ(molecule.GetComponentList().GetComponentCount(), 0);
    EXPECT_EQ(molecule.GetCartesianX().GetElementCount(), 0);
    // The stamp is read after the lists were asked for: with no rows those calls must not run a
    // computation, so the clock has never ticked.
    EXPECT_EQ(molecule.GetCartesianClock().Stamp(), 0u);
    EXPECT_EQ(molecule.GetObjectType(), "ZScatterer");
    EXPECT_EQ(molecule.GetZAtomRegistry().GetName(), "List of ZAtoms");
}

// Name, type, min, max, limited, fixed, used, periodic, period, display scale.
struct ParCase {
    const char* name;
    // Types are compared by address, so a parameter must carry the very same type object, not one
    // that looks alike.
    const RefParType* type;
    float min, max;
    bool limited, fixed, used, periodic;
    // The period is compared only for periodic parameters, and the 0 of the others is a filler.
    // The scale is the displayed maximum divided by the stored one.
    float period, scale;
};

// The table is in parameter order: seven for the molecule, then length, angle, dihedral and
// occupancy for each row, so row i starts at 7 + 4i and the four rows give 23. A name lists the
// row, then its references. Only geometry that places a row counts as used: nothing for row 0, the
// length for row 1, length and angle for row 2, all three from row 3 on.
TEST_F(ZScattererTest, ParametersFollowTheTable)
{
    const auto molecule = Molecule(Example(90, 90));
    // 180 / pi: angles are stored in radians and shown in degrees, so a maximum of 2 pi is
    // displayed as 360.
    const float deg = 57.29578f;
    const ParCase cases[] = {
        {"x", ParTypeTranslationX, 0, 1, false, false, true, true, 1, 1},
        {"y", ParTypeTranslationY, 0, 1, false, false, true, true, 1, 1},
        {"z", ParTypeTranslationZ, 0, 1, false, false, true, true, 1, 1},
        {"Occupancy", ParTypeOccupancy, 0, 1, true, true, true, false, 0, 1},
        {"Phi", ParTypeOrientation, 0, TwoPi, false, false, true, true, TwoPi, deg},
        {"Chi", ParTypeOrientation, 0, TwoPi, false, false, true, true, TwoPi, deg},
        {"Psi", ParTypeOrientation, 0, TwoPi, false, false, true, true, TwoPi, deg},
        {"Length0-0", ParTypeBondLength, 1, 5, true, false, false, false, 0, 1},
        {"Angle0-0-0", ParTypeBondAngle, 0, TwoPi, false, false, false, true, TwoPi, deg},
        {"Dihed0-0-0-0", ParTypeDihedralAngle, 0, TwoPi, false, false, false, true, TwoPi, deg},
        {"Occupancy0", ParTypeOccupancy, 0, 1, true, true, true, false, 0, 1},
        {"Length1-0", ParTypeBondLength, 1, 5, true, false, true, false, 0, 1},
        {"Angle1-0-0", ParTypeBondAngle, 0, TwoPi, false, false, false, true, TwoPi, deg},
        {"Dihed1-0-0-0", ParTypeDihedralAngle, 0, TwoPi, false, false, false, true, TwoPi, deg},
        {"Occupancy1", ParTypeOccupancy, 0, 1, true, true, true, false, 0, 1},
        {"Length2-1", ParTypeBondLength, 1, 5, true, false, true, false, 0, 1},
        {"Angle2-1-0", ParTypeBondAngle, 0, TwoPi, false, false, true, true, TwoPi, deg},
        {"Dihed2-1-0-0", ParTypeDihedralAngle, 0, TwoPi, false, false, false, true, TwoPi, deg},
        {"Occupancy2", ParTypeOccupancy, 0, 1, true, true, true, false, 0, 1},
        {"Length3-2", ParTypeBondLength, 1, 5, true, false, true, false, 0, 1},
        {"Angle3-2-1", ParTypeBondAngle, 0, TwoPi, false, false, true, true, TwoPi, deg},
        {"Dihed3-2-1-0", ParTypeDihedralAngle, 0, TwoPi, false, false, true, true, TwoPi, deg},
        {"Occupancy3", ParTypeOccupancy, 0, 1, true, true, true, false, 0, 1},
    };
    // The loop uses the parameter index to read the table, so a molecule with more parameters than
    // table rows must stop the test here.
    ASSERT_EQ(molecule->GetParameterCount(), static_cast<long>(std::size(cases)));
    for (long i = 0; i < molecule->GetParameterCount(); ++i) {
        const ParCase& c = cases[i];
        const RefinablePar& par = molecule->GetPar(i);
        SCOPED_TRACE(c.name);
        EXPECT_EQ(par.GetName(), c.name);
        EXPECT_EQ(par.GetType(), c.type);
        EXPECT_EQ(par.GetMin(), c.min);
        EXPECT_EQ(par.GetMax(), c.max);
        EXPECT_EQ(par.HasLimits(), c.limited);
        EXPECT_EQ(par.IsFixed(), c.fixed);
        EXPECT_EQ(par.IsUsed(), c.used);
        EXPECT_EQ(par.IsPeriodic(), c.periodic);
        if (c.periodic) {
            EXPECT_EQ(par.GetPeriod(), c.period);
        }
        EXPECT_FLOAT_EQ(par.GetDisplayMax() / par.GetMax(), c.scale);
        // Every parameter ticks the scatterer clock.
        const RefinableObjClock before = molecule->GetScattererClock();
        // Writing back the parameter's own value is enough: the clock follows the call, not a
        // difference in value.
        molecule->GetPar(i).SetValue(par.GetValue());
        EXPECT_GT(molecule->GetScattererClock(), before);
    }
    // The parameters point at the values the address accessors give.
    const ZAtom& row3 = *molecule->GetZAtomRegistry().Get(3);
    // Looking a parameter up by the address of its value shows that accessor and parameter share
    // one variable. The limits and the gene groups of a row depend on finding the right one.
    EXPECT_EQ(molecule->GetPar(row3.GetDihedAngAddress())->GetName(), "Dihed3-2-1-0");
    EXPECT_EQ(molecule->GetPar(row3.GetOccupancyAddress())->GetName(), "Occupancy3");
    EXPECT_EQ(molecule->GetPar(molecule->GetPsiAddress())->GetName(), "Psi");
}

// A length of 0.96 lies below the absolute minimum of 1. AddAtom must store it as given, and only
// a move applies the limits.
TEST_F(ZScattererTest, ShortBondsKeepTheirLengthUntilMovedWithinTheAbsoluteLimits)
{
    for (const bool relative : {false, true}) {
        SCOPED_TRACE(relative);
        const auto molecule = Molecule({{0, 0, 0, 0, 0, 0}, {0, 0.96f, 0, 0, 0, 0}});
        EXPECT_EQ(molecule->GetAtomBondLength(1), 0.96f);
        // Relative limits are set around the present value, here 0.93 to 0.99, so 0.96 is inside
        // them and survives the move.
        if (relative) molecule->SetRelativeLimitsByType(ParTypeBondLength, -0.03f, 0.03f);
        // A shift by zero asks for no change, yet it still applies the limits: under the absolute
        // ones 0.96 is raised to 1.
        molecule->GetPar(molecule->GetZAtomRegistry().Get(1)->GetBondLengthAddress())->Shift(0);
        EXPECT_EQ(molecule->GetAtomBondLength(1), relative ? 0.96f : 1.0f);
    }
}

TEST_F(ZScattererTest, AddAtomWritesOneConsoleLine)
{
    ZScatterer molecule("M", *crystal_, 0, 0, 0, 0, 0, 0);
    AddRows(molecule, {{0, 0, 0, 0, 0, 0}, {0, 1, 0, 0, 0, 0}, {1, 1, 0, 90, 0, 0}});
    // The capture starts after the first three rows, so their lines are not part of the text
    // compared below.
    const ConsoleCapture console;
    // Format flags and precision on std::cout outlast the code that set them. Resetting them makes
    // pi / 2 print as 1.5708 whichever test ran before.
    std::cout.copyfmt(std::ios(nullptr)); // the default number format
    molecule.AddAtom("C4", carbon_, 2, 1, 1, std::numbers::pi_v<float> / 2, 0, std::numbers::pi_v<float> / 2, 1);
    // The order is row, bond row, angle row, dihedral row, then length, angle and dihedral in
    // radians. This differs from the order of the arguments, where each reference stands before
    // its value.
    EXPECT_EQ(console.Text(), "Added atom:3 : 2 : 1 : 0 : 1 : 1.5708 : 1.5708\n");
}

TEST_F(ZScattererTest, GeneGroupsJoinPositionAndOrientation)
{
    const auto molecule = Molecule(Example(90, 90));
    RefinableObj list(true);
    // The parameters belong to the molecule and this list only borrows them, so it must not delete
    // them when it goes.
    list.SetOwnsParameters(false);
    // 0 to 2 are the position and 4 to 6 the orientation; 3, the occupancy, is left out. 19 and 21
    // are the length and dihedral of row 3, from 7 + 4 x 3 = 19.
    for (long i : {0, 1, 2, 4, 5, 6, 19, 21}) list.AddParameter(&molecule->GetPar(i));
    CrystVector<unsigned int> groups(8);
    groups.Fill(0);
    // The next free group number goes in and comes back advanced: four groups starting from 1
    // leave it at 5.
    unsigned int next = 1;
    molecule->AssignGeneGroups(list, groups, next);
    // Position and orientation are one group each, so that each set of three stays together, while
    // the length and the dihedral get a group of their own.
    const unsigned int expected[8] = {1, 1, 1, 2, 2, 2, 3, 4};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(groups(i), expected[i]) << i;
    EXPECT_EQ(next, 5u);
}

TEST_F(ZScattererTest, CopyingIsRefusedAndLeavesNoObjectBehind)
{
    const ScopedSaveFunction noSave(&SaveNothing);
    const auto molecule = Molecule(Example(90, 90));
    // Both counts are taken while the original is alive, so after two failed copies they must be
    // the same again. A higher count would mean a half-built copy is still registered.
    const long scatterers = ScattererRegistry().GetCount();
    const long objects = RefinableObjRegistry.GetCount();
    // The text is compared exactly, including the run of spaces in the middle.
    const std::string message =
        "ZScatterer::ZScatterer(&old): the copy of all atoms has    not been implemented yet...";
    const ConsoleCapture console;
    try {
        // The delete matters only if Clone returns after all; then the copy is freed before the
        // failure is recorded.
        delete molecule->Clone();
        ADD_FAILURE() << "Clone did not raise";
    } catch (const TesseraException& e) {
        EXPECT_EQ(e.Message(), message);
    }
    try {
        const ZScatterer copy(*molecule);
        ADD_FAILURE() << "the copy constructor did not raise";
    } catch (const TesseraException& e) {
        EXPECT_EQ(e.Message(), message);
    }
    EXPECT_EQ(ScattererRegistry().GetCount(), scatterers);
    EXPECT_EQ(RefinableObjRegistry.GetCount(), objects);
}

// What a refused call must leave alone.
struct Snapshot {
    // The registered count covers all scatterers, not just this molecule. With the clock in the
    // comparison, a refused call may not even tick.
    long rows, parameters, registered;
    int components;
    std::uint64_t clock;
    bool operator==(const Snapshot&) const = default;
};

Snapshot Take(const ZScatterer& m)
{
    return {m.GetZAtomRegistry().GetCount(), m.GetParameterCount(), ScattererRegistry().GetCount(),
            m.GetComponentCount(), m.GetScattererClock().Stamp()};
}

// The number of existing rows is also the index of the row being refused. The message leaves out
// the common beginning, which the test puts in front.
struct RefusedRow {
    int existingRows;
    long bond, angle, dihed;
    float length, theta, phi, occupancy;
    const char* message;
};

// A reference is checked only where the row uses it: bond from row 1, angle from row 2, dihedral
// from row 3. Numbers are checked even where unused, so row 0 is refused for a length of NaN.
TEST_F(ZScattererTest, BadRowsAreRefusedAndChangeNothing)
{
    const ScopedSaveFunction noSave(&SaveNothing);
    const char* head = "ZScatterer::AddAtom(): row ";
    const RefusedRow cases[] = {
        {1, 1, 0, 0, 1, 1, 1, 1, "1 (new) of M: bond row 1 is not an earlier row (0 to 0)"},
        {1, -1, 0, 0, 1, 1, 1, 1, "1 (new) of M: bond row -1 is not an earlier row (0 to 0)"},
        {2, 0, 2, 0, 1, 1, 1, 1, "2 (new) of M: angle row 2 is not an earlier row (0 to 1)"},
        {3, 2, 1, 3, 1, 1, 1, 1, "3 (new) of M: dihedral row 3 is not an earlier row (0 to 2)"},
        {3, 2, 1, -1, 1, 1, 1, 1, "3 (new) of M: dihedral row -1 is not an earlier row (0 to 2)"},
        {4, 7, 1, 0, 1, 1, 1, 1, "4 (new) of M: bond row 7 is not an earlier row (0 to 3)"},
        {4, 3, 2, 1, NaN, 1, 1, 1, "4 (new) of M: bond length nan is not a finite number"},
        {4, 3, 2, 1, 1, Inf, 1, 1, "4 (new) of M: bond angle inf is not a finite number"},
        {4, 3, 2, 1, 1, 1, -Inf, 1, "4 (new) of M: dihedral angle -inf is not a finite number"},
        {4, 3, 2, 1, 1, 1, 1, NaN, "4 (new) of M: occupancy nan is not a finite number"},
        {0, 0, 0, 0, NaN, 0, 0, 1, "0 (new) of M: bond length nan is not a finite number"},
    };
    const std::vector<RowArgs> chain = {{0, 0, 0, 0, 0, 0}, {0, 1, 0, 0, 0, 0}, {1, 1, 0, 90, 0, 0},
                                        {2, 1, 1, 90, 0, 90}};
    for (const RefusedRow& c : cases) {
        SCOPED_TRACE(c.message);
        // Takes the first rows of the chain, and a count of 0 gives an empty molecule.
        const auto molecule = Molecule(std::vector<RowArgs>(chain.begin(), chain.begin() + c.existingRows));
        // Brings the caches up to date first. The same call after the refusal must then find
        // nothing to do, and an unchanged Cartesian stamp proves that the refused row did not mark
        // them stale.
        molecule->GetComponentList();
        const Snapshot before = Take(*molecule);
        const RefinableObjClock cartesian = molecule->GetCartesianClock();
        const ConsoleCapture console;
        try {
            molecule->AddAtom("new", carbon_, c.bond, c.length, c.angle, c.theta, c.dihed, c.phi, c.occupancy);
            ADD_FAILURE() << "not refused";
        } catch (const TesseraException& e) {
            EXPECT_EQ(e.Message(), head + std::string(c.message));
        }
        EXPECT_TRUE(Take(*molecule) == before);
        // The line that AddAtom writes on success must not appear for a row that was refused.
        EXPECT_EQ(console.Text().find("Added atom:"), std::string::npos);
        molecule->GetComponentList();
        EXPECT_EQ(molecule->GetCartesianClock().Stamp(), cartesian.Stamp());
    }
}

TEST_F(ZScattererTest, UnusedReferencesOutsideTheEarlierRowsBecomeZero)
{
    // A literal Fenske-Hall import gives -1 for the references a row does not use.
    const auto molecule = Molecule({{-1, 0, -1, 0, -1, 0}, {0, 1, -1, 0, 5, 0}, {1, 1, 0, 90, -1, 0},
                                    {0, 1, 1, 90, 0, 0}});
    // An unused reference that names an earlier row is kept.
    ZScatterer kept("K", *crystal_, 0, 0, 0, 0, 0, 0);
    AddRows(kept, {{0, 0, 0, 0, 0, 0}, {0, 1, 0, 0, 0, 0}, {1, 1, 0, 90, 1, 0}});
    // The dihedral row of row 2 places nothing, but 1 is an earlier row, so it stays and shows up
    // in the parameter name.
    EXPECT_EQ(kept.GetAtomDihedAtom(2), 1);
    EXPECT_EQ(kept.GetPar(kept.GetZAtomRegistry().Get(2)->GetDihedAngAddress())->GetName(), "Dihed2-1-0-1");

    // The columns are bond, angle and dihedral row. The -1 and 5 given above come back as 0, while
    // the bond row 1 of row 2 is kept.
    const int expected[3][3] = {{0, 0, 0}, {0, 0, 0}, {1, 0, 0}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(molecule->GetAtomBondAtom(i), expected[i][0]) << i;
        EXPECT_EQ(molecule->GetAtomAngleAtom(i), expected[i][1]) << i;
        EXPECT_EQ(molecule->GetAtomDihedAtom(i), expected[i][2]) << i;
    }
    EXPECT_EQ(molecule->GetPar(molecule->GetZAtomRegistry().Get(0)->GetDihedAngAddress())->GetName(),
              "Dihed0-0-0-0");
}

// Changing references must also rename the length, angle and dihedral parameters, because their
// names contain the row numbers.
TEST_F(ZScattererTest, SetReferencesRenamesTheRowAndTicks)
{
    const ScopedSaveFunction noSave(&SaveNothing);
    const auto molecule = Molecule(Example(90, 90));
    AddRows(*molecule, {{0, 1, 1, 90, 2, 30}});
    ZAtom& row = *molecule->GetZAtomRegistry().Get(4);
    const RefinableObjClock before = molecule->GetScattererClock();
    row.SetReferences(3, 2, 1);
    EXPECT_GT(molecule->GetScattererClock(), before);
    EXPECT_EQ(molecule->GetPar(row.GetBondLengthAddress())->GetName(), "Length4-3");
    EXPECT_EQ(molecule->GetPar(row.GetAngleAddress())->GetName(), "Angle4-3-2");
    EXPECT_EQ(molecule->GetPar(row.GetDihedAngAddress())->GetName(), "Dihed4-3-2-1");

    // Row 1 does not use its angle and dihedral rows: -1 and 7 become 0.
    ZAtom& row1 = *molecule->GetZAtomRegistry().Get(1);
    row1.SetReferences(0, -1, 7);
    EXPECT_EQ(molecule->GetPar(row1.GetDihedAngAddress())->GetName(), "Dihed1-0-0-0");

    // Taken after the accepted changes, so that it measures the refused call alone.
    const Snapshot unchanged = Take(*molecule);
    const ConsoleCapture console;
    try {
        // Row 4 names itself as its angle row. Only rows 0 to 3 can be placed before it, so this
        // is refused like a later row.
        row.SetReferences(3, 4, 1);
        ADD_FAILURE() << "not refused";
    } catch (const TesseraException& e) {
        EXPECT_EQ(e.Message(), "ZAtom::SetReferences(): row 4 (C5) of M: angle row 4 is not an earlier row (0 to 3)");
    }
    EXPECT_TRUE(Take(*molecule) == unchanged);
    // Still the 2 from the accepted call above.
    EXPECT_EQ(row.GetAngleAtom(), 2);
}

TEST_F(ZScattererTest, PivotMustNameARow)
{
    const ScopedSaveFunction noSave(&SaveNothing);
    ZScatterer empty("E", *crystal_, 0, 0, 0, 0, 0, 0);
    // Must not raise: 0 is the starting pivot and is accepted before there are rows.
    empty.SetPivotAtom(0);
    const auto molecule = Molecule(Example(90, 90));
    AddRows(*molecule, {{0, 1, 1, 90, 2, 30}});
    const Snapshot before = Take(*molecule);
    const ConsoleCapture console;
    // One past the last row, and one before the first.
    for (int bad : {5, -1}) {
        try {
            molecule->SetPivotAtom(bad);
            ADD_FAILURE() << bad;
        } catch (const TesseraException& e) {
            EXPECT_EQ(e.Message(), "ZScatterer::SetPivotAtom(): M has no row " + std::to_string(bad) + " (0 to 4)");
        }
    }
    EXPECT_TRUE(Take(*molecule) == before);
    EXPECT_EQ(molecule->GetPivotAtom(), 0);
}

TEST_F(ZScattererTest, PlaceholderRowsGiveFiniteCoordinates)
{
    // The save-file reader first appends rows with zero references, length 0
    // and dihedral 1 rad, then real rows may refer to them.
    ZScatterer molecule("M", *crystal_, 0.2f, 0.3f, 0.4f, 0.5f, 1.5f, 2.5f);
    const ConsoleCapture quiet;
    // With all lengths 0 the five rows fall on one point, so no direction or plane can be taken
    // from them.
    for (int i = 0; i < 5; ++i) molecule.AddAtom("", carbon_, 0, 0, 0, 0, 0, 1, 1);
    // All three references of this row coincide. The geometry does not settle where it goes, so
    // the test asks only for finite numbers: a division by a zero length would give NaN, and the
    // next row would inherit it.
    molecule.AddAtom("real", carbon_, 4, 1.5f, 3, 109 * Degree, 2, 60 * Degree, 1);
    molecule.AddAtom("next", carbon_, 5, 1.4f, 4, 120 * Degree, 0, 10 * Degree, 1);
    for (int i = 0; i < 7; ++i) {
        EXPECT_TRUE(std::isfinite(molecule.GetCartesianX()(i)) && std::isfinite(molecule.GetCartesianY()(i))
                    && std::isfinite(molecule.GetCartesianZ()(i)))
            << i;
    }
    const ScatteringComponentList& list = molecule.GetComponentList();
    for (int i = 0; i < list.GetComponentCount(); ++i) EXPECT_TRUE(std::isfinite(list(i).x)) << i;
}

// Follows the stamps of the two caches: a repeated call must leave both alone, and a changed
// parameter or cell must move them on.
TEST_F(ZScattererTest, CachesRecomputeOnlyWhatChanged)
{
    const auto molecule = Molecule(Example(90, 90));
    molecule->GetComponentList();
    const std::uint64_t cartesian = molecule->GetCartesianClock().Stamp();
    const std::uint64_t list = molecule->GetComponentListClock().Stamp();

    molecule->GetComponentList();
    EXPECT_EQ(molecule->GetCartesianClock().Stamp(), cartesian);
    EXPECT_EQ(molecule->GetComponentListClock().Stamp(), list);

    molecule->GetPar(molecule->GetZAtomRegistry().Get(3)->GetDihedAngAddress())->Shift(0.01f);
    molecule->GetComponentList();
    const std::uint64_t shifted = molecule->GetCartesianClock().Stamp();
    EXPECT_GT(shifted, cartesian);
    EXPECT_GT(molecule->GetComponentListClock().Stamp(), list);
    molecule->GetComponentList();
    molecule->GetCartesianX();
    EXPECT_EQ(molecule->GetCartesianClock().Stamp(), shifted);

    // A longer cell edge recomputes, and the pivot row stays at the position.
    molecule->SetX(0.25f);
    // The a edge grows from 10 to 12 A. The pivot goes to 0.25 x 12 = 3 A and row 1, still 1 A
    // further, to 4 A, which is 0.25 + 1/12 as a fraction. Bond lengths hold in A, so the
    // fractions have to be computed anew.
    crystal_->GetPar(0).SetValue(12);
    const ScatteringComponentList& components = molecule->GetComponentList();
    EXPECT_GT(molecule->GetCartesianClock().Stamp(), shifted);
    EXPECT_NEAR(molecule->GetCartesianX()(0), 3, 1e-6);
    EXPECT_NEAR(components(0).x, 0.25f, 1e-7);
    EXPECT_NEAR(components(1).x, 0.25f + 1 / 12.0f, 1e-7);

    // The setters of the angles and the pivot tick the scatterer clock.
    for (int i = 0; i < 4; ++i) {
        const RefinableObjClock before = molecule->GetScattererClock();
        switch (i) {
        case 0: molecule->SetPhi(0.1f); break;
        case 1: molecule->SetChi(0.2f); break;
        case 2: molecule->SetPsi(0.3f); break;
        case 3: molecule->SetPivotAtom(2); break;
        }
        EXPECT_GT(molecule->GetScattererClock(), before) << i;
    }
    EXPECT_EQ(molecule->GetPhi(), 0.1f);
    EXPECT_EQ(molecule->GetChi(), 0.2f);
    EXPECT_EQ(molecule->GetPsi(), 0.3f);
}

TEST_F(ZScattererTest, DummyRowsPlaceButDoNotScatter)
{
    // Made with plain new because the crystal takes the molecule over in AddScatterer below.
    ZScatterer* molecule = new ZScatterer("M", *crystal_, 0, 0, 0, 0, 0, 0);
    const ConsoleCapture quiet;
    const RowArgs rows[5] = {{0, 0, 0, 0, 0, 0}, {0, 1, 0, 0, 0, 0}, {1, 1, 0, 90, 0, 0}, {2, 1, 1, 90, 0, 90},
                             {3, 1.2f, 2, 100, 1, 50}};
    for (int i = 0; i < 5; ++i) {
        const RowArgs& r = rows[i];
        // Row 2 gets no power and so is a dummy. The occupancies run 0.5, 0.6, 0.7, 0.8, 0.9, so
        // each component shows which row it came from.
        molecule->AddAtom(std::string("A").append(std::to_string(i)), i == 2 ? nullptr : carbon_, r.bond, r.length, r.angle,
                          r.angleDegrees * Degree, r.dihed, r.dihedDegrees * Degree, 0.5f + 0.1f * i);
    }
    crystal_->AddScatterer(molecule);

    EXPECT_EQ(molecule->GetComponentCount(), 4);
    const ScatteringComponentList& list = molecule->GetComponentList();
    ASSERT_EQ(list.GetComponentCount(), 4);
    // Component numbers skip the dummy: component 2 is row 3, so its label is A3.
    const char* labels[4] = {"A0", "A1", "A3", "A4"};
    for (int k = 0; k < 4; ++k) EXPECT_EQ(molecule->GetComponentLabel(k), labels[k]);
    // Components carry the row occupancies, never the molecule's own.
    molecule->SetOccupancy(0.25f);
    // Component 2 is row 3 with 0.5 + 0.3 = 0.8, not multiplied by the 0.25 just set on the
    // molecule.
    EXPECT_FLOAT_EQ(molecule->GetComponentList()(2).occupancy, 0.8f);
    // Row 3 still sits where the dummy row 2 puts it.
    EXPECT_NEAR(list(2).x * 10, 1, 1e-6);
    EXPECT_NEAR(list(2).z * 10, 1, 1e-6);
    EXPECT_EQ(crystal_->GetComponentList().GetComponentCount(), 4);

    // The dummy takes a power: a fifth component, in row order.
    ZAtom& dummy = *molecule->GetZAtomRegistry().Get(2);
    dummy.SetScatteringPower(oxygen_);
    EXPECT_EQ(molecule->GetComponentCount(), 5);
    ASSERT_EQ(molecule->GetComponentList().GetComponentCount(), 5);
    EXPECT_EQ(molecule->GetComponentList()(2).power, oxygen_);
    EXPECT_EQ(molecule->GetComponentLabel(2), "A2");
    // The crystal's joined list has to follow a change made on a single row, without being told by
    // the test.
    EXPECT_EQ(crystal_->GetComponentList().GetComponentCount(), 5);
    EXPECT_EQ(crystal_->GetComponentList()(2).power, oxygen_);

    // A changed power reaches the component and the crystal's list.
    ScatteringPowerAtom* nitrogen = new ScatteringPowerAtom("N", "N", 1);
    crystal_->AddScatteringPower(nitrogen);
    // With no dummy left, row 4 is also component 4.
    molecule->GetZAtomRegistry().Get(4)->SetScatteringPower(nitrogen);
    EXPECT_EQ(molecule->GetComponentList()(4).power, nitrogen);
    EXPECT_EQ(crystal_->GetComponentList()(4).power, nitrogen);
    // Only that row uses it, and the crystal will not delete it.
    EXPECT_FALSE(crystal_->RemoveScatteringPower(nitrogen));

    // Back to a dummy: four components again.
    dummy.SetScatteringPower(nullptr);
    // The rows after the dummy move down by one again, so component 2 is once more row 3.
    EXPECT_EQ(molecule->GetComponentList().GetComponentCount(), 4);
    EXPECT_EQ(crystal_->GetComponentList().GetComponentCount(), 4);
    EXPECT_EQ(molecule->GetComponentLabel(2), "A3");
}

TEST_F(ZScattererTest, WindowsOfTheMoleculeAndItsRowsGoWithIt)
{
    const TestWindows::ScopedStructureWindows windows;
    const TestWindows::ScopedRegistryWindowDouble<ZAtom> rowWindows;
    auto molecule = std::make_unique<ZScatterer>("M", *crystal_, 0, 0, 0, 0, 0, 0);
    ASSERT_NE(molecule->WXCreate(TestWindows::FakeParent()), nullptr);
    // The registry's window is opened while there are no rows, so the row added next must get its
    // window from the registry as it is added.
    ASSERT_NE(molecule->GetZAtomRegistry().WXCreate(TestWindows::FakeParent()), nullptr);
    AddRows(*molecule, {{0, 0, 0, 0, 0, 0}});
    EXPECT_NE(molecule->GetZAtomRegistry().Get(0)->WXGetPeer(), nullptr);
    molecule.reset();
    // The whole sequence is compared, so each window is created once and destroyed once: the row's
    // window goes first, then the molecule's, then the registry's.
    const std::vector<std::string> expected = {"create zscatterer M", "create registry List of ZAtoms",
                                               "create zatom C1",     "destroy zatom C1",
                                               "destroy zscatterer M", "destroy registry List of ZAtoms"};
    EXPECT_EQ(TestWindows::Events(), expected);
}

} // namespace
