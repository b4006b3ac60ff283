// The single-crystal data window: its layout as the main window makes it,
// the crystal button, the menus, the radiation commands, simulation, import
// and listing, cancelled and refused input, and refreshes from a worker.
#include "DataWindowFixture.h"

#include "gui/WXCrystMainFrame.h"
#include "gui/WXCrystMenuBar.h"
#include "gui/WindowIds.h"
#include "model/ElementTables.h"
#include "refinable/TesseraException.h"
#include "support/FileText.h"
#include "support/NewTopLevelObjects.h"
#include "support/ScopedSaveFunction.h"
#include "support/gui/ScriptedPrompts.h"
#include "support/gui/WindowShot.h"

#include <gemmi/asumask.hpp>
#include <gemmi/symmetry.hpp>
#include <gemmi/unitcell.hpp>
#include <gtest/gtest.h>
#include <wx/filedlg.h>
#include <wx/menu.h>
#include <wx/sizer.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <sstream>
#include <thread>

using namespace Tessera;

namespace {

// Drives a real single-crystal data window through its commands and compares the data object and
// the shown fields with what is expected. Commands that open dialogs get their replies scripted
// first, in the order in which the window asks for them. Reflection counts are checked against an
// independent count by gemmi, and calculated intensities against a reference list for PbSO4.
// DataState takes values, clocks and crystal before a command, so that a cancelled or refused one
// can be shown to leave them alone. The last test separates a refresh asked for on a worker from
// the moment the controls change.
const long OpenStyle = wxFD_OPEN | wxFD_FILE_MUST_EXIST;
const long SaveStyle = wxFD_SAVE | wxFD_OVERWRITE_PROMPT;
// The order matters: Simulate passes an index into this list, 0 for all reflections and 1 for one
// per orbit.
const std::vector<std::string> Methods = {"all reflections (keep Friedel&Bijvoet mates)",
                                          "only unique reflections"};

std::string Absolute(const std::string& name)
{
    // Resolved against the working directory without asking whether the file exists, so names of
    // absent files work too.
    return std::filesystem::absolute(name).string();
}

template <class T>
bool SameBits(const CrystVector<T>& a, const CrystVector<T>& b)
{
    // The counts are compared first, so memcmp never reads past the shorter vector. Comparing
    // bytes is stricter than ==: 0 and -0 differ, while a NaN equals an identical NaN.
    return a.GetElementCount() == b.GetElementCount() &&
           std::memcmp(a.GetDataPointer(), b.GetDataPointer(), sizeof(T) * size_t(a.GetElementCount())) == 0;
}

// Simulation through the window: the angle, then the method.
void Simulate(const DataWindowFrame& f, const std::string& theta, int method)
{
    ScriptedPrompts prompts;
    prompts.ExpectText("Theta Max", "Enter maximum Theta (degrees)", "50", theta)
        .ExpectChoice("Choose method", "Choose method for Reflection generation", Methods, method, false);
    f.Command(ID_SINGLE_CRYSTAL_MENU_SIMULATE);
}

void Import(const DataWindowFrame& f, int id, const std::string& path, const std::string& count)
{
    ScriptedPrompts prompts;
    prompts.ExpectFilePath("Choose file to import from", "*.*", path, OpenStyle)
        .ExpectText("Number of reflections", "Enter The number of reflections to import", "50", count);
    f.Command(id);
}

// What gemmi counts of NaCl within sin(theta)/lambda < cut: every allowed
// reflection but 0 0 0, and their orbits in the reciprocal asymmetric unit.
struct ReferenceCounts {
    long all = 0;
    long unique = 0;
    bool reflectionNearCut = false;
};

// Counts by brute force: each index triple is tested for the origin, the cut and systematic
// absence, and those left are mapped into the asymmetric unit. Reflections related by symmetry or
// by Friedel's law land on the same triple, so the set keeps one per orbit.
ReferenceCounts NaClCounts(double cut)
{
    const gemmi::SpaceGroup* group = gemmi::find_spacegroup_by_name(NaCl.spaceGroup);
    const gemmi::GroupOps ops = group->operations();
    const gemmi::ReciprocalAsu asu(group);
    const double a = NaCl.cell[0];
    const gemmi::UnitCell cell(a, a, a, 90, 90, 90);
    ReferenceCounts counts;
    std::set<std::array<int, 3>> orbits;
    // In a cubic cell sin(theta)/lambda of h 0 0 is h/(2a), so a triple with an index beyond 12
    // lies at 13/(2a) or higher. With the cut of about 0.766 used below, the range is complete for
    // cell edges up to about 8.48 Angstroems.
    for (int h = -12; h <= 12; ++h)
        for (int k = -12; k <= 12; ++k)
            for (int l = -12; l <= 12; ++l) {
                const gemmi::Miller hkl{{h, k, l}};
                const double stol = std::sqrt(cell.calculate_stol_sq(hkl));
                // A reflection this close to the cut could fall on either side in the window's own
                // arithmetic, so the counts must not be compared then. This comes before the
                // absence test, so an absent reflection sets the flag too.
                if (std::abs(stol - cut) < 1e-6) counts.reflectionNearCut = true;
                if ((h == 0 && k == 0 && l == 0) || stol >= cut || ops.is_systematically_absent(hkl)) continue;
                ++counts.all;
                orbits.insert(asu.to_asu(hkl, ops).first);
            }
    counts.unique = long(orbits.size());
    return counts;
}

// The radiation and data values a cancelled or refused command must leave.
struct DataState {
    // A crystal must be attached already, since its address is taken here.
    explicit DataState(DiffractionDataSingleCrystal& data)
        : h(data.GetH()), iobs(data.GetIobs()), sigma(data.GetSigma()), weight(data.GetWeight()),
          lambda(data.GetRadiation().GetWavelength()(0)), wavelengthClock(data.GetRadiation().GetWavelengthClock()),
          spectrumClock(data.GetRadiation().GetSpectrumClock()),
          typeClock(data.GetRadiation().GetRadiationTypeClock()), crystal(&data.GetAttachedCrystal())
    {
    }
    void ExpectSame(DiffractionDataSingleCrystal& data) const
    {
        EXPECT_TRUE(SameBits(data.GetH(), h));
        EXPECT_TRUE(SameBits(data.GetIobs(), iobs));
        EXPECT_TRUE(SameBits(data.GetSigma(), sigma));
        EXPECT_TRUE(SameBits(data.GetWeight(), weight));
        const Radiation& radiation = data.GetRadiation();
        EXPECT_EQ(radiation.GetWavelength()(0), lambda);
        // The clocks catch a value that was stored again unchanged, which comparing the
        // wavelengths alone would miss.
        EXPECT_FALSE(radiation.GetWavelengthClock() > wavelengthClock);
        EXPECT_FALSE(radiation.GetSpectrumClock() > spectrumClock);
        EXPECT_FALSE(radiation.GetRadiationTypeClock() > typeClock);
        EXPECT_EQ(&data.GetAttachedCrystal(), crystal);
    }
    CrystVector<float> h, iobs, sigma, weight;
    float lambda;
    RefinableObjClock wavelengthClock, spectrumClock, typeClock;
    const Crystal* crystal;
};

int emergencySaves = 0;
// Counts the call instead of saving anything and reports success; the counter is set back to 0
// before each case that reads it.
bool CountEmergencySave()
{
    ++emergencySaves;
    return true;
}

} // namespace

