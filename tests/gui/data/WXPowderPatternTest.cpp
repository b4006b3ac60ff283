// The powder pattern window: its column and menus, simulation, excluded
// regions, imports, text listings, the radiation menu and cancelled prompts.
#include "PowderWindowFixture.h"

#include "diffraction/PowderPatternBackground.h"
#include "gui/WXCrystMenuBar.h"
#include "gui/WXFieldRefPar.h"
#include "gui/WXRegistry.h"
#include "gui/data/WXRadiation.h"
#include "support/FileText.h"
#include "support/MessageRecorder.h"
#include "support/gui/WindowShot.h"

#include <wx/menu.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

using namespace PowderWindowTest;
using Tessera::PowderPattern;

namespace {

// Joined by literal concatenation, so the macro must expand to a string literal. The trailing
// slash is needed because file names are appended directly.
const std::string PowderData = ORRERY_TEST_DATA_DIR "/powder/";

// Builds equality out of operator<: two clocks count as the same when neither is earlier than the
// other.
bool SameTime(const Tessera::RefinableObjClock& a, const Tessera::RefinableObjClock& b)
{
    return !(a < b) && !(b < a);
}

// What a command may change of a pattern: the grid, the observed data, the
// regions, the radiation and the components.
struct PatternState {
    // Takes a snapshot of values, so it can be compared after the pattern has changed. The loop in
    // the body can use obs because the members are set before the body runs.
    explicit PatternState(PowderPattern& p)
        : points(p.GetPointCount()), min(p.Get2ThetaMin()), step(p.Get2ThetaStep()),
          obs(p.GetObs().GetElementCount()), regions(p.GetExcludedMin().GetElementCount()),
          wavelength(p.GetWavelength()), components(p.GetComponents().GetCount()),
          gridClock(p.Get2ThetaGridClock()), calcClock(p.GetCalcClock())
    {
        // Adds in double to keep small changes visible in a long pattern. Swapping two points
        // leaves the sum alone; the import test compares the raw values as well.
        for (long i = 0; i < obs; ++i) obsSum += double(p.GetObs()(i));
    }
    // Comparison is exact, floats included, because a refused or cancelled command should not
    // touch the pattern at all. The clocks make it stricter still: writing back identical values
    // but ticking a clock counts as a change.
    bool operator==(const PatternState& o) const
    {
        return points == o.points && min == o.min && step == o.step && obs == o.obs && obsSum == o.obsSum &&
               regions == o.regions && wavelength == o.wavelength && components == o.components &&
               SameTime(gridClock, o.gridClock) && SameTime(calcClock, o.calcClock);
    }
    long points;
    float min, step;
    long obs;
    double obsSum = 0;
    long regions;
    float wavelength;
    long components;
    Tessera::RefinableObjClock gridClock, calcClock;
};

} // namespace

