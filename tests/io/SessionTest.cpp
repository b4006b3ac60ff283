/*
 * Builds complete sessions from real crystals, data sets, patterns and optimizers, saves them,
 * loads them back and compares text, structure and costs. The builders pass many inputs through
 * AsWritten or Radians first, so that a value in memory equals the one read back from its text. A
 * NewTopLevelObjects must exist before the objects of a session are made: it gives access to what
 * was created and deletes it, which leaves the registries empty for the next load. Order matters
 * because evaluating the costs refits the scales, which changes what a later save would write.
 * Further tests cover names that are shared or contain quotes.
 */
#include "diffraction/DiffractionDataSingleCrystal.h"
#include "diffraction/PowderPattern.h"
#include "diffraction/PowderPatternBackground.h"
#include "diffraction/PowderPatternDiffraction.h"
#include "io/ElementText.h"
#include "io/SaveFile.h"
#include "model/Atom.h"
#include "model/Crystal.h"
#include "model/ScatteringPowerAtom.h"
#include "model/ZScatterer.h"
#include "optim/MonteCarloObj.h"

#include "../diffraction/AtomicStructure.h"
#include "ElementFixtures.h"
#include "support/ConsoleCapture.h"
#include "support/FileText.h"
#include "support/MessageRecorder.h"
#include "support/NewTopLevelObjects.h"
#include "support/ScopedWorkDir.h"
#include "support/VectorFromList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <numbers>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace Tessera;