TEST(WXDiffractionSingleCrystal, MadeByTheMainWindowShowsTitleRowCrystalAndLimit)
{
    AtomicStructure structure(NaCl);
    NewTopLevelObjects made;
    ScriptedPrompts prompts;
    prompts.ExpectMessage("Orrery: Skyloom v1.2\n\nSolves crystal structures from diffraction data by global "
                          "optimization in direct space.",
                          "About Orrery", wxOK);
    auto* main = new WXCrystMainFrame("main", wxPoint(0, 0), wxSize(1000, 600));
    // The structure made above is the one entry the chooser must offer, and entry 0 attaches it to
    // the new data object.
    prompts.ExpectChoice("Choose a Crystal Structure:", "Choose", {"Crystal:NaCl"}, 0);
    GuiTest::SendCommand(main, wxEVT_MENU, ID_MAIN_MENU_NEW_SINGLE_CRYSTAL_DATA);
    ASSERT_EQ(made.singleCrystalData.Count(), 1);
    DiffractionDataSingleCrystal* data = made.singleCrystalData.Created()[0];
    auto* window = dynamic_cast<WXDiffractionSingleCrystal*>(data->WXGetPeer());
    ASSERT_NE(window, nullptr);

    // The column: title, menu bar, twinning option, radiation row, crystal button, limit.
    std::vector<wxWindow*> column;
    for (wxSizerItem* item : window->GetSizer()->GetItem(size_t(1))->GetSizer()->GetChildren())
        column.push_back(item->GetWindow());
    // Stops here on another count, since the indices 0 to 5 are used below.
    ASSERT_EQ(column.size(), 6u);
    EXPECT_EQ(LabelOf(column[0]), "DiffractionDataSingleCrystal");
    for (wxWindow* child : column[0]->GetChildren()) {
        if (dynamic_cast<wxStaticText*>(child)) {
            EXPECT_EQ(child->GetForegroundColour(), wxColour(255, 0, 0));
        }
    }
    EXPECT_EQ(GuiTest::FieldText(column[0]), "Change Me!");
    EXPECT_EQ(column[1], window->GetMenuBar());
    EXPECT_EQ(LabelOf(column[2]), "Twinning correction");
    EXPECT_EQ(column[3], dynamic_cast<wxWindow*>(data->GetRadiation().WXGetPeer()));
    EXPECT_EQ(LabelOf(column[4]), "Crystal:");
    EXPECT_EQ(window->FindWindow(ID_SINGLE_CRYSTAL_CRYSTAL_BUTTON)->GetLabel(), "NaCl");
    EXPECT_EQ(LabelOf(column[5]), "Max Sin(theta)/lambda:");
    EXPECT_EQ(GuiTest::FieldText(column[5]), "10.000000");
    std::vector<std::string> row;
    for (WXField* field : FieldsOf(column[3])) row.push_back(ShownValue(field));
    EXPECT_EQ(row, (std::vector<std::string>{"X-Ray", "Monochromatic", "1.000000", "0.000000", "0.000000",
                                             "0.500000"}));
    // Destroying a top-level window is deferred to idle time, so events are pumped to let it go
    // before the objects declared above are released.
    main->Destroy();
    GuiTest::Pump();
}