TEST_F(PowderWindow, NewPatternShowsItsColumnAndMenus)
{
    auto* title = FieldLabelled(window, "PowderPattern");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->GetForegroundColour(), wxColour(255, 0, 0));
    EXPECT_EQ(WindowsOf<Tessera::WXRadiation>(window).size(), 1u);
    for (const char* label : {"2theta zero:", "2theta displacement:", "2theta transparency:"}) {
        EXPECT_EQ(FieldValue(window, label), "0.000000") << label;
        // The label alone could belong to a plain field, so the type is checked too: these
        // corrections must be shown as refinable parameters.
        EXPECT_NE(dynamic_cast<Tessera::WXFieldRefPar*>(FieldLabelled(window, label)), nullptr);
    }
    EXPECT_EQ(FieldValue(window, "Max Sin(theta)/lambda:"), "10.000000");
    // The corrections are limited to +-0.05 rad, shown in degrees.
    GuiTest::EnterText(FieldLabelled(window, "2theta zero:"), "5");
    // Reloads the field from the model, so it shows the limited value and not the typed 5. The
    // limit of 0.05 rad is 0.05 * 180 / pi = 2.864789 degrees, while the model itself keeps
    // radians.
    window->ReadModel();
    EXPECT_EQ(FieldValue(window, "2theta zero:"), "2.864789");
    EXPECT_FLOAT_EQ(*pattern->Get2ThetaZeroAddress(), 0.05f);
    ASSERT_EQ(WindowsOf<Tessera::WXRegistry<Tessera::PowderPatternComponent>>(window).size(), 1u);

    struct Menu {
        const char* title;
        std::vector<std::pair<int, const char*>> items;
    };
    // The order is that of the display, not of the ids: 90 stands before 89, and 97 follows 92.
    // Other tests send some of these ids as bare numbers, so a renumbering has to be carried over
    // there too.
    const std::vector<Menu> menus = {
        {"Data",
         {{77, "Save spectrum (text)"}, {78, "Simulation mode (no obs. spectrum)"},
          {79, "Import Fullprof Pattern"}, {80, "Import PSI(DMC) Pattern"},
          {81, "Import ILL(D1A-D1B) Pattern (D1A5)"}, {82, "Import Xdd Pattern"},
          {83, "Import Sietronics CPI Pattern"}, {84, "Import 2Theta-Obs-Sigma Pattern"},
          {85, "Import 2Theta-Obs Pattern"}}},
        {"Parameters", {{31, "Fix all"}}},
        {"Components", {{74, "Add Interpolated Background"}, {75, "Add Crystalline Phase"}}},
        {"Radiation",
         {{90, "Neutron"}, {89, "X-Rays"}, {91, "Monochromatic Wavelength"},
          {92, "X-Ray Tube Ag Ka12"}, {97, "X-Ray Tube Ag Ka1"}, {93, "X-Ray Tube Mo Ka12"},
          {98, "X-Ray Tube Mo Ka1"}, {94, "X-Ray Tube Cu Ka12"}, {99, "X-Ray Tube Cu Ka1"},
          {95, "X-Ray Tube Fe Ka12"}, {100, "X-Ray Tube Fe Ka1"}, {96, "X-Ray Tube Cr Ka12"},
          {101, "X-Ray Tube Cr Ka1"}}},
        {"Pattern",
         {{76, "Show Graph"}, {86, "Fit Scale for R"}, {87, "Fit Scale for Rw"},
          {102, "Add 2Theta excluded region"}}},
    };
    Tessera::WXCrystMenuBar* bar = window->GetMenuBar();
    // Stops the test on a mismatch, because the loop uses the same index for the bar and for the
    // expected list.
    ASSERT_EQ(bar->GetMenuCount(), menus.size());
    for (unsigned n = 0; n < menus.size(); ++n) {
        // Menu buttons have window ids counting up from 10 in menu order, so "Data" is 10 and
        // "Pattern", at index 4, is 14.
        auto* button = bar->FindWindow(10 + int(n));
        ASSERT_NE(button, nullptr) << n;
        EXPECT_EQ(button->GetLabel(), menus[n].title);
        // A titled pop-up also holds its title and a separator.
        std::vector<wxMenuItem*> items;
        for (wxMenuItem* item : bar->GetMenu(n)->GetMenuItems())
            if (item->GetId() >= 0 && !item->IsSeparator()) items.push_back(item);
        // Guards the pairwise loop below, which would read past the end of the shorter list if the
        // sizes differed.
        ASSERT_EQ(items.size(), menus[n].items.size()) << menus[n].title;
        for (std::size_t i = 0; i < items.size(); ++i) {
            wxMenuItem* item = items[i];
            EXPECT_EQ(item->GetId(), menus[n].items[i].first);
            EXPECT_EQ(item->GetItemLabelText(), menus[n].items[i].second);
            EXPECT_EQ(item->GetHelp(), "");
            EXPECT_FALSE(item->IsCheckable());
        }
    }
    const wxImage shot = GuiTest::SaveWindowShot(frame, "powder_pattern_window");
    // A picture that is blank or has just two colours fails, so the window must really have been
    // drawn.
    EXPECT_GT(GuiTest::DistinctColours(shot), 2u);
}

