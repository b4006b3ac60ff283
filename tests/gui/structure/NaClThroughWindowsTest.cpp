// A structure built through the program's own windows only, from "New
// Crystal" in the main window to the text report, checked against gemmi.
#include "ShownCrystal.h"

#include "gui/MyApp.h"
#include "gui/Prompts.h"
#include "gui/WXCrystMainFrame.h"
#include "support/FileText.h"
#include "support/NewTopLevelObjects.h"
#include "support/gui/ScriptedPrompts.h"

#include <gemmi/symmetry.hpp>
#include <gemmi/unitcell.hpp>
#include <gtest/gtest.h>
#include <wx/filedlg.h>

#include <filesystem>
#include <sstream>

using namespace Tessera;
using namespace Testing;

namespace {

// Answers the About box that the main window shows when it opens.
class AcceptMessages : public ScriptedPrompts {
public:
    // The empty body lets a message pass without an expectation having been scripted for it.
    void ShowMessage(wxWindow*, const std::string&, const std::string&, long) override {}
};

// One test case: a cubic cell with edge `a` in Angstroems, the cation at the origin and Cl at the
// body centre.
struct Structure {
    const char* symbol;
    float a;
    const char* cation;
};

// GoogleTest finds this function by argument-dependent lookup and prints a failing parameter as
// "NaCl, Fm-3m, a = 5.64" instead of raw bytes.
void PrintTo(const Structure& s, std::ostream* out)
{
    *out << s.cation << "Cl, " << s.symbol << ", a = " << s.a;
}

// The distance that the report's table gives between the two atoms.
double ReportedDistance(const std::string& report, const std::string& from, const std::string& to)
{
    // Without the table, or without a matching row or column, the result is -1. No real distance
    // is negative, so the caller's comparison then fails.
    const std::size_t table = report.find("Table of minimal distances between all components (atoms)");
    if (table == std::string::npos) return -1;
    std::istringstream lines(report.substr(table));
    std::string line;
    // The first read consumes the title line, the second leaves the row of column names in `line`.
    std::getline(lines, line);
    std::getline(lines, line);
    std::vector<std::string> header;
    // `names` holds its own copy of the header text, so `line` can be reused for the single words.
    for (std::istringstream names(line); names >> line;) header.push_back(line);
    while (std::getline(lines, line)) {
        std::istringstream row(line);
        std::string name;
        row >> name;
        if (name != from) continue;
        // Numbers are matched to columns by position: the third number after the row's name
        // belongs to the third header word. Every number before the wanted column has to be read
        // to reach it.
        for (const std::string& column : header) {
            double value = 0;
            row >> value;
            if (column == to) return value;
        }
    }
    return -1;
}

double GemmiNearestDistance(const Structure& s)
{
    gemmi::UnitCell cell(s.a, s.a, s.a, 90, 90, 90);
    // The images supply the centring. For Fm-3m the anion at (0.5, 0.5, 0.5) also appears at (0,
    // 0, 0.5), at a/2 = 2.82 from the cation. Lattice translations alone would give 4.88.
    cell.set_cell_images_from_spacegroup(gemmi::find_spacegroup_by_name(s.symbol));
    const gemmi::Position cation = cell.orthogonalize(gemmi::Fractional(0, 0, 0));
    const gemmi::Position anion = cell.orthogonalize(gemmi::Fractional(0.5, 0.5, 0.5));
    return cell.find_nearest_image(cation, anion, gemmi::Asu::Any).dist();
}

// The main window, its About box answered, and the crystal that its "New
// Crystal" command made; the window goes first, then the crystal.
struct MainWindowWithCrystal {
    MainWindowWithCrystal()
    {
        {
            // The handler lives only for the start of the application. Prompts that come later
            // have to be scripted by the test that causes them.
            AcceptMessages about;
            frame = StartApplication();
        }
        GuiTest::SendCommand(frame, wxEVT_MENU, ID_MAIN_MENU_NEW_CRYSTAL);
        // Anything but exactly one new crystal leaves both pointers null, so a test needs to
        // assert only `window` before it uses either.
        if (created.Count() == 1) crystal = created.Created()[0];
        if (crystal != nullptr) window = WindowOf<WXCrystal>(*crystal);
    }
    ~MainWindowWithCrystal()
    {
        // wxWidgets defers the deletion of a top-level window, so events are pumped here to let it
        // go before the members, and with them `created`, are destroyed.
        frame->Destroy();
        GuiTest::Pump(10);
    }
    MainWindowWithCrystal(const MainWindowWithCrystal&) = delete;
    MainWindowWithCrystal& operator=(const MainWindowWithCrystal&) = delete;

    // Initialised before the constructor body runs, so the registry is recorded before the
    // application starts.
    NewMembers<Crystal> created{CrystalRegistry()};
    WXCrystMainFrame* frame = nullptr;
    Crystal* crystal = nullptr;
    WXCrystal* window = nullptr;
};

} // namespace