namespace {

// Single-precision factor for the model's angles. Where a value has to equal the one the reader
// computes, Radians is used instead: it multiplies in double precision and rounds to float once.
constexpr float Degree = std::numbers::pi_v<float> / 180;

// Degrees as the file's reader turns them into radians.
float Radians(double degrees) { return static_cast<float>(degrees * 0.017453292519943295); }

// PbSO4 with one power per element, the lead atom and the sulfate group as a
// Z-matrix molecule, and anti-bump distances Pb-O and O-O.
Crystal* NewPbSO4()
{
    // The three cell lengths appear again in NewSingleCrystalData, which computes
    // sin(theta)/lambda from them; a change here needs the same change there.
    auto* crystal = new Crystal(8.482f, 5.398f, 6.959f, 90 * Degree, 90 * Degree, 90 * Degree, "P n m a", "PbSO4");
    auto* pb = new ScatteringPowerAtom("Pb", "Pb", 1.4f);
    auto* sulfur = new ScatteringPowerAtom("S", "S", 0.8f);
    auto* oxygen = new ScatteringPowerAtom("O", "O", 1.5f);
    for (ScatteringPowerAtom* power : {pb, sulfur, oxygen}) crystal->AddScatteringPower(power);
    crystal->AddScatterer(new Atom(0.1876f, 0.25f, 0.1670f, "Pb1", pb));
    // Dihedrals within 0-360 degrees: the file gives -120 back as 240.
    auto* sulfate = new ZScatterer("SO4", *crystal, 0.0654f, 0.25f, 0.6845f, 0, 0, 0);
    // The index arguments name rows added earlier, so the order of these calls is part of the
    // geometry: row 0 is S, row 1 is O1 and row 2 is O2. O1 to O4 lie 1.47 from S, O2 to O4 make
    // 109.47 degrees with O1, and O3 and O4 are turned by 120 and 240 degrees relative to O2.
    sulfate->AddAtom("S", sulfur, 0, 1.47f, 0, 0, 0, 0, 1);
    sulfate->AddAtom("O1", oxygen, 0, 1.47f, 0, 0, 0, 0, 1);
    sulfate->AddAtom("O2", oxygen, 0, 1.47f, 1, 109.47f * Degree, 0, 0, 1);
    sulfate->AddAtom("O3", oxygen, 0, 1.47f, 1, 109.47f * Degree, 2, 120 * Degree, 1);
    sulfate->AddAtom("O4", oxygen, 0, 1.47f, 1, 109.47f * Degree, 2, 240 * Degree, 1);
    crystal->AddScatterer(sulfate);
    // Within the sulfate group the O-O distance is 2 * 1.47 * sin(54.7 degrees) = 2.40, which lies
    // above the 2.2 set for O-O.
    crystal->SetAntiBumpDistance(*pb, *oxygen, 2.3f);
    crystal->SetAntiBumpDistance(*oxygen, *oxygen, 2.2f);
    return crystal;
}

// 60 reflections h, k, l >= 0 up to sin(theta)/lambda 0.4 that the
// structure scatters, with pairwise distinct sin(theta)/lambda (equal keys
// could swap in the sort); Iobs = |F|^2, sigma = sqrt(Iobs), weight 1/sigma^2.
DiffractionDataSingleCrystal* NewSingleCrystalData(Crystal& crystal)
{
    // Works in two passes: first all candidate reflections with unit intensities, only to have the
    // structure factors calculated, then the 60 selected ones with intensities derived from those
    // factors.
    auto* data = new DiffractionDataSingleCrystal(crystal);
    data->SetName("SX");
    data->GetRadiation().SetRadiationType(1);
    data->GetRadiation().SetWavelength(AsWritten(1.5406f));
    std::vector<long> h, k, l;
    // The index limits follow from sin(theta)/lambda <= 0.4: h can reach 0.8 * 8.482 = 6.8, k 0.8
    // * 5.398 = 4.3 and l 0.8 * 6.959 = 5.6, so 6, 4 and 5 miss nothing.
    for (long i = 0; i <= 6; ++i)
        for (long j = 0; j <= 4; ++j)
            for (long m = 0; m <= 5; ++m) {
                // With all angles at 90 degrees, 1/d squared is the plain sum of the squared
                // index/length ratios, and sin(theta)/lambda is 1/(2d). The test s > 0 below drops
                // the reflection 0 0 0.
                const double s = 0.5 * std::sqrt(std::pow(i / 8.482, 2) + std::pow(j / 5.398, 2) + std::pow(m / 6.959, 2));
                if (s > 0 && s <= 0.4) {
                    h.push_back(i);
                    k.push_back(j);
                    l.push_back(m);
                }
            }
    const CrystVector<float> ones = ToCrystVector(std::vector<float>(h.size(), 1.0f));
    data->SetHklIobsSigma(ToCrystVector(h), ToCrystVector(k), ToCrystVector(l), ones, ones);
    // Sorted before selecting, so that the loop below takes its 60 reflections from the low-angle
    // end.
    data->SortBySinThetaLambda(-1);
    const CrystVector<float> fsq = data->GetStructureFactorSq();
    // A reference, unlike the copy of the squared factors above; it is used only until the second
    // SetHklIobsSigma replaces the reflections.
    const CrystVector<float>& stol = data->GetSinThetaLambda();
    std::vector<long> h60, k60, l60;
    std::vector<float> iobs, sigma, weight;
    std::set<float> taken;
    for (long r = 0; r < data->GetReflectionCount() && h60.size() < 60; ++r) {
        // The intensity is tested first, so a reflection that is too weak does not claim its
        // sin(theta)/lambda and a stronger one with the same value can still be taken. insert
        // reports false in its second member for a value already present. Writing !(x > 1) also
        // skips a NaN.
        if (!(fsq(r) > 1) || !taken.insert(stol(r)).second) continue;
        h60.push_back(data->GetIntH()(r));
        k60.push_back(data->GetIntK()(r));
        l60.push_back(data->GetIntL()(r));
        // Each quantity is computed from the already converted one before it, so the three stay
        // consistent with the text in the file. For example, an intensity of 100 gives a sigma of
        // 10 and a weight of 0.01.
        iobs.push_back(AsWritten(fsq(r)));
        sigma.push_back(AsWritten(std::sqrt(iobs.back())));
        weight.push_back(AsWritten(1 / (sigma.back() * sigma.back())));
    }
    // Running out of candidates would end the loop early without an error, so the count is checked
    // here.
    EXPECT_EQ(h60.size(), 60u);
    data->SetHklIobsSigma(ToCrystVector(h60), ToCrystVector(k60), ToCrystVector(l60), ToCrystVector(iobs),
                          ToCrystVector(sigma));
    // The weights are in the order of h60, so they are handed over before the sort, which may
    // rearrange the reflections.
    data->SetWeight(ToCrystVector(weight));
    data->SortBySinThetaLambda(-1);  // as the reader does
    return data;
}

// A Cu tube, 10-60 degrees in 0.02 degree steps, a four-point background
// with two points refined, a textured pseudo-Voigt PbSO4 phase and a
// Gaussian NaCl phase at 0.3, 30-31 degrees excluded, observed = calculated.
PowderPattern* NewPattern(Crystal& pbso4, Crystal& nacl)
{
    auto* pattern = new PowderPattern;
    pattern->SetName("PXRD");
    pattern->SetXRayTube("Cu", 0.5f);
    // The wavelength that comes with the tube is read back and set again in its written form, so
    // the pattern is calculated with the value that a reload will see.
    pattern->SetWavelength(AsWritten(pattern->GetWavelength()));
    // 50 degrees in steps of 0.02 are 2500 intervals, hence 2501 points with both ends included.
    pattern->Set2ThetaGrid(Radians(10), Radians(0.02), 2501);

    auto* background = new PowderPatternBackground;
    background->SetName("background");
    background->SetPoints(VectorFromList({Radians(10), Radians(25), Radians(45), Radians(60)}),
                          VectorFromList({100.0f, 150.0f, 120.0f, 90.0f}));
    // Counting from 0, these are the inner points at 25 and 45 degrees; the two end points stay
    // fixed, so both states of the flag go through the file.
    background->GetPar(1).SetFixed(false);
    background->GetPar(2).SetFixed(false);
    pattern->AddComponent(*background);

    auto* ph1 = new PowderPatternDiffraction;
    ph1->SetName("ph1");
    ph1->AttachCrystal(pbso4);
    ph1->GetTexture().AddTexturePhase(0.3f, 0.8f, 0, 0, 1);
    pattern->AddComponent(*ph1);
    auto* ph2 = new PowderPatternDiffraction;
    ph2->SetName("ph2");
    ph2->AttachCrystal(nacl);
    // Choice 0 is the Gaussian profile. The first phase keeps its default, so the file holds two
    // different choices.
    ph2->GetOptionList().Get("Profile Type")->SetChoice(0);
    pattern->AddComponent(*ph2);
    // The scale is a parameter of the pattern, named after the component. It can be looked up only
    // once ph2 has its name and has been added.
    ParNamed(*pattern, "Scale_ph2").SetValue(0.3f);

    pattern->Exclude2ThetaRange(Radians(30), Radians(31));
    // The calculation has to be prepared after all components, the scale and the excluded range
    // are set, as the calculated pattern read next becomes the observed one.
    pattern->PrepareForCalculation();
    // Taken as a copy, so the observed data do not change with later calculations.
    const CrystVector<float> observed = pattern->GetCalc();
    pattern->SetPowderPatternObs(observed);
    return pattern;
}

MonteCarloObj* NewOptimizer(Crystal& pbso4, PowderPattern& pattern, DiffractionDataSingleCrystal& data)
{
    auto* mc = new MonteCarloObj("MC");
    // The choices are stored as numbers: the session test reads this one back as 0 and the two
    // below as 3 and 4.
    mc->GetOption(0).SetChoice(MonteCarloObj::SimulatedAnnealing);
    mc->GetOption(1).SetChoice(3);  // Exponential
    mc->GetOption(2).SetChoice(4);  // Smart
    mc->SetTemperatureMax(0.1f);
    mc->SetTemperatureMin(1e-4f);
    mc->SetAmplitudeMax(4);
    mc->SetAmplitudeMin(0.1f);
    // The data set is given a cost function below but is not among the refined objects, so the two
    // lists differ in length: 2 objects and 4 cost entries. A reload must restore them separately.
    mc->AddObjectToOptimize(pbso4);
    mc->AddObjectToOptimize(pattern);
    // The arguments are object, cost function id and weight. The pattern appears twice with
    // different ids, and the four weights all differ, so a swapped or merged entry shows up on
    // reload.
    mc->AddWeightedCostFunction(pbso4, 0, 0.5f);
    mc->AddWeightedCostFunction(pattern, 1, 1);
    mc->AddWeightedCostFunction(pattern, 3, 0.25f);
    mc->AddWeightedCostFunction(data, 1, 2);
    return mc;
}

// The session's only optimizer among the objects made.
OptimizationObj& Optimizer(const NewTopLevelObjects& made)
{
    EXPECT_EQ(made.optimizers.Count(), 1);
    // at() throws when no optimizer was made, so the test fails cleanly after the expectation
    // above instead of reading past the end.
    return *made.optimizers.Created().at(0);
}

// Each entry's cost, then the overall cost.
std::vector<float> Costs(OptimizationObj& optimizer)
{
    std::vector<float> costs;
    for (long i = 0; i < optimizer.GetCostFunctionCount(); ++i) {
        costs.push_back(optimizer.GetCostFunctionObject(i).GetCostFunctionValue(optimizer.GetCostFunctionId(i)));
    }
    // The overall cost goes last; for the optimizer built here that makes five numbers, with the
    // total at index 4.
    costs.push_back(optimizer.GetOverallCost());
    return costs;
}

// What the file must bring back, apart from the values.
struct Shape {
    // Reflections are pooled: first the counts of the data sets, then those of the powder phases,
    // in creation order.
    std::vector<long> scatterers, rows, powers, reflections;
    std::vector<std::string> components;
    std::vector<float> scales;