TEST_F(PowderWindow, SimulationWithTheDefaults)
{
    // Must be in place before the simulation runs, since the message looked for at the end is sent
    // during it.
    const MessageRecorder messages;
    Simulate("0", "100", "1000");
    ASSERT_EQ(pattern->GetPointCount(), 1000);
    EXPECT_EQ(pattern->Get2ThetaMin(), 0.0f);
    // 1000 points span 999 intervals, so the step is 100 / 999 = 0.1001 degrees, or about
    // 0.0017471 rad. The message rounds it to 0.100.
    const double step = 100.0 / 999.0 * M_PI / 180.0;
    // The tolerance is relative to the step because the pattern stores a float, which cannot hold
    // the double result exactly.
    EXPECT_NEAR(pattern->Get2ThetaStep(), step, 1e-6 * step);
    // A simulated pattern gets 1 for each observed point. ASSERT ends the test at the first wrong
    // one and so avoids up to a thousand failure reports.
    for (long i = 0; i < 1000; ++i) ASSERT_EQ(pattern->GetObs()(i), 1.0f) << i;
    EXPECT_NE(std::find(MessageRecorder::Messages().begin(), MessageRecorder::Messages().end(),
                        "Changed powder pattern: 1000 points, 2theta=  0.000 -> 100.000, step= 0.100"),
              MessageRecorder::Messages().end());
}

TEST_F(PowderWindow, SimulationRefusesBadCountsAndRanges)
{
    // Starts from a real 11-point pattern, so that a refused command has data it could spoil.
    Simulate("10", "20", "11");
    const PatternState before(*pattern);
    struct Case {
        const char *min, *max, *count, *message;
    };
    // Covers both sides of the count limits, text that is not a number (read as 0), and ranges
    // that are equal, reversed or not a number. Comparisons with NaN are false, so the range check
    // must ask whether max is above min; asking whether max is at or below min would let "nan"
    // through.
    const Case cases[] = {
        {"0", "100", "1", "Number of points must be between 2 and 10000000 (got: 1)"},
        {"0", "100", "0", "Number of points must be between 2 and 10000000 (got: 0)"},
        {"0", "100", "-5", "Number of points must be between 2 and 10000000 (got: -5)"},
        {"0", "100", "20000000", "Number of points must be between 2 and 10000000 (got: 20000000)"},
        {"0", "100", "abc", "Number of points must be between 2 and 10000000 (got: 0)"},
        {"50", "50", "1000", "2Theta Max must be above 2Theta Min (got: 50 -> 50)"},
        {"50", "10", "1000", "2Theta Max must be above 2Theta Min (got: 50 -> 10)"},
        {"nan", "10", "1000", "2Theta Max must be above 2Theta Min (got: nan -> 10)"},
    };
    for (const Case& c : cases) {
        ScriptedPrompts prompts;
        // All three prompts are expected even when the first two answers already make a bad range:
        // the values are judged after the last prompt, and one message follows.
        prompts.ExpectText("2Theta Min", "Enter minimum 2Theta (degrees)", "0", c.min)
            .ExpectText("2Theta Max", "Enter maximum 2Theta (degrees)", "100", c.max)
            .ExpectText("Number of points", "Enter the number of points", "1000", c.count)
            .ExpectMessage(c.message, "Whooops");
        Command(Tessera::ID_POWDER_MENU_SIMULATE);
        EXPECT_EQ(PatternState(*pattern), before) << c.count;
    }
}