// A cell field's limits menu (id 6) is handled by the field: it must not
// climb to the main window, where id 6 makes a new powder pattern.
TEST(MainWindowCrystal, CellFieldLimitsMenuStaysInTheField)
{
    MainWindowWithCrystal app;
    ASSERT_NE(app.window, nullptr);
    Crystal& crystal = *app.crystal;
    WXCrystal* window = app.window;
    const long patterns = PowderPatternRegistry().GetCount();
    char minimum[32];
    // The prompt offers the current minimum as its default text, so the expectation is built from
    // the model's value in display units.
    std::snprintf(minimum, sizeof minimum, "%f",
                  double(crystal.GetPar(crystal.FindPar(&crystal.GetCellValueRef(0))).GetDisplayMin()));
    {
        ScriptedPrompts prompts;
        // std::nullopt cancels the prompt; the test only needs to see that the field's own prompt
        // came up.
        prompts.ExpectText("Enter the minimum value", "Minimum", minimum, std::nullopt);
        GuiTest::SendCommand(window->GetCellField(0), wxEVT_MENU, ID_REFPAR_SET_LIMITS);
    }
    EXPECT_EQ(PowderPatternRegistry().GetCount(), patterns);
}

class ThroughWindows : public ::testing::TestWithParam<Structure> {};

TEST_P(ThroughWindows, ReportGivesTheCationAnionDistance)
{
    const Structure s = GetParam();
    MainWindowWithCrystal app;
    ASSERT_NE(app.window, nullptr);
    Crystal& crystal = *app.crystal;
    WXCrystal* window = app.window;
    const std::string name = std::string(s.cation) + "Cl";
    GuiTest::EnterText(TitleField(window), name);
    // Only the first cell length is typed, as "5.640000" for NaCl. The distance check relies on
    // the cubic space group entered next to make the other two follow.
    GuiTest::EnterText(window->GetCellField(0), std::to_string(s.a));
    GuiTest::EnterText(window->GetSpaceGroupField(), s.symbol);
    // The order fixes the indices used below: the cation's power is 0 and chlorine's is 1.
    AddPowerThroughWindow(crystal, s.cation, s.cation);
    AddPowerThroughWindow(crystal, "Cl", "Cl");
    AddAtomThroughWindow(crystal, std::string(s.cation) + "1", 0);
    Atom& chlorine = AddAtomThroughWindow(crystal, "Cl1", 1);
    auto* chlorineWindow = WindowOf<WXAtom>(chlorine);
    ASSERT_NE(chlorineWindow, nullptr);
    // The cation keeps the origin, where a new atom starts, which matches the positions in
    // GemmiNearestDistance.
    for (int i = 0; i < 3; ++i) GuiTest::EnterText(chlorineWindow->GetParameterField(i), "0.5");

    const std::string path = (std::filesystem::current_path() / (name + ".txt")).string();
    {
        ScriptedPrompts prompts;
        prompts.ExpectFilePath("Choose a file", "*.txt", path, wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
        ChooseMenuItem(window, ID_CRYSTAL_MENU_SAVE_TEXT);
    }
    EXPECT_EQ(crystal.GetName(), name);
    const std::string report = ReadFileText(path);
    EXPECT_EQ(report.rfind("crystal : " + name, 0), 0u) << report;
    const std::size_t table = report.find("Table of minimal distances between all components (atoms)");
    ASSERT_NE(table, std::string::npos);
    // If the list heading is missing, find() gives npos, which is not less than `table`, so this
    // one check covers both presence and order.
    EXPECT_LT(report.find("List of scattering components (atoms): 2"), table);
    const double reference = GemmiNearestDistance(s);
    EXPECT_NEAR(ReportedDistance(report, std::string(s.cation) + "1", "Cl1"), reference, 0.001);
    // Checks gemmi's value against the closed form. With F centring it is a / 2, 2.82 for NaCl;
    // with a primitive cell it is a * sqrt(3) / 2, about 3.568 for CsCl.
    EXPECT_NEAR(reference, s.a * std::sqrt(3.0) / (s.symbol[0] == 'F' ? 2 * std::sqrt(3.0) : 2), 1e-4);
}

INSTANTIATE_TEST_SUITE_P(RockSaltAndCaesiumChloride, ThroughWindows,
                         ::testing::Values(Structure{"Fm-3m", 5.64f, "Na"}, Structure{"Pm-3m", 4.12f, "Cs"}),
                         [](const ::testing::TestParamInfo<Structure>& info) {
                             // GoogleTest accepts only unique names of letters, digits and
                             // underscores here, so the space-group symbol cannot be used.
                             return std::string(info.param.cation) + "Cl";
                         });