    // Compares the members in turn, so a list added to the struct takes part in the check by
    // itself. It should then also be printed by the operator below.
    bool operator==(const Shape&) const = default;
};

// GoogleTest uses this operator to print both shapes when a comparison fails.
std::ostream& operator<<(std::ostream& os, const Shape& shape)
{
    // A generic lambda, since the lists hold integers, strings and floats. The bar closes each
    // list, so an empty one can still be told from its neighbours.
    const auto list = [&os](const auto& values) {
        for (const auto& value : values) os << value << ' ';
        os << "| ";
    };
    list(shape.scatterers);
    list(shape.rows);
    list(shape.powers);
    list(shape.reflections);
    list(shape.components);
    list(shape.scales);
    return os;
}

Shape ShapeOf(const NewTopLevelObjects& made)
{
    Shape shape;
    for (const Crystal* crystal : made.crystals.Created()) {
        const ObjRegistry<Scatterer>& scatterers = crystal->GetScattererRegistry();
        shape.scatterers.push_back(scatterers.GetCount());
        for (long i = 0; i < scatterers.GetCount(); ++i) {
            // Plain atoms fail the cast and add no row count. For the PbSO4 crystal this gives 2
            // scatterers, one entry of 5 rows, and 3 powers.
            if (auto* molecule = dynamic_cast<const ZScatterer*>(scatterers.Get(i))) {
                shape.rows.push_back(molecule->GetZAtomRegistry().GetCount());
            }
        }
        shape.powers.push_back(crystal->GetScatteringPowerRegistry().GetCount());
    }
    for (const DiffractionDataSingleCrystal* data : made.singleCrystalData.Created()) {
        shape.reflections.push_back(data->GetReflectionCount());
    }
    for (PowderPattern* pattern : made.patterns.Created()) {
        for (long i = 0; i < pattern->GetComponents().GetCount(); ++i) {
            PowderPatternComponent& component = *pattern->GetComponents().Get(i);
            shape.components.push_back(component.GetName());
            // Only the phases are scaled.
            if (auto* phase = dynamic_cast<PowderPatternDiffraction*>(&component)) {
                // A refitted scale can carry more digits than the file keeps, so it is compared in
                // its written form; without that, the built session and a reloaded one could
                // differ in the last bits.
                shape.scales.push_back(AsWritten(ParNamed(*pattern, "Scale_" + component.GetName()).GetValue()));
                shape.reflections.push_back(phase->GetReflectionCount());
            }
        }
    }
    return shape;
}

// The first line where two texts differ, both versions; empty when they are equal.
std::string FirstDifference(const std::string& a, const std::string& b)
{
    std::istringstream as(a), bs(b);
    std::string la, lb;
    for (int line = 1;; ++line) {
        // Both streams are read on every pass, so a text that ends early is reported at its first
        // missing line. Lines are compared without their newline, so a final newline present in
        // only one text does not count.
        const bool moreA = bool(std::getline(as, la)), moreB = bool(std::getline(bs, lb));
        if (!moreA && !moreB) return "";
        if (moreA != moreB || la != lb) return "line " + std::to_string(line) + ": " + la + " | " + lb;
    }
}

// The file after its date, which must be a save date.
std::string AfterDate(const std::string& content)
{
    const std::string start = "<Tessera Date=\"";
    EXPECT_EQ(content.rfind(start, 0), 0u);
    const std::size_t end = content.find('"', start.size());
    // Prints just the first 80 characters, enough to show the root tag without filling the log
    // with a whole session.
    EXPECT_TRUE(IsSaveFileDate(content.substr(start.size(), end - start.size()))) << content.substr(0, 80);
    // Without a closing quote, find returns npos and substr would throw; the limit turns that into
    // an empty rest.
    return content.substr(std::min(end, content.size()));
}

Crystal* NewCrystal(const std::string& name)
{
    auto* crystal = new Crystal;
    crystal->SetName(name);
    return crystal;
}

} // namespace