TEST_F(PowderWindow, ExcludedRegionNeedsMaxAboveMin)
{
    struct Case {
        const char *min, *max, *refusal;
    };
    // A null refusal marks the one case that is accepted. It comes first, so the two refused cases
    // run with a region already present and must leave it alone.
    const Case cases[] = {
        {"0", "5", nullptr},
        {"5", "0", "Max 2Theta must be above Min 2Theta (got: 5 -> 0)"},
        {"3", "3", "Max 2Theta must be above Min 2Theta (got: 3 -> 3)"},
    };
    for (const Case& c : cases) {
        ScriptedPrompts prompts;
        prompts.ExpectText("Min 2Theta", "Enter Min 2Theta to exclude (degrees):", "0", c.min)
            .ExpectText("Max 2Theta", "Enter Max 2Theta to exclude (degrees):", "5", c.max);
        if (c.refusal != nullptr) prompts.ExpectMessage(c.refusal, "Whooops");
        Command(Tessera::ID_POWDER_MENU_ADD_EXCLUDED_REGION);
    }
    // Three attempts, one region: the reversed and the empty range were not stored.
    ASSERT_EQ(pattern->GetExcludedMin().GetElementCount(), 1);
    EXPECT_EQ(pattern->GetExcludedMin()(0), 0.0f);
    // The prompt takes degrees and the pattern keeps radians, so 5 becomes about 0.0872665.
    EXPECT_FLOAT_EQ(pattern->GetExcludedMax()(0), float(5 * M_PI / 180));
}

using ImportCall = void (*)(PowderPattern&, const std::string&);

TEST_F(PowderWindow, ImportsReadEachFormatAndKeepThePatternOnError)
{
    // The column format without its two comment lines: the command skips none.
    std::ifstream source(PowderData + "three_columns.dat");
    std::ofstream copy("three_columns_bare.dat");
    std::string line;
    for (int n = 0; std::getline(source, line); ++n)
        if (n >= 2) copy << line << "\n";
    // Flushes the copy to disk; without this the import could read a file that is still
    // incomplete.
    copy.close();

    // Ties a menu command to the direct import call that should give the same result. The lambdas
    // capture nothing, which is what lets them convert to the plain function pointer type.
    struct Case {
        int id;
        const char* wildcard;
        std::string path;
        ImportCall import;
    };
    const Case cases[] = {
        {79, "*.*", PowderData + "fullprof.dat",
         [](PowderPattern& p, const std::string& f) { p.ImportPowderPatternFullprof(f); }},
        {80, "*.*", PowderData + "psi_dmc.dat",
         [](PowderPattern& p, const std::string& f) { p.ImportPowderPatternPSI_DMC(f); }},
        {81, "*.*", PowderData + "ill_d1a.dat",
         [](PowderPattern& p, const std::string& f) { p.ImportPowderPatternILL_D1AD2B(f); }},
        {82, "*.xdd", PowderData + "pattern.xdd",
         [](PowderPattern& p, const std::string& f) { p.ImportPowderPatternXdd(f); }},
        {83, "*.cpi", PowderData + "pattern.cpi",
         [](PowderPattern& p, const std::string& f) { p.ImportPowderPatternSietronicsCPI(f); }},
        {84, "*.*", "three_columns_bare.dat",
         [](PowderPattern& p, const std::string& f) { p.ImportPowderPattern2ThetaObsSigma(f, 0); }},
        {85, "*.*", PowderData + "two_columns.dat",
         [](PowderPattern& p, const std::string& f) { p.ImportPowderPattern2ThetaObs(f, 0); }},
    };
    for (const Case& c : cases) {
        // A fresh pattern filled by the direct call supplies the expected point count, so no
        // counts need to be written in the table.
        PowderPattern reference;
        c.import(reference, c.path);
        ASSERT_GT(reference.GetPointCount(), 0) << c.id;
        std::string missingMessage;
        try {
            // Provokes the error directly to learn its text, which the command must then show
            // unchanged. The reference is used again for its point count, so a failed import must
            // leave that count as it was.
            c.import(reference, "missing.dat");
        } catch (const Tessera::TesseraException& error) {
            missingMessage = error.Message();
        }
        // Also catches an import that throws nothing: the message would then be empty and could
        // not contain the file name.
        ASSERT_NE(missingMessage.find("missing.dat"), std::string::npos) << c.id;

        {
            ScriptedPrompts prompts;
            prompts.ExpectFilePath("Choose a file", c.wildcard, c.path, OpenFile);
            Command(c.id);
        }
        // The same window pattern serves all the formats in turn, so a match here also means the
        // new data replaced those of the previous case and were not added to them.
        EXPECT_EQ(pattern->GetPointCount(), reference.GetPointCount()) << c.id;

        const CrystVector<float> obs = pattern->GetObs();
        const PatternState before(*pattern);
        {
            ScriptedPrompts prompts;
            prompts.ExpectFilePath("Choose a file", c.wildcard, "missing.dat", OpenFile)
                .ExpectMessage(missingMessage, "Whooops");
            Command(c.id);
        }
        EXPECT_EQ(PatternState(*pattern), before) << c.id;
        // Compares byte by byte, which also notices reordered points that the sum in PatternState
        // would miss. The length comes from the earlier count, so this relies on the failed import
        // keeping the number of points.
        EXPECT_EQ(std::memcmp(obs.GetDataPointer(), pattern->GetObs().GetDataPointer(),
                              sizeof(float) * std::size_t(obs.GetElementCount())),
                  0)
            << c.id;
    }
}