TEST(WXDiffractionSingleCrystal, CrystalButtonShowsTheChosenCrystalAndReplacesTheOldOne)
{
    // Made before the frame's own NaCl, which puts PbSO4 first in the chooser: entry 0 is PbSO4
    // and entry 1 is NaCl.
    AtomicStructure other(PbSO4);
    DataWindowFrame f(NaCl, false);
    EXPECT_EQ(f.CrystalCaption(), "Crystal:");
    const std::vector<std::string> entries = {"Crystal:PbSO4", "Crystal:NaCl"};
    {
        ScriptedPrompts prompts;
        prompts.ExpectChoice("Choose a Crystal Structure:", "Choose", entries, 1);
        f.ClickCrystalButton();
    }
    EXPECT_EQ(f.CrystalCaption(), "NaCl");
    ASSERT_TRUE(f.data->HasAttachedCrystal());
    EXPECT_EQ(&f.data->GetAttachedCrystal(), f.structure.crystal.get());
    {
        ScriptedPrompts prompts;
        prompts.ExpectChoice("Choose a Crystal Structure:", "Choose", entries, 0);
        f.ClickCrystalButton();
    }
    EXPECT_EQ(f.CrystalCaption(), "PbSO4");
    EXPECT_EQ(&f.data->GetAttachedCrystal(), other.crystal.get());
    const auto subObjects = f.data->GetSubObjects().Snapshot();
    // The old crystal must leave the sub-objects and the new one be entered exactly once, or the
    // data object would hold two crystals or the same one twice.
    EXPECT_EQ(std::count(subObjects.begin(), subObjects.end(), f.structure.crystal.get()), 0);
    EXPECT_EQ(std::count(subObjects.begin(), subObjects.end(), other.crystal.get()), 1);

    f.frame->SetSize(0, 0, 1000, 260);
    // Gives the resize and the repaint time to happen before the shot is taken; a blank shot would
    // have too few colours for the check below.
    GuiTest::Pump(50);
    const wxImage shot = GuiTest::SaveWindowShot(f.frame, "single_crystal_window");
    EXPECT_GT(GuiTest::DistinctColours(shot), 2u);
}