// Runs each case in a session of its own. A warning must not make the save fail: the file is still
// written and the result is ok. Where a warning is expected, it has to arrive by three routes: the
// result, the console and the message handler.
TEST(SessionSave, WarnsOnceOfEveryNameThatAReloadWouldRebind)
{
    ScopedWorkDir dir;
    ConsoleCapture console;
    MessageRecorder messages;
    struct Case {
        std::string label;
        std::string warned;  // the class and name the warning gives; empty for none
        void (*build)();
    };
    const std::vector<Case> cases = {
        {"a data set on the first of two crystals of one name", "Crystal \"Change Me!\"",
         [] {
             // Two data sets refer to the same crystal, which tests the "once": the warning is
             // given per shared name, not per reference.
             Crystal* first = NewCrystal("Change Me!");
             NewCrystal("Change Me!");
             new DiffractionDataSingleCrystal(*first);
             new DiffractionDataSingleCrystal(*first);
         }},
        {"a powder phase on the first of two crystals of one name", "Crystal \"C\"",
         [] {
             Crystal* first = NewCrystal("C");
             NewCrystal("C");
             auto* phase = new PowderPatternDiffraction;
             phase->AttachCrystal(*first);
             (new PowderPattern)->AddComponent(*phase);
         }},
        {"a data set on the last of them", "",
         [] {
             // On loading, an attached crystal is looked up by name and the last one wins. This
             // reference already points to the last, so it survives and needs no warning.
             NewCrystal("Change Me!");
             new DiffractionDataSingleCrystal(*NewCrystal("Change Me!"));
         }},
        {"an optimizer refining the last of two patterns of one name", "PowderPattern \"P\"",
         [] {
             (new PowderPattern)->SetName("P");
             // Here the reference to the last of the two does earn a warning, unlike the data set
             // above: an optimizer's references are not resolved to the last object of a name. The
             // refined object and the cost function both use the pattern, yet one warning is
             // expected.
             auto* pattern = new PowderPattern;
             pattern->SetName("P");
             auto* optimizer = new MonteCarloObj("MC");
             optimizer->AddObjectToOptimize(*pattern);
             optimizer->AddWeightedCostFunction(*pattern, 0, 1);
         }},
        {"a crystal and a pattern of one name", "",
         [] {
             // Names have to be unique only within a class, since a reference also records what
             // kind of object it means.
             Crystal* crystal = NewCrystal("X");
             auto* pattern = new PowderPattern;
             pattern->SetName("X");
             auto* optimizer = new MonteCarloObj("MC");
             optimizer->AddObjectToOptimize(*crystal);
             optimizer->AddObjectToOptimize(*pattern);
         }},
    };
    for (const Case& c : cases) {
        // Made before build() runs and destroyed at the end of each pass, also on continue, so
        // objects of one case cannot share names with those of the next.
        NewTopLevelObjects made;
        c.build();
        // Drops what earlier cases or the building itself reported, so a match below stems from
        // this save.
        MessageRecorder::Messages().clear();
        const SaveResult result = SaveAllObjectsToXML("all.xml");
        EXPECT_TRUE(result.ok) << c.label << ": " << result.message;
        EXPECT_TRUE(std::filesystem::exists("all.xml")) << c.label;
        if (c.warned.empty()) {
            EXPECT_TRUE(result.warnings.empty()) << c.label;
            continue;
        }
        ASSERT_EQ(result.warnings.size(), 1u) << c.label;
        // The warning has to start with the class and name, and the next line asks that it also
        // tell the user to rename.
        EXPECT_EQ(result.warnings[0].rfind(c.warned + ":", 0), 0u) << result.warnings[0];
        EXPECT_NE(result.warnings[0].find("rename"), std::string::npos) << result.warnings[0];
        EXPECT_NE(console.Text().find(result.warnings[0]), std::string::npos) << c.label;
        EXPECT_NE(std::find(MessageRecorder::Messages().begin(), MessageRecorder::Messages().end(), result.warnings[0]),
                  MessageRecorder::Messages().end())
            << c.label;
        std::filesystem::remove("all.xml");
    }
}