TEST_F(PowderWindow, SaveSpectrumWritesTheTableOrSaysItCannot)
{
    Simulate("10", "20", "11");
    {
        ScriptedPrompts prompts;
        prompts.ExpectFilePath("Choose a file", "*.txt", "pattern.txt", SaveFile);
        Command(Tessera::ID_POWDER_MENU_SAVE_TEXT);
    }
    std::ostringstream expected;
    // The expected text comes from the same writer sent to a string stream, so the test checks
    // that the file holds exactly that output, whatever the number format.
    pattern->WritePatternTable(expected);
    const std::string text = ReadFileText("pattern.txt");
    EXPECT_EQ(text, expected.str());
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    EXPECT_EQ(text.rfind("PowderPattern : " + pattern->GetName(), 0), 0u) << text.substr(0, 80);
    // Two heading lines and one line for each of the 11 points give 13 newlines, so the last row
    // must end with one too.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2 + 11);

    // The two paths fail at different moments. The missing directory fails on opening, while the
    // Linux device /dev/full opens normally and refuses the data, which with buffered output may
    // show only on flush or close. Both must give the same message.
    for (const std::string path : {"no_such_directory/pattern.txt", "/dev/full"}) {
        ScriptedPrompts prompts;
        prompts.ExpectFilePath("Choose a file", "*.txt", path, SaveFile)
            .ExpectMessage("Could not write the file: " + path, "Whooops");
        Command(Tessera::ID_POWDER_MENU_SAVE_TEXT);
    }
}

TEST_F(PowderWindow, TubeItemsSetTheSpectrumAndLine)
{
    // Ids 94 and 99 are the "Cu Ka12" and "Cu Ka1" items of the Radiation menu. Sending the second
    // after the first shows that a tube already set is replaced.
    Command(94);
    EXPECT_EQ(pattern->GetRadiation().GetXRayTubeName(), "Cu");
    EXPECT_FLOAT_EQ(pattern->GetRadiation().GetTubeAlpha2Alpha1Ratio(), 0.5f);
    Command(99);
    EXPECT_EQ(pattern->GetRadiation().GetXRayTubeName(), "CuA1");
}