TEST(WXDiffractionSingleCrystal, MenusListTheirItemsInOrderWithTheUnreadableFormatGreyed)
{
    DataWindowFrame f;
    WXCrystMenuBar* bar = f.window->GetMenuBar();
    ASSERT_EQ(bar->GetMenuCount(), 2u);
    struct Item {
        int id;
        std::string text;
    };
    // Plain numbers instead of the named ids, so an id that is renumbered fails here.
    const std::vector<Item> file = {{115, "Save HKL Iobs Icalc (text)"},
                                    {116, "Simulation mode (generate HKL list)"},
                                    {117, "Import HKL Iobs"},
                                    {118, "Import HKL Iobs Sigma"},
                                    {119, "Import Jana M91"}};
    const std::vector<Item> radiation = {
        {124, "Neutron"},           {123, "X-Rays"},            {125, "Monochromatic Wavelength"},
        {126, "X-Ray Tube Ag Ka12"}, {131, "X-Ray Tube Ag Ka1"}, {127, "X-Ray Tube Mo Ka12"},
        {132, "X-Ray Tube Mo Ka1"}, {128, "X-Ray Tube Cu Ka12"}, {133, "X-Ray Tube Cu Ka1"},
        {129, "X-Ray Tube Fe Ka12"}, {134, "X-Ray Tube Fe Ka1"}, {130, "X-Ray Tube Cr Ka12"},
        {135, "X-Ray Tube Cr Ka1"}};
    const std::vector<Item>* menus[] = {&file, &radiation};
    const char* const titles[] = {"File", "Radiation"};
    for (unsigned m = 0; m < 2; ++m) {
        wxMenu* menu = bar->GetMenu(m);
        EXPECT_EQ(menu->GetTitle(), titles[m]);
        // The toolkit shows the title as a first item and a separator.
        std::vector<const wxMenuItem*> items;
        for (const wxMenuItem* item : menu->GetMenuItems()) {
            if (!item->IsSeparator() && item->GetItemLabelText() != menu->GetTitle()) items.push_back(item);
        }
        // Equal sizes are needed before the loop, which walks the expected list by index alongside
        // the toolkit's items.
        ASSERT_EQ(items.size(), menus[m]->size());
        size_t i = 0;
        for (const wxMenuItem* item : items) {
            const Item& expected = (*menus[m])[i++];
            EXPECT_EQ(item->GetId(), expected.id);
            EXPECT_EQ(item->GetItemLabelText().utf8_string(), expected.text);
            EXPECT_EQ(item->GetHelp(), "");
            EXPECT_FALSE(item->IsCheckable());
            EXPECT_EQ(item->IsEnabled(), expected.id != 119) << expected.id;
        }
    }
    const DataState before(*f.data);
    // A greyed item cannot be clicked, so its command is sent directly: even then nothing may
    // change.
    f.Command(ID_SINGLE_CRYSTAL_MENU_IMPORT_JANA_M91);
    before.ExpectSame(*f.data);
}