// Saves a built session as S0, loads it and saves S1, then loads S1 and saves S2. The three texts
// must agree after the date, and so must the shapes, the optimizer settings and the costs.
TEST(Session, SavesAndLoadsBackEverythingWithTheSameCosts)
{
    ScopedWorkDir dir;
    ConsoleCapture console;
    std::vector<std::string> files;
    std::vector<std::vector<float>> costs;
    Shape built;
    {
        // The block ends the first session before anything is loaded, so references in the file
        // can bind only to objects that come from the file.
        NewTopLevelObjects made;
        Crystal* pbso4 = NewPbSO4();
        AtomicStructure nacl(NaCl);
        Crystal* naclCrystal = nacl.crystal.release();  // the registries' objects are deleted by `made`
        DiffractionDataSingleCrystal* data = NewSingleCrystalData(*pbso4);
        PowderPattern* pattern = NewPattern(*pbso4, *naclCrystal);
        auto* pb1 = dynamic_cast<Atom*>(pbso4->GetScattererRegistry().Get(0));
        // Both observed data sets were calculated from the original position. Moving the lead atom
        // by 0.01 afterwards gives costs that are not trivially zero, so comparing them means
        // something.
        pb1->SetX(pb1->GetX() + 0.01f);
        NewOptimizer(*pbso4, *pattern, *data);
        // Evaluated before the save and before the shape is taken, so that file, shape and costs
        // all describe the same refitted scales.
        costs.push_back(Costs(Optimizer(made)));  // refits the scales
        built = ShapeOf(made);

        const SaveResult saved = SaveAllObjectsToXML("S0.xml", SaveMode::ReplaceAtomically);
        ASSERT_TRUE(saved.ok) << saved.message;
        EXPECT_TRUE(saved.warnings.empty());
        EXPECT_EQ(std::system("xmllint --noout S0.xml"), 0);
        files.push_back(ReadFileText("S0.xml"));
        ASSERT_TRUE(made.DeleteAllAndCheck());
    }
    for (const char* next : {"S1.xml", "S2.xml"}) {
        NewTopLevelObjects made;
        // files holds one text on the first pass and two on the second, so S1 is made from S0 and
        // S2 from S1.
        const LoadResult loaded = LoadAllObjectsFromXML(files.size() == 1 ? "S0.xml" : "S1.xml");
        ASSERT_TRUE(loaded.ok) << loaded.message;
        EXPECT_TRUE(loaded.warnings.empty());
        // Two crystals, one data set, one pattern and one optimizer.
        EXPECT_EQ(loaded.created, 5);
        // Saved before any cost refits a scale.
        ASSERT_TRUE(SaveAllObjectsToXML(next).ok);
        files.push_back(ReadFileText(next));
        EXPECT_EQ(ShapeOf(made), built);

        MonteCarloObj& mc = dynamic_cast<MonteCarloObj&>(Optimizer(made));
        EXPECT_EQ(mc.GetOption(0).GetChoice(), 0);
        EXPECT_EQ(mc.GetOption(1).GetChoice(), 3);
        EXPECT_EQ(mc.GetOption(2).GetChoice(), 4);
        EXPECT_EQ(mc.GetTemperatureMax(), 0.1f);
        EXPECT_EQ(mc.GetTemperatureMin(), 1e-4f);
        EXPECT_EQ(mc.GetAmplitudeMax(), 4.0f);
        EXPECT_EQ(mc.GetAmplitudeMin(), 0.1f);
        ASSERT_EQ(mc.GetRefinedObjects().GetCount(), 2);
        // Compares addresses: the optimizer must refer to the newly loaded objects themselves.
        // PbSO4 was created before NaCl, so it is the first crystal in the file and in the list.
        EXPECT_EQ(mc.GetRefinedObjects().Get(0), made.crystals.Created().at(0));
        EXPECT_EQ(mc.GetRefinedObjects().Get(1), made.patterns.Created().at(0));
        // The expected entries repeat the order, ids and weights set in NewOptimizer and have to
        // be changed along with it.
        const std::vector<std::pair<const RefinableObj*, long>> entries = {
            {made.crystals.Created().at(0), 0}, {made.patterns.Created().at(0), 1},
            {made.patterns.Created().at(0), 3}, {made.singleCrystalData.Created().at(0), 1}};
        const std::vector<float> weights = {0.5f, 1, 0.25f, 2};
        ASSERT_EQ(mc.GetCostFunctionCount(), 4);
        for (long i = 0; i < 4; ++i) {
            EXPECT_EQ(&mc.GetCostFunctionObject(i), entries[i].first) << i;
            EXPECT_EQ(mc.GetCostFunctionId(i), entries[i].second) << i;
            EXPECT_EQ(mc.GetCostFunctionWeight(i), weights[i]) << i;
        }
        costs.push_back(Costs(mc));
        ASSERT_TRUE(made.DeleteAllAndCheck());
    }
    // Both reloaded generations are compared with the first file, so a slow drift from one save to
    // the next would be noticed too.
    EXPECT_EQ(FirstDifference(AfterDate(files[1]), AfterDate(files[0])), "");
    EXPECT_EQ(FirstDifference(AfterDate(files[2]), AfterDate(files[0])), "");
    ASSERT_EQ(costs[0].size(), 5u);
    for (std::size_t i = 0; i < costs[0].size(); ++i) {
        // The first costs come from values in full precision and the others from values read as
        // text, so a relative difference of 1e-5 is allowed: 0.002 for a cost of 200. A cost of
        // exactly 0 would have to be matched exactly.
        EXPECT_NEAR(costs[1][i], costs[0][i], 1e-5f * std::fabs(costs[0][i])) << i;
        // Both of these sessions were read from files with equal contents, so the same calculation
        // must give identical floats.
        EXPECT_EQ(costs[2][i], costs[1][i]) << i;  // bit for bit
    }
}