TEST_F(PowderWindow, CancelledPromptsChangeNothing)
{
    Simulate("10", "20", "11");
    AddPhase(*nacl.crystal);
    Command(Tessera::ID_POWDER_MENU_ADD_BACKGROUND);
    const PatternState before(*pattern);
    // PatternState counts only the components held by the pattern. The registry count also notices
    // one that a command created before its prompt was cancelled and then left registered.
    const long registered = Tessera::PowderPatternComponentRegistry().GetCount();
    using Script = std::function<void(ScriptedPrompts&)>;
    // Makes a script step that answers a text prompt with nullopt, meaning cancel. The inner
    // lambda must capture by value, because it runs long after this call has returned.
    const auto text = [](const char* message, const char* caption, const char* def) {
        return [=](ScriptedPrompts& p) { p.ExpectText(message, caption, def, std::nullopt); };
    };
    struct Case {
        int id;
        std::vector<Script> prompts; // the last one is cancelled
        wxWindow* from = nullptr;
    };
    // A command with several prompts appears once for each place where it can be cancelled: 78
    // stops at its first, second and third prompt, and the earlier ones get valid answers.
    const std::vector<Case> cases = {
        {78, {text("2Theta Min", "Enter minimum 2Theta (degrees)", "0")}},
        {78, {[](ScriptedPrompts& p) { p.ExpectText("2Theta Min", "Enter minimum 2Theta (degrees)", "0", "1"); },
              text("2Theta Max", "Enter maximum 2Theta (degrees)", "100")}},
        {78, {[](ScriptedPrompts& p) {
                  p.ExpectText("2Theta Min", "Enter minimum 2Theta (degrees)", "0", "1")
                      .ExpectText("2Theta Max", "Enter maximum 2Theta (degrees)", "100", "2");
              },
              text("Number of points", "Enter the number of points", "1000")}},
        {102, {text("Min 2Theta", "Enter Min 2Theta to exclude (degrees):", "0")}},
        {102, {[](ScriptedPrompts& p) { p.ExpectText("Min 2Theta", "Enter Min 2Theta to exclude (degrees):", "0", "1"); },
               text("Max 2Theta", "Enter Max 2Theta to exclude (degrees):", "5")}},
        {91, {text("new Wavelength:", "Enter new Wavelength (Angstroems)", "1")}},
        {75, {[](ScriptedPrompts& p) { p.ExpectChoice("Choose a Crystal Structure:", "Choose", CrystalEntries(), std::nullopt); }}},
        {77, {[](ScriptedPrompts& p) { p.ExpectFilePath("Choose a file", "*.txt", std::nullopt, SaveFile); }}},
    };
    // The table is const, so a copy is extended with the seven import commands, which differ only
    // in id and wildcard.
    std::vector<Case> all = cases;
    for (int id = 79; id <= 85; ++id) {
        const char* wildcard = id == 82 ? "*.xdd" : id == 83 ? "*.cpi" : "*.*";
        all.push_back({id, {[=](ScriptedPrompts& p) { p.ExpectFilePath("Choose a file", wildcard, std::nullopt, OpenFile); }}});
    }
    for (const Case& c : all) {
        ScriptedPrompts prompts;
        for (const Script& script : c.prompts) script(prompts);
        Command(c.id);
        // Proves that the command got as far as the cancelled prompt. Without this, a command that
        // did nothing at all would pass the checks below.
        EXPECT_EQ(prompts.Remaining(), 0u) << c.id;
        EXPECT_EQ(PatternState(*pattern), before) << c.id;
        EXPECT_EQ(Tessera::PowderPatternComponentRegistry().GetCount(), registered) << c.id;
    }
    // The background's import and the phase's listing, from their own windows.
    auto* background = dynamic_cast<wxWindow*>(pattern->GetComponents().Get(1)->WXGetPeer());
    auto* phase = dynamic_cast<wxWindow*>(pattern->GetComponents().Get(0)->WXGetPeer());
    ASSERT_NE(background, nullptr);
    ASSERT_NE(phase, nullptr);
    {
        ScriptedPrompts prompts;
        prompts.ExpectFilePath("Choose background file with 2Theta Ibackgd", "*.*", std::nullopt, OpenFile);
        GuiTest::SendCommand(background, wxEVT_MENU, 104);
    }
    {
        ScriptedPrompts prompts;
        prompts.ExpectFilePath("Choose a file to save to", "*.txt", std::nullopt, SaveFile);
        GuiTest::SendCommand(phase, wxEVT_MENU, 106);
    }
    {
        ScriptedPrompts prompts;
        prompts.ExpectChoice("Choose a Crystal Structure:", "Choose", CrystalEntries(), std::nullopt);
        // Choosing the crystal is a button in the phase window, so the event type differs from the
        // two menu commands above.
        GuiTest::SendCommand(phase, wxEVT_BUTTON, 105);
    }
    // Still compares with the snapshot taken before the first command, so it covers the three
    // component prompts as well.
    EXPECT_EQ(PatternState(*pattern), before);
}
