// The crystal window's commands that add atoms, molecules and polyhedra; the
// polyhedra are measured with gemmi, independently of the Z-matrix code.
#include "ShownCrystal.h"

#include "model/ZPolyhedron.h"
#include "support/gui/ScriptedPrompts.h"

#include <gemmi/calculate.hpp>
#include <gemmi/unitcell.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace Tessera;
using namespace Testing;

namespace {

// Degrees in one radian. The crystal's angles and gemmi's calculate_angle are in radians, while
// gemmi's UnitCell takes degrees.
constexpr double Degrees = 180 / M_PI;

// A crystal with a central ("M", Fe) and a corner ("X", O) power.
struct PolyhedronCrystal : ShownCrystal {
    // M must be added first: the scripted choosers pick 0 for the centre and 1 for the corner, and
    // Measure recognises the centre by power 0.
    PolyhedronCrystal()
    {
        AddPower("M", "Fe");
        AddPower("X", "O");
    }

    // One of the eight polyhedron items, central M and corner X, with the
    // bond-length prompt answered `length` (nothing when the prompt is
    // cancelled, and no prompt at all when the corner chooser is).
    void AddPolyhedron(int id, std::optional<std::string> length, bool cancelCorner = false)
    {
        const std::vector<std::string> entries = PowerEntries(*crystal);
        ScriptedPrompts prompts;
        // The expectations follow the order in which the command asks: centre, corner, length.
        // Cancelling one step means that the later ones are not scripted.
        prompts.ExpectChoice("Central atom type (ScatteringPower):", "Choose", entries, 0);
        prompts.ExpectChoice("Corner atom type (ScatteringPower):", "Choose", entries,
                             cancelCorner ? std::nullopt : std::optional<int>(1));
        if (!cancelCorner) prompts.ExpectText("Bond length", "Enter bond length (Angstroems)", "1", length);
        // strtod gives 0 for text that is no number, so "abc" expects the refusal message just as
        // "0" or "-1" would. A cancelled length expects none.
        if (length && std::strtod(length->c_str(), nullptr) <= 0)
            prompts.ExpectMessage("ZPolyhedron::ZPolyhedron(): the distance must be a positive number", "Whooops");
        ChooseMenuItem(Window(), id);
    }

    // A new scatterer is appended, so the last one is the one just added. The result is null for
    // an empty crystal and also when the last scatterer is not a polyhedron.
    ZPolyhedron* LastPolyhedron() const
    {
        const long n = crystal->GetScattererCount();
        return n == 0 ? nullptr : dynamic_cast<ZPolyhedron*>(&crystal->GetScatterer(n - 1));
    }

    // Cartesian positions of the centre and of the corners, from the
    // molecule's fractional components through gemmi's cell.
    void Measure(const ZPolyhedron& polyhedron, gemmi::Position& centre, std::vector<gemmi::Position>& corners) const
    {
        gemmi::UnitCell cell(crystal->LatticePar(0), crystal->LatticePar(1), crystal->LatticePar(2),
                             crystal->LatticePar(3) * Degrees, crystal->LatticePar(4) * Degrees,
                             crystal->LatticePar(5) * Degrees);
        const ScatteringComponentList& components = polyhedron.GetComponentList();
        for (int i = 0; i < components.GetComponentCount(); ++i) {
            const ScatteringComponent& c = components(i);
            const gemmi::Position p = cell.orthogonalize(gemmi::Fractional(c.x, c.y, c.z));
            // The centre is told from the corners by the identity of its power, not by its place
            // in the list. Corners are appended, so the caller passes an empty vector; `centre` is
            // left as it was if no component has power 0.
            if (c.power == crystal->GetScatteringPowerRegistry().Get(0)) centre = p;
            else corners.push_back(p);
        }
    }
};

} // namespace

TEST(NewScatterer, AtomAtTheOriginWithThePowerOnItsButton)
{
    ShownCrystal shown;
    shown.AddPower("Fe", "Fe");
    // Power index 0 is the Fe power just added, the only entry in the chooser.
    Atom& atom = shown.AddAtom("Change Me!", 0);
    EXPECT_EQ(atom.GetName(), "Change Me!");
    EXPECT_EQ(atom.GetX(), 0);
    EXPECT_EQ(atom.GetY(), 0);
    EXPECT_EQ(atom.GetZ(), 0);
    EXPECT_EQ(atom.GetOccupancy(), 1);
    auto* window = WindowOf<WXAtom>(atom);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->GetParent(), shown.Window()->GetScattererListWindow());
    EXPECT_EQ(ButtonLabel(window->GetPowerButton()), "Fe");
    // The button keeps the width it was made with inside the laid-out window.
    EXPECT_EQ(ButtonOf(window->GetPowerButton())->GetSize().x, 80);
}

TEST(NewScatterer, CommitsFirstEvenWhenTheChooserIsCancelled)
{
    ShownCrystal shown;
    shown.AddPower("Fe", "Fe");
    // The 7 goes into the field before the menu command. The checks after it expect the model to
    // hold 7 although the cancelled chooser adds no atom.
    GuiTest::EnterText(shown.Window()->GetCellField(0), "7", false);
    ScriptedPrompts prompts;
    prompts.ExpectChoice("Choose an atom type (ScatteringPower):", "Choose", PowerEntries(*shown.crystal),
                         std::nullopt);
    ChooseMenuItem(shown.Window(), ID_CRYSTAL_MENU_ADD_ATOM);
    EXPECT_EQ(shown.crystal->GetCellValueRef(0), 7.0f);
    EXPECT_EQ(shown.crystal->GetScattererCount(), 0);
}