// Runs through three sessions for shared names and names with quotes. The warning seen on saving
// and the binding seen on loading are tied together here: the data set leaves the first crystal
// and ends up on the second.
TEST(Session, NamesSharedOrQuotedBindAsDocumented)
{
    ScopedWorkDir dir;
    ConsoleCapture console;
    {
        NewTopLevelObjects made;
        Crystal* first = NewCrystal("Change Me!");
        NewCrystal("Change Me!");
        new DiffractionDataSingleCrystal(*first);
        const SaveResult saved = SaveAllObjectsToXML("shared.xml");
        ASSERT_TRUE(saved.ok) << saved.message;
        ASSERT_EQ(saved.warnings.size(), 1u);
        EXPECT_EQ(saved.warnings[0].rfind("Crystal \"Change Me!\":", 0), 0u) << saved.warnings[0];
        ASSERT_TRUE(made.DeleteAllAndCheck());
    }
    {
        // The reference binds to the last crystal of the name: the limitation the warning tells of.
        NewTopLevelObjects made;
        ASSERT_TRUE(LoadAllObjectsFromXML("shared.xml").ok);
        ASSERT_EQ(made.crystals.Count(), 2);
        ASSERT_EQ(made.singleCrystalData.Count(), 1);
        // It was saved attached to the first crystal, index 0; after loading it refers to index 1.
        EXPECT_EQ(&made.singleCrystalData.Created()[0]->GetAttachedCrystal(), made.crystals.Created()[1]);
        ASSERT_TRUE(made.DeleteAllAndCheck());
    }
    {
        NewTopLevelObjects made;
        // Double quotes delimit attributes in the file, so a name that contains them tests both
        // the written name and the references to it.
        Crystal* best = NewCrystal("my \"best\"");
        auto* data = new DiffractionDataSingleCrystal(*best);
        data->SetName("SX");
        auto* mc = new MonteCarloObj("MC");
        mc->AddObjectToOptimize(*best);
        mc->AddWeightedCostFunction(*best, 0, 1);
        ASSERT_TRUE(SaveAllObjectsToXML("quoted.xml").ok);
        ASSERT_TRUE(made.DeleteAllAndCheck());
    }
    NewTopLevelObjects made;
    const LoadResult loaded = LoadAllObjectsFromXML("quoted.xml");
    ASSERT_TRUE(loaded.ok) << loaded.message;
    ASSERT_EQ(made.crystals.Count(), 1);
    const Crystal* best = made.crystals.Created()[0];
    // The double quotes come back as single ones, so the name itself does not survive unchanged.
    // The references are altered in the same way and still find the crystal, as the checks below
    // show for the data set, the refined object and the cost function.
    EXPECT_EQ(best->GetName(), "my 'best'");
    EXPECT_EQ(&made.singleCrystalData.Created().at(0)->GetAttachedCrystal(), best);
    const OptimizationObj& mc = *made.optimizers.Created().at(0);
    ASSERT_EQ(mc.GetRefinedObjects().GetCount(), 1);
    EXPECT_EQ(mc.GetRefinedObjects().Get(0), best);
    ASSERT_EQ(mc.GetCostFunctionCount(), 1);
    EXPECT_EQ(&mc.GetCostFunctionObject(0), best);
}