TEST(WXDiffractionSingleCrystal, RadiationItemsSetTheRadiationAndTheRowShowsIt)
{
    DataWindowFrame f;
    const Radiation& radiation = f.data->GetRadiation();
    // The result is dereferenced at once, so each name used below must be in the tube table.
    const auto line = [](const char* name) { return FindTubeWavelength(name)->wavelength; };
    // What the model must hold after the command: spectrum 0 is monochromatic and 1 the tube, type
    // 0 is neutron and 1 X-ray. A rate of 0 shows that the command cleared the 0.5 set before it,
    // as neutrons and tube lines do. Ka1 items count as monochromatic, and the Ka12 item before
    // each makes that visible, because the spectrum has to go from 1 back to 0.
    struct Case {
        int id;
        float lambda;
        long spectrum;
        long type;
        float rate;
    };
    // In menu order, each starting from the radiation the one before left,
    // with a polarization rate of 0.5.
    const Case cases[] = {
        {124, 1.0f, 0, 0, 0},
        {123, 1.0f, 0, 1, 0.5f},
        {125, 0.7f, 0, 1, 0.5f},
        {126, 0.560873f, 1, 1, 0},
        {131, line("AgA1"), 0, 1, 0},
        {127, 0.71073f, 1, 1, 0},
        {132, line("MoA1"), 0, 1, 0},
        {128, 1.541837f, 1, 1, 0},
        {133, line("CuA1"), 0, 1, 0},
        {129, 1.937353f, 1, 1, 0},
        {134, line("FeA1"), 0, 1, 0},
        {130, 2.291003f, 1, 1, 0},
        {135, line("CrA1"), 0, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        f.data->GetRadiation().SetLinearPolarRate(0.5f);
        {
            ScriptedPrompts prompts;
            if (c.id == 125) prompts.ExpectText("new Wavelength:", "Enter new Wavelength (Angstroems)", "1", "0.7");
            f.Command(c.id);
        }
        // The tolerance is relative, since a float carries about seven digits: for 1.541837 it is
        // about 1.5e-6.
        EXPECT_NEAR(radiation.GetWavelength()(0), c.lambda, 1e-6 * c.lambda);
        EXPECT_EQ(radiation.GetSpectrumType(), c.spectrum);
        EXPECT_EQ(radiation.GetRadiationType(), c.type);
        EXPECT_EQ(radiation.GetLinearPolarRate(), c.rate);
        const std::vector<std::string> shown = RowValues(f);
        EXPECT_EQ(shown[0], c.type == 0 ? "Neutron" : "X-Ray");
        EXPECT_EQ(shown[1], c.spectrum == 0 ? "Monochromatic" : "X-Ray Tube");
        // The text is compared with the model's own wavelength, not with the table's, so a
        // deviation in the last decimal that was accepted above cannot fail here.
        EXPECT_EQ(shown[2], Fixed(radiation.GetWavelength()(0)));
        EXPECT_EQ(shown[3], Fixed(c.rate));
    }

    // In the table, item 125 starts from a monochromatic spectrum, which cannot tell keeping the
    // choice from setting it. Starting from the Mo tube can: the wavelength becomes 0.7 and the
    // spectrum stays 1.
    f.Command(127);
    ScriptedPrompts prompts;
    prompts.ExpectText("new Wavelength:", "Enter new Wavelength (Angstroems)", "1", "0.7");
    f.Command(125);
    EXPECT_EQ(radiation.GetWavelength()(0), 0.7f);
    EXPECT_EQ(radiation.GetSpectrumType(), 1) << "the spectrum choice stays";
    EXPECT_EQ(RowValues(f)[1], "X-Ray Tube");
}

TEST(WXDiffractionSingleCrystal, SimulationListsTheAllowedReflectionsWithObservedValuesInStep)
{
    // The cut is the sine of 50 degrees over a wavelength of 1, about 0.766; the long factor turns
    // degrees into radians.
    const ReferenceCounts reference = NaClCounts(std::sin(50 * 0.017453292519943295) / 1.0);
    ASSERT_FALSE(reference.reflectionNearCut);
    DataWindowFrame f;
    DiffractionDataSingleCrystal& data = *f.data;
    // An ASSERT in a lambda leaves only the lambda, which is enough to keep the loop from reading
    // past a vector of another length. The expected weight is one over sigma squared, 1/(10 x 10)
    // = 0.01.
    const auto expectSimulatedValues = [&](long count) {
        ASSERT_EQ(data.GetReflectionCount(), count);
        for (const CrystVector<float>* values : {&data.GetIobs(), &data.GetSigma(), &data.GetWeight()})
            ASSERT_EQ(values->GetElementCount(), count);
        for (long i = 0; i < count; ++i) {
            EXPECT_EQ(data.GetIobs()(i), 100.0f);
            EXPECT_EQ(data.GetSigma()(i), 10.0f);
            EXPECT_FLOAT_EQ(data.GetWeight()(i), 0.01f);
        }
    };

    Simulate(f, "50", 0);
    expectSimulatedValues(reference.all);
    // Simulated intensities fill the vectors but do not count as observed data.
    EXPECT_FALSE(data.HasObservedData());

    Simulate(f, "50", 1);
    expectSimulatedValues(reference.unique);

    // After an import the observed data stay; the vectors follow the new list.
    WriteFileText("nacl.hkl", "1 1 1 400\n2 0 0 900\n2 2 0 100\n");
    Import(f, ID_SINGLE_CRYSTAL_MENU_IMPORT_HKL_IOBS, Absolute("nacl.hkl"), "3");
    ASSERT_EQ(data.GetReflectionCount(), 3);
    ASSERT_TRUE(data.HasObservedData());
    Simulate(f, "50", 0);
    expectSimulatedValues(reference.all);
    EXPECT_TRUE(data.HasObservedData());
}

TEST(WXDiffractionSingleCrystal, ImportedIntensitiesAreListedAgainstTheirCalculatedValues)
{
    DataWindowFrame f(NaCl, false);
    // PbSO4 as the reference intensities were computed: one oxygen power.
    const float deg = 0.017453292f;
    // The angles go in as radians, so 90 * deg is about 1.5708.
    Crystal crystal(8.482f, 5.398f, 6.959f, 90 * deg, 90 * deg, 90 * deg, "P n m a", "PbSO4");
    // Adds the power to the crystal and returns it, so that several atoms can share it, as O1, O2
    // and O3 do with the value 1.5.
    const auto power = [&](const char* symbol, float biso) {
        auto* p = new ScatteringPowerAtom(symbol, symbol, biso);
        crystal.AddScatteringPower(p);
        return p;
    };
    ScatteringPowerAtom* pb = power("Pb", 1.4f);
    ScatteringPowerAtom* s = power("S", 0.8f);
    ScatteringPowerAtom* o = power("O", 1.5f);
    crystal.AddScatterer(new Atom(0.1876f, 0.25f, 0.1670f, "Pb", pb));
    crystal.AddScatterer(new Atom(0.0654f, 0.25f, 0.6845f, "S", s));
    crystal.AddScatterer(new Atom(0.9082f, 0.25f, 0.5950f, "O1", o));
    crystal.AddScatterer(new Atom(0.1935f, 0.25f, 0.5432f, "O2", o));
    crystal.AddScatterer(new Atom(0.0811f, 0.0272f, 0.8086f, "O3", o));
    f.data->AttachCrystal(crystal);

    {
        ScriptedPrompts prompts;
        prompts.ExpectText("new Wavelength:", "Enter new Wavelength (Angstroems)", "1", "1.5406");
        f.Command(125);
    }
    // The window skips no lines: the copy has no comments.
    std::ifstream in(ORRERY_TEST_DATA_DIR "/single_crystal/PbSO4_hkl_iobs_sigma.txt");
    std::ostringstream rows;
    for (std::string text; std::getline(in, text);) {
        // rfind with position 0 looks only at the start of the line, so this drops comment lines
        // and keeps the others as they are.
        if (text.rfind("#", 0) != 0) rows << text << "\n";
    }
    WriteFileText("pbso4.hkl", rows.str());
    {
        ConsoleCapture quiet;
        // The typed count matches the 598 rows that are left; a larger one would fail on a missing
        // reflection.
        Import(f, ID_SINGLE_CRYSTAL_MENU_IMPORT_HKL_IOBS_SIGMA, Absolute("pbso4.hkl"), "598");
    }
    ASSERT_EQ(f.data->GetReflectionCount(), 598);

    const std::string listing = Absolute("pbso4.txt");
    {
        ScriptedPrompts prompts;
        prompts.ExpectFilePath("Choose a file", "*.txt", listing, SaveStyle);
        f.Command(ID_SINGLE_CRYSTAL_MENU_SAVE_HKL_IOBS_ICALC);
    }
    std::istringstream written(ReadFileText(listing));
    std::string header;
    std::getline(written, header);
    EXPECT_EQ(header.rfind("#    H        K        L      Iobs   Icalc", 0), 0u) << header;
    // The tolerance is absolute and taken from the strongest reflection: if that were 10000, a
    // calculated value could be off by 1. A relative bound would be too strict for reflections
    // near zero.
    const float largest = f.data->GetIobs().Max();
    long count = 0;
    for (std::string text; std::getline(written, text);) {
        if (text.empty()) continue;
        std::istringstream row(text);
        double h, k, l, iobs, icalc;
        ASSERT_TRUE(row >> h >> k >> l >> iobs >> icalc) << text;
        EXPECT_NEAR(icalc, iobs, 1e-4 * largest) << text;
        ++count;
    }
    // Counted separately, because a listing with missing rows would pass the checks inside the
    // loop.
    EXPECT_EQ(count, 598);
}

TEST(WXDiffractionSingleCrystal, CancelledAndRefusedInputChangesNothing)
{
    DataWindowFrame f;
    {
        ConsoleCapture quiet;
        f.data->GenHKLFullSpace(0.5f, false);
        CrystVector<float> iobs(f.data->GetReflectionCount());
        // Distinct values 1, 2, 3 and so on, so that a reordered or overwritten vector cannot look
        // unchanged.
        for (long i = 0; i < iobs.GetElementCount(); ++i) iobs(i) = float(i + 1);
        f.data->SetIobs(iobs);
    }
    const std::string absent = Absolute("absent.hkl");
    const std::string noDirectory = Absolute("no/such/dir/out.txt");
    const std::string hkl = Absolute("one.hkl");
    // Holds a single reflection, so an import that asks for 3 runs out at the second.
    WriteFileText(hkl, "1 1 1 10\n");
    // The messages stop before the value, which each case adds with the closing bracket. Text such
    // as abc is read as 0 and is therefore reported as 0.
    const std::string theta = "Theta Max must be above 0 and at most 90 degrees (got: ";
    const std::string count = "Number of reflections must be at least 1 (got: ";
    const std::string wavelength = "Wavelength must be between 0.05 and 20 Angstroems (got: ";
    const std::string whooops = "Whooops";

    struct Case {
        std::string name;
        std::function<void(ScriptedPrompts&)> script;
        int id;
        // Library errors make an emergency save; refused typed values do not.
        bool libraryRaises = false;
    };
    // The makers return a script that holds the reply by value, because it runs later, in the
    // loop, when the maker's own argument is gone. An empty optional means that the dialog is
    // cancelled.
    const auto angle = [](std::optional<std::string> reply) {
        return [reply](ScriptedPrompts& p) { p.ExpectText("Theta Max", "Enter maximum Theta (degrees)", "50", reply); };
    };
    const auto importCount = [hkl](std::optional<std::string> reply) {
        return [hkl, reply](ScriptedPrompts& p) {
            p.ExpectFilePath("Choose file to import from", "*.*", hkl, OpenStyle)
                .ExpectText("Number of reflections", "Enter The number of reflections to import", "50", reply);
        };
    };
    const auto lambda = [](std::optional<std::string> reply) {
        return [reply](ScriptedPrompts& p) {
            p.ExpectText("new Wavelength:", "Enter new Wavelength (Angstroems)", "1", reply);
        };
    };
    const auto saveTo = [](std::optional<std::string> path) {
        return [path](ScriptedPrompts& p) { p.ExpectFilePath("Choose a file", "*.txt", path, SaveStyle); };
    };
    // Queues the error box after the dialogs of the first script, so the message is expected last.
    const auto then = [whooops](std::function<void(ScriptedPrompts&)> first, std::string message) {
        return [first, message, whooops](ScriptedPrompts& p) {
            first(p);
            p.ExpectMessage(message, whooops);
        };
    };
    // The first seven cases cancel a dialog, the next eight type a value outside the allowed range
    // or no number, and the last four make the library raise an error on a file. On /dev/full
    // opening works and writing fails, while in the missing directory the opening itself fails, so
    // both error paths of the listing are met.
    const Case cases[] = {
        {"angle cancelled", angle(std::nullopt), ID_SINGLE_CRYSTAL_MENU_SIMULATE},
        {"method cancelled",
         [](ScriptedPrompts& p) {
             p.ExpectText("Theta Max", "Enter maximum Theta (degrees)", "50", "50")
                 .ExpectChoice("Choose method", "Choose method for Reflection generation", Methods, std::nullopt, false);
         },
         ID_SINGLE_CRYSTAL_MENU_SIMULATE},
        {"import file cancelled",
         [](ScriptedPrompts& p) { p.ExpectFilePath("Choose file to import from", "*.*", std::nullopt, OpenStyle); },
         ID_SINGLE_CRYSTAL_MENU_IMPORT_HKL_IOBS},
        {"count cancelled", importCount(std::nullopt), ID_SINGLE_CRYSTAL_MENU_IMPORT_HKL_IOBS_SIGMA},
        {"wavelength cancelled", lambda(std::nullopt), 125},
        {"save file cancelled", saveTo(std::nullopt), ID_SINGLE_CRYSTAL_MENU_SAVE_HKL_IOBS_ICALC},
        {"crystal chooser cancelled",
         [](ScriptedPrompts& p) {
             p.ExpectChoice("Choose a Crystal Structure:", "Choose", {"Crystal:NaCl"}, std::nullopt);
         },
         ID_SINGLE_CRYSTAL_CRYSTAL_BUTTON},
        {"theta abc", then(angle("abc"), theta + "0)"), ID_SINGLE_CRYSTAL_MENU_SIMULATE},
        {"theta 0", then(angle("0"), theta + "0)"), ID_SINGLE_CRYSTAL_MENU_SIMULATE},
        {"theta 95", then(angle("95"), theta + "95)"), ID_SINGLE_CRYSTAL_MENU_SIMULATE},
        {"count 0", then(importCount("0"), count + "0)"), ID_SINGLE_CRYSTAL_MENU_IMPORT_HKL_IOBS},
        {"count -5", then(importCount("-5"), count + "-5)"), ID_SINGLE_CRYSTAL_MENU_IMPORT_HKL_IOBS_SIGMA},
        {"count abc", then(importCount("abc"), count + "0)"), ID_SINGLE_CRYSTAL_MENU_IMPORT_HKL_IOBS},
        {"wavelength 0", then(lambda("0"), wavelength + "0)"), 125},
        {"wavelength 25", then(lambda("25"), wavelength + "25)"), 125},
        {"missing import file",
         [absent, whooops](ScriptedPrompts& p) {
             // The count is still asked for although the file is absent, because the file is
             // opened only after both replies.
             p.ExpectFilePath("Choose file to import from", "*.*", absent, OpenStyle)
                 .ExpectText("Number of reflections", "Enter The number of reflections to import", "50", "5")
                 .ExpectMessage("DiffractionDataSingleCrystal::ImportHklIobs() : Error opening file for input:" + absent,
                                whooops);
         },
         ID_SINGLE_CRYSTAL_MENU_IMPORT_HKL_IOBS, true},
        {"short import file",
         then(importCount("3"), "DiffractionDataSingleCrystal::ImportHklIobs() : " + hkl +
                                    ": reflection 2 of 3 is missing or not a number"),
         ID_SINGLE_CRYSTAL_MENU_IMPORT_HKL_IOBS, true},
        {"save into a missing directory",
         then(saveTo(noDirectory),
              "DiffractionDataSingleCrystal::WriteHklIobsIcalc() : Error opening file for output:" + noDirectory),
         ID_SINGLE_CRYSTAL_MENU_SAVE_HKL_IOBS_ICALC, true},
        {"save to a full disk",
         then(saveTo("/dev/full"), "DiffractionDataSingleCrystal::WriteHklIobsIcalc() : Error writing file:/dev/full"),
         ID_SINGLE_CRYSTAL_MENU_SAVE_HKL_IOBS_ICALC, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Taken afresh for each case, so a change made by one case is not reported again by the
        // next.
        const DataState before(*f.data);
        emergencySaves = 0;
        {
            const ScopedSaveFunction saves(&CountEmergencySave);
            ConsoleCapture quiet;
            ScriptedPrompts prompts;
            c.script(prompts);
            if (c.id == ID_SINGLE_CRYSTAL_CRYSTAL_BUTTON)
                f.ClickCrystalButton();
            else
                f.Command(c.id);
        }
        before.ExpectSame(*f.data);
        // A library error may have made a save, so the count is tested only where a dialog was
        // cancelled or the window itself refused the value.
        if (!c.libraryRaises) {
            EXPECT_EQ(emergencySaves, 0);
        }
    }
}

TEST(WXDiffractionSingleCrystal, ReadModelOnAWorkerChangesNoControlUntilEventsRun)
{
    DataWindowFrame f;
    WXField* limit = FieldLabelled(f.window, "Max Sin(theta)/lambda:");
    WXField* wavelength = FieldsOf(f.Row())[2];
    WXField* rate = FieldsOf(f.Row())[3];
    f.data->SetWavelength(0.8f);
    f.data->GetRadiation().SetLinearPolarRate(0.25f);
    f.data->SetMaxSinThetaOvLambda(0.5f);
    f.data->SetName("moved");
    // The join comes before the checks, so the worker has finished ReadModel while this thread has
    // run no events: the controls must still show the old values.
    std::thread([&] { f.window->ReadModel(); }).join();
    EXPECT_EQ(GuiTest::FieldText(wavelength), "1.000000");
    EXPECT_EQ(GuiTest::FieldText(rate), "0.000000");
    EXPECT_EQ(GuiTest::FieldText(limit), "10.000000");
    // The waiting runs the events, and the three fields need not change together, so the condition
    // holds only once all of them show the model's values.
    EXPECT_TRUE(GuiTest::WaitFor([&] {
        return GuiTest::FieldText(wavelength) == "0.800000" && GuiTest::FieldText(rate) == "0.250000" &&
               GuiTest::FieldText(limit) == "0.500000";
    }));

    // A commit of the limit is a plain store, read back at once.
    GuiTest::EnterText(limit, "0.75");
    // 0.75 has an exact float value, so plain equality is enough.
    EXPECT_EQ(f.data->GetMaxSinThetaOvLambda(), 0.75f);
    EXPECT_EQ(GuiTest::FieldText(limit), "0.750000");
}