TEST(NewScatterer, ZMatrixMoleculeWithoutAnyPrompt)
{
    ShownCrystal shown;
    // No expectation is set, because this command should ask nothing.
    ScriptedPrompts prompts;
    ChooseMenuItem(shown.Window(), ID_CRYSTAL_MENU_ADD_ZSCATTERER);
    ASSERT_EQ(shown.crystal->GetScattererCount(), 1);
    const Scatterer& molecule = shown.crystal->GetScatterer(0);
    EXPECT_EQ(molecule.GetName(), "Change Me!");
    EXPECT_EQ(molecule.GetComponentCount(), 0);
    EXPECT_NE(WindowOf<WXScatterer>(molecule), nullptr);
}

TEST(NewScatterer, EachPolyhedronItemBuildsItsType)
{
    // Pairs of menu id and expected polyhedron type. The types do not follow the order of the ids:
    // item 50 gives type 10 and item 51 gives type 2.
    const std::pair<int, long> items[] = {{48, 0}, {49, 1}, {50, 10}, {51, 2},
                                          {52, 3}, {53, 4}, {54, 7}, {55, 9}};
    // One crystal takes all eight polyhedra, so each pass looks at the last scatterer and the
    // total is checked at the end.
    PolyhedronCrystal shown;
    for (const auto& [id, type] : items) {
        SCOPED_TRACE(id);
        shown.AddPolyhedron(id, "1");
        const ZPolyhedron* polyhedron = shown.LastPolyhedron();
        ASSERT_NE(polyhedron, nullptr);
        EXPECT_EQ(polyhedron->GetPolyhedronType(), type);
        EXPECT_EQ(polyhedron->GetName(), "Change Me!");
        EXPECT_NE(WindowOf<WXScatterer>(*polyhedron), nullptr);
    }
    EXPECT_EQ(shown.crystal->GetScattererCount(), 8);
}

TEST(NewScatterer, CancelledOrRefusedPolyhedronAddsNothing)
{
    PolyhedronCrystal shown;
    // The three calls stop at successive points: the corner chooser is cancelled, then the length
    // prompt, and last the length "abc" is entered but refused with a message.
    shown.AddPolyhedron(ID_CRYSTAL_MENU_ADD_OCTAHEDRON, std::nullopt, true);
    shown.AddPolyhedron(ID_CRYSTAL_MENU_ADD_OCTAHEDRON, std::nullopt);
    shown.AddPolyhedron(ID_CRYSTAL_MENU_ADD_OCTAHEDRON, "abc");
    EXPECT_EQ(shown.crystal->GetScattererCount(), 0);
}

namespace {

// An ideal shape added from the menu, measured: every corner at `length`
// from the centre, every corner-centre-corner angle one of `angles`
// (degrees), and, when given, every corner-corner distance `edge`.
struct ShapeCase {
    int id;
    // Kept as text because it is typed into the prompt as it stands; the test converts it to a
    // number for the comparison.
    const char* length;
    std::size_t corners;
    std::vector<double> angles;
    // 0 means that the corner-corner distances are not checked.
    double edge;
};

} // namespace

TEST(NewScatterer, PolyhedraHaveTheirIdealGeometry)
{
    // An octahedron has two corner-corner distances, sqrt(2) and 2 at length 1, so it gives no
    // single edge. A tetrahedron has one, 1.5 * sqrt(8 / 3) = 2.4495, and the one angle acos(-1/3)
    // = 109.4712 degrees.
    const ShapeCase cases[] = {
        {ID_CRYSTAL_MENU_ADD_OCTAHEDRON, "1", 6, {90, 180}, 0},
        {ID_CRYSTAL_MENU_ADD_TETRAHEDRON, "1.5", 4, {109.4712}, 2.4495},
    };
    for (const ShapeCase& c : cases) {
        SCOPED_TRACE(c.id);
        // A fresh crystal for each case keeps the previous shape out of the measurement.
        PolyhedronCrystal shown;
        shown.AddPolyhedron(c.id, c.length);
        ASSERT_NE(shown.LastPolyhedron(), nullptr);
        gemmi::Position centre;
        std::vector<gemmi::Position> corners;
        shown.Measure(*shown.LastPolyhedron(), centre, corners);
        // Stops the test on a wrong count; with no corners at all the loops below would pass
        // without checking anything.
        ASSERT_EQ(corners.size(), c.corners);
        const double length = std::strtod(c.length, nullptr);
        for (std::size_t i = 0; i < corners.size(); ++i) {
            EXPECT_NEAR(centre.dist(corners[i]), length, 1e-4);
            // Starting at i + 1 visits each pair once: 15 pairs for six corners, 6 for four.
            for (std::size_t j = i + 1; j < corners.size(); ++j) {
                if (c.edge > 0) {
                    EXPECT_NEAR(corners[i].dist(corners[j]), c.edge, 1e-4);
                }
                const double angle = gemmi::calculate_angle(corners[i], centre, corners[j]) * Degrees;
                // Starts above any possible deviation and shrinks to the distance from the nearest
                // listed angle. A measured 179.999 is 89.999 from 90 and 0.001 from 180, so `off`
                // becomes 0.001 and passes. How often each angle occurs is not checked.
                double off = 360;
                for (double expected : c.angles) off = std::min(off, std::abs(angle - expected));
                EXPECT_LT(off, 0.01) << angle;
            }
        }
    }
}