// The compact session holds every element of the format, with short lists: a
// change of the format changes what it saves back.
TEST(Session, CompactSessionSavesBackUnchanged)
{
    ScopedWorkDir dir;
    ConsoleCapture console;
    NewTopLevelObjects made;
    const std::string file = std::string(ORRERY_TEST_DATA_DIR) + "/io/session-compact.xml";
    const LoadResult loaded = LoadAllObjectsFromXML(file);
    ASSERT_TRUE(loaded.ok) << loaded.message;
    EXPECT_TRUE(loaded.warnings.empty());
    // One object of each of the four top-level kinds, so no reference in the file can be
    // ambiguous.
    EXPECT_EQ(made.Counts(), (std::vector<long>{1, 1, 1, 1}));
    const DiffractionDataSingleCrystal& data = *made.singleCrystalData.Created().at(0);
    const CrystVector<float>& stol = data.GetSinThetaLambda();
    // Requires strictly increasing values: two reflections with equal keys could change places in
    // the reader's sort, and the text comparison below would then fail for no real reason.
    for (long i = 1; i < data.GetReflectionCount(); ++i) EXPECT_LT(stol(i - 1), stol(i)) << i;
    ASSERT_TRUE(SaveAllObjectsToXML("again.xml").ok);
    // The stored file serves as the expected output, so it must be written exactly as the save
    // writes it, spacing and number format included; only the date may differ.
    EXPECT_EQ(FirstDifference(AfterDate(ReadFileText("again.xml")), AfterDate(ReadFileText(file))), "");
}
