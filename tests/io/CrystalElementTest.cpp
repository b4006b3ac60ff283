// The Crystal element, its power and atom children and its anti-bump
// distances: what is written, what each child does when read, and what bad
// input leaves behind.
#include "CrystalElements.h"

#include "diffraction/AtomicStructure.h"
#include "io/SaveFile.h"
#include "io/XmlText.h"
#include "model/Scatterer.h"
#include "model/ScatteringPower.h"
#include "refinable/RefinableObjRegistries.h"
#include "refinable/TesseraException.h"

#include "support/ConsoleCapture.h"
#include "support/FileText.h"
#include "support/NewTopLevelObjects.h"
#include "support/ScopedSaveFunction.h"
#include "support/TestPower.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

using namespace Tessera;

namespace {

// Drives the XML reading and writing of a crystal and its children with short texts, and checks
// the resulting object, the exact exception message and the collected warnings. Text mostly enters
// through ReadElement and leaves through WrittenElement; the tests that need the warnings of a
// whole save or load go through SaveAllObjectsToXML or LoadObjectsFromStream instead. Reading into
// a crystal that already has contents is used on purpose, because a read replaces powers and
// scatterers but keeps the name, group and cell when their attributes are absent. Pointers and
// references into a crystal therefore hold only until its next read.
bool NoEmergencySave() { return true; }

// Cell angles are held in radians, so the angles of a reset cell are compared with this value,
// about 1.5708, and not with 90.
constexpr float RightAngle = std::numbers::pi_v<float> / 2;

// The members are built in this order before each test body and destroyed in reverse after it, so
// the replaced save function outlasts the console capture.
class CrystalElement : public ::testing::Test {
protected:
    ScopedSaveFunction noEmergencySave_{&NoEmergencySave};
    ConsoleCapture console_;
};

// The message of the library error that reading text into the crystal raised.
std::string ReadError(Crystal& crystal, const std::string& text)
{
    // Only the library's exception is turned into text; another type escapes and fails the test.
    // The stream state is ignored, so a read that ends without throwing gives "no error" even if
    // the stream has failed. What was read before the throw stays in the crystal for later checks.
    try {
        ReadElement(crystal, text);
    } catch (const TesseraException& e) {
        return e.Message();
    }
    return "no error";
}

long ChoiceOf(const Crystal& crystal, const std::string& option)
{
    return crystal.GetOptionList().Get(option)->GetChoice();
}

// Two names for one element: both powers fall on index 8 of the anti-bump tables. It is a
// std::string so that it can be joined to literals with +.
const std::string TwoOxygens = "<ScatteringPowerAtom Name=\"O1\" Symbol=\"O\"/>"
                               "<ScatteringPowerAtom Name=\"O2\" Symbol=\"O\"/>";

} // namespace

TEST_F(CrystalElement, EmptyCrystalIsWrittenExactly)
{
    Crystal crystal;
    crystal.SetName("Empty");
    // The comparison covers whitespace too, so the empty lines count. Angles are written in
    // degrees with six significant digits: pi/2 + 0.1 rad becomes 95.7296, and the limits 0.5 and
    // 3 rad become 28.6479 and 171.887. The enantiomer option has no line.
    EXPECT_EQ(WrittenElement(crystal),
              "  <Crystal Name=\"Empty\" SpaceGroup=\"P1\">\n"
              "    <Par Refined=\"0\" Limited=\"1\" Min=\"1\" Max=\"100\" Name=\"a\">10</Par>\n"
              "    <Par Refined=\"0\" Limited=\"1\" Min=\"1\" Max=\"100\" Name=\"b\">11</Par>\n"
              "    <Par Refined=\"0\" Limited=\"1\" Min=\"1\" Max=\"100\" Name=\"c\">12</Par>\n"
              "    <Par Refined=\"0\" Limited=\"1\" Min=\"28.6479\" Max=\"171.887\" Name=\"alpha\">95.7296</Par>\n"
              "    <Par Refined=\"0\" Limited=\"1\" Min=\"28.6479\" Max=\"171.887\" Name=\"beta\">101.459</Par>\n"
              "    <Par Refined=\"0\" Limited=\"1\" Min=\"28.6479\" Max=\"171.887\" Name=\"gamma\">107.189</Par>\n"
              "    <Option Name=\"Use Dynamical Occupancy Correction\" Choice=\"1\" ChoiceName=\"Yes\"/>\n"
              "\n"
              "\n"
              "\n"
              "  </Crystal>\n");
}

TEST_F(CrystalElement, SpaceGroupResetsCellAndOptionsUntilTheChildrenSetThem)
{
    // The cell, the group and both options start away from the values expected after the read;
    // otherwise a missing reset would go unnoticed.
    Crystal crystal(5, 6, 7, 1.2f, 1.3f, 1.4f, "P 21/c", "old");
    crystal.SetUseDynPopCorr(0);
    crystal.GetOptionList().Get("Display Enantiomer")->SetChoice(1);
    // With no Par children, the cell seen afterwards comes from the attribute alone: 1, 2, 3 and
    // three right angles, not the 10, 11, 12 of a new crystal.
    ASSERT_TRUE(ReadElement(crystal, "<Crystal Name=\"reset\" SpaceGroup=\"P m m m\"></Crystal>"));
    EXPECT_EQ(crystal.GetName(), "reset");
    EXPECT_EQ(crystal.GetSpaceGroup().GetSymbol(), "P m m m");
    const float cell[6] = {1, 2, 3, RightAngle, RightAngle, RightAngle};
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(crystal.LatticePar(i), cell[i], 1e-6) << i;
    EXPECT_EQ(ChoiceOf(crystal, "Use Dynamical Occupancy Correction"), 1);
    EXPECT_EQ(ChoiceOf(crystal, "Display Enantiomer"), 0);

    // A Par "a" after the attribute sets a; other Par names, and a Par without
    // a body, are dropped.
    ASSERT_TRUE(ReadElement(crystal, "<Crystal SpaceGroup=\"P 1\">"
                                     "<Par Refined=\"0\" Limited=\"1\" Min=\"1\" Max=\"100\" Name=\"a\">4.5</Par>"
                                     "<Par Name=\"x\" Name=\"b\">6.5</Par><Par Name=\"c\"/>"
                                     "<Par Name=\"nope\">9</Par></Crystal>"));
    // This read had no Name attribute, so the name of the previous one stays.
    EXPECT_EQ(crystal.GetName(), "reset");
    EXPECT_FLOAT_EQ(crystal.LatticePar(0), 4.5f);
    // The second Name, b, is matched although x comes first. A Par inside a scattering power
    // follows another rule, see AtomicPowerChildren.
    EXPECT_FLOAT_EQ(crystal.LatticePar(1), 6.5f);
    // The 3 comes from the reset by the SpaceGroup attribute; the Par without a body did not touch
    // it.
    EXPECT_FLOAT_EQ(crystal.LatticePar(2), 3);

    // Without the attribute the group and the cell stay; an Option of the
    // enantiomer, never written, is read.
    ASSERT_TRUE(ReadElement(crystal, "<Crystal Name=\"kept\"><Option Name=\"Display Enantiomer\" Choice=\"1\"/>"
                                     "</Crystal>"));
    EXPECT_EQ(crystal.GetSpaceGroup().GetSymbol(), "P 1");
    EXPECT_FLOAT_EQ(crystal.LatticePar(0), 4.5f);
    EXPECT_EQ(ChoiceOf(crystal, "Display Enantiomer"), 1);

    // An unknown option name ends the read with the registry's exception, whereas an unknown Par
    // name is passed over.
    EXPECT_EQ(ReadError(crystal, "<Crystal><Option Name=\"Nope\" Choice=\"0\"/></Crystal>"),
              "ObjRegistry<T>::Find(Nope): Not found !!");
    // The message already carries the new name, so Name has taken effect by the time the group is
    // rejected.
    EXPECT_EQ(ReadError(crystal, "<Crystal Name=\"bad\" SpaceGroup=\"P 99\"></Crystal>"),
              "Crystal::ReadXML(): space group \"P 99\" not understood for crystal \"bad\"");
}

TEST_F(CrystalElement, AntiBumpDistancesAreWrittenPerIndexAndReadForBothPowers)
{
    MixedCrystal mixed;
    const std::string text = WrittenElement(*mixed.crystal);
    // 0.32 here and 0.3 below lie on the two sides of the limit under which a distance is left out
    // of the text.
    EXPECT_NE(text.find("<AntiBumpDistance ScattPow1=\"C1\" ScattPow2=\"N1\">0.32</AntiBumpDistance>\n"),
              std::string::npos);
    EXPECT_EQ(text.find("ScattPow1=\"C1\" ScattPow2=\"C1\""), std::string::npos);  // 0.3 is too short
    // O1 and O2 share the index of oxygen: the pair is written once, under O1.
    EXPECT_NE(text.find("<AntiBumpDistance ScattPow1=\"O1\" ScattPow2=\"O1\">2.4</AntiBumpDistance>\n"),
              std::string::npos);
    EXPECT_EQ(text.find("ScattPow1=\"O2\""), std::string::npos);
    EXPECT_EQ(text.find("ScattPow2=\"O2\""), std::string::npos);

    // A new crystal has no distances of its own, so what the tables hold below comes from the
    // text. They are indexed by element, with C at 6, N at 7 and O at 8, and hold squares: 2.4 is
    // found as 5.76.
    Crystal crystal;
    ASSERT_TRUE(ReadElement(crystal, text));
    EXPECT_NEAR(crystal.GetAntiBumpDistanceSqForTest()(8, 8), 2.4 * 2.4, 1e-5);  // O2-O2 pairs too
    EXPECT_NEAR(crystal.GetAntiBumpDistanceSqForTest()(6, 7), 0.32 * 0.32, 1e-6);
    EXPECT_EQ(crystal.GetAntiBumpDistanceSqForTest()(6, 6), 0);

    // One spelling of the merge attribute, with its leading space so that it can be put straight
    // into the tag, then the flag and the number of warnings expected from it. The empty text
    // leaves the attribute out.
    struct Case {
        std::string allowMerge;
        bool merge;
        std::size_t warnings;
    };
    // Without the attribute two powers of the same element may merge. The value "no" is not
    // understood: it costs one warning and leaves the flag at that default.
    for (const Case& c : {Case{"", true, 0}, Case{" AllowMerge=\"0\"", false, 0}, Case{" AllowMerge=\"1\"", true, 0},
                          Case{" AllowMerge=\"no\"", true, 1}}) {
        SCOPED_TRACE(c.allowMerge);
        // A new collector for each case keeps the warnings of one read out of the next count.
        XmlWarningCollector warnings;
        // The bare AntiBumpDistance at the end names no powers and has no body; it is skipped
        // silently, as the cases expecting zero warnings show.
        ASSERT_TRUE(ReadElement(crystal, "<Crystal>" + TwoOxygens + "<AntiBumpDistance ScattPow1=\"O1\" ScattPow2=\"O2\""
                                             + c.allowMerge + ">2.4</AntiBumpDistance><AntiBumpDistance/></Crystal>"));
        EXPECT_EQ(crystal.GetAntiBumpMergeForTest()(8, 8), c.merge);
        EXPECT_EQ(warnings.Take().size(), c.warnings);
    }
    // An unknown power name in a distance is an error and not a warning, unlike a bad AllowMerge.
    EXPECT_EQ(ReadError(crystal, "<Crystal>" + TwoOxygens
                                     + "<AntiBumpDistance ScattPow1=\"O1\" ScattPow2=\"S\">2</AntiBumpDistance>"
                                       "</Crystal>"),
              "ObjRegistry<T>::Find(S): Not found !!");
}

TEST_F(CrystalElement, AnIndexWithoutPowerIsSkippedWithOneWarning)
{
    NewTopLevelObjects made;
    auto* crystal = new Crystal;
    crystal->SetName("gone");
    auto* fe = new ScatteringPowerAtom("Fe1", "Fe", 1);
    auto* o = new ScatteringPowerAtom("O1", "O", 1);
    crystal->AddScatteringPower(fe);
    crystal->AddScatteringPower(o);
    crystal->SetAntiBumpDistance(*fe, *o, 1.9f);
    crystal->SetAntiBumpDistance(*o, *o, 2.5f);
    // The distances are kept by element index and not by power, so the 1.9 between 26 and 8
    // outlives the iron power. That leaves an entry with no name to write it under.
    ASSERT_TRUE(crystal->RemoveScatteringPower(fe));

    const SaveResult result = SaveAllObjectsToXML("gone.xml");
    ASSERT_TRUE(result.ok) << result.message;
    // The pair is reported once, smaller index first, although it was set as iron then oxygen.
    ASSERT_EQ(result.warnings.size(), 1u);
    EXPECT_EQ(result.warnings[0], "Crystal \"gone\": the anti-bump distance 1.9 between the dynamical-correction "
                                  "indices 8 and 26 is not saved: no scattering power of the crystal has index 26");
    const std::string text = ReadFileText("gone.xml");
    EXPECT_NE(text.find("<AntiBumpDistance ScattPow1=\"O1\" ScattPow2=\"O1\">2.5</AntiBumpDistance>"),
              std::string::npos);
    EXPECT_EQ(text.find("1.9"), std::string::npos);
}

TEST_F(CrystalElement, ReadingReplacesEverythingTheCrystalHeld)
{
    // Mixed supplies the text and the expected cost; the lead sulphate crystal is the one
    // overwritten.
    MixedCrystal mixed;
    const std::string text = WrittenElement(*mixed.crystal);
    AtomicStructure pbso4(PbSO4);
    Crystal& crystal = *pbso4.crystal;
    // This reference points into the old contents and must not be used after the read below.
    const ScatteringPower& lead = *crystal.GetScatteringPowerRegistry().Get("Pb");
    crystal.SetAntiBumpDistance(lead, *crystal.GetScatteringPowerRegistry().Get("O1"), 3.5f);
    EXPECT_GT(crystal.BumpMergeCost(), 0);  // every cache of the old contents is filled

    ASSERT_TRUE(ReadElement(crystal, text));
    // The six scatterers are FeA, OA, OB, D, Mol and Oct; with the five powers they make the 11
    // sub-objects.
    EXPECT_EQ(crystal.GetScattererCount(), 6);
    EXPECT_EQ(crystal.GetScatteringPowerRegistry().GetCount(), 5);
    EXPECT_EQ(crystal.GetSubObjects().GetCount(), 11);
    const ScatteringComponentList& list = crystal.GetComponentList();
    // Three atoms, four rows of Mol with a power and seven rows of Oct make 14, so the two dummies
    // add one entry between them.
    ASSERT_EQ(list.GetComponentCount(), 15);
    // A component still pointing at a power of the old crystal would not be found in the registry.
    // Entries without a power belong to dummies.
    for (int i = 0; i < list.GetComponentCount(); ++i) {
        if (list(i).power == nullptr) continue;
        EXPECT_GE(crystal.GetScatteringPowerRegistry().IndexOf(list(i).power), 0) << i;
        EXPECT_NE(list(i).power->GetSymbol(), "Pb");
    }
    // Index 82 is lead, so the 3.5 set before the read must be gone from the table.
    EXPECT_EQ(crystal.GetAntiBumpDistanceSqForTest()(82, 8), 0);
    // An outdated cache would show here as a cost that differs from that of the source crystal.
    const float cost = mixed.crystal->BumpMergeCost();
    EXPECT_NEAR(crystal.BumpMergeCost(), cost, 1e-5 * cost);
}

TEST_F(CrystalElement, AtomicPowerChildren)
{
    Crystal crystal;
    // Neither child changes the power: the first Name of the Par is x, and the colour has no text.
    // Biso 1 and the colour starting 1, 0 are what the power has without them.
    ASSERT_TRUE(ReadElement(crystal, "<Crystal><ScatteringPowerAtom Name=\"O\" Symbol=\"O\">"
                                     "<Par Name=\"x\" Name=\"Biso\">3</Par><RGBColour/>"
                                     "</ScatteringPowerAtom></Crystal>"));
    ASSERT_EQ(crystal.GetScatteringPowerRegistry().GetCount(), 1);
    const auto& o = dynamic_cast<const ScatteringPowerAtom&>(*crystal.GetScatteringPowerRegistry().Get(0));
    EXPECT_EQ(o.GetSymbol(), "O");
    EXPECT_EQ(o.GetBiso(), 1.0f);  // only the first Name of a Par counts
    EXPECT_EQ(o.GetRGBColour()[0], 1.0f);
    EXPECT_EQ(o.GetRGBColour()[1], 0.0f);

    // The counts are taken while the O power still exists. The next read removes it, and the
    // rejected powers must not stay registered, so each count ends exactly one lower.
    const long powers = ScatteringPowerRegistry().GetCount();
    const long atomPowers = ScatteringPowerAtomRegistry().GetCount();
    const long objects = RefinableObjRegistry.GetCount();
    EXPECT_EQ(ReadError(crystal, "<Crystal><ScatteringPowerAtom Name=\"bad\" Symbol=\"Xx\"/></Crystal>"),
              "ScatteringPowerAtom::Init(): unknown element symbol \"Xx\"");
    // A missing Symbol reaches the same check as a wrong one, as an empty symbol.
    EXPECT_EQ(ReadError(crystal, "<Crystal><ScatteringPowerAtom Name=\"bad\"/></Crystal>"),
              "ScatteringPowerAtom::Init(): unknown element symbol \"\"");
    EXPECT_EQ(crystal.GetScatteringPowerRegistry().GetCount(), 0);
    EXPECT_EQ(ScatteringPowerRegistry().GetCount(), powers - 1);  // the O power went with the first read
    EXPECT_EQ(ScatteringPowerAtomRegistry().GetCount(), atomPowers - 1);
    EXPECT_EQ(RefinableObjRegistry.GetCount(), objects - 1);
}

TEST_F(CrystalElement, AtomChildren)
{
    Crystal crystal;
    XmlWarningCollector warnings;
    // The crystal keeps both powers named O1, in order, and an atom refers to its power by name
    // alone. The empty ScattPow of "d" asks for a dummy, so it gives no warning.
    ASSERT_TRUE(ReadElement(crystal, "<Crystal>" + TwoOxygens + "<ScatteringPowerAtom Name=\"O1\" Symbol=\"S\"/>"
                                         "<Atom Name=\"a\" ScattPow=\"O1\"></Atom>"
                                         "<Atom Name=\"d\" ScattPow=\"\"><Par Name=\"y\">0.25</Par>"
                                         "<Par Name=\"Occup\">0.5</Par></Atom></Crystal>"));
    EXPECT_TRUE(warnings.Take().empty());
    ASSERT_EQ(crystal.GetScattererCount(), 2);
    const auto& a = dynamic_cast<const Atom&>(crystal.GetScatterer(0));
    EXPECT_EQ(a.GetScatteringPower()->GetSymbol(), "S");  // the last power of that name
    EXPECT_EQ(a.GetX(), 0);
    EXPECT_EQ(a.GetZ(), 0);
    EXPECT_EQ(a.GetOccupancy(), 1);
    EXPECT_EQ(a.GetParameterCount(), 4);
    const auto& d = dynamic_cast<const Atom&>(crystal.GetScatterer(1));
    EXPECT_TRUE(d.IsDummy());
    EXPECT_EQ(d.GetY(), 0.25f);
    // A dummy has occupancy 0, whatever its Occup child says; the 0.5 is not kept, while y is.
    EXPECT_EQ(d.GetOccupancy(), 0);

    // The atom of the first O1 would come back with the second one.
    auto* first = dynamic_cast<ScatteringPowerAtom*>(crystal.GetScatteringPowerRegistry().Get(0));
    crystal.AddScatterer(new Atom(0.1f, 0.2f, 0.3f, "b", first));
    // Only the warnings matter here, not the text. Atom "a" uses the later O1, which its name
    // finds again, so "b" alone is reported.
    WrittenElement(crystal);
    const std::vector<std::string> written = warnings.Take();
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0], "Crystal \"\": atom \"b\" uses scattering power \"O1\", but that name reads back as "
                          "another power; rename the power so that its name is unique and not empty");
}

TEST_F(CrystalElement, AtomWithoutScatteringPowerAttributeWarnsOnce)
{
    Crystal crystal;
    XmlWarningCollector warnings;
    // Unlike an empty ScattPow, a missing one gives a warning, though the atom becomes a dummy
    // either way and its coordinates are still read.
    ASSERT_TRUE(ReadElement(crystal, "<Crystal><Atom Name=\"n\"><Par Name=\"x\">0.5</Par></Atom></Crystal>"));
    const std::vector<std::string> read = warnings.Take();
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0], "Atom \"n\" names no scattering power (no ScattPow); read as a dummy atom");
    EXPECT_EQ(crystal.GetScatterer(0).GetX(), 0.5f);
}

TEST_F(CrystalElement, AnAtomOfAPowerThatIsNotAtomicIsReadAsADummy)
{
    Crystal crystal;
    auto* power = new TestPower;
    power->SetName("P");
    crystal.AddScatteringPower(power);
    XmlWarningCollector warnings;
    // The atom is read on its own, so it needs its owner crystal first to look up "P". Declared
    // after the crystal, it is destroyed before it.
    auto atom = std::make_unique<Atom>();
    atom->SetOwnerCrystal(crystal);
    ASSERT_TRUE(ReadElement(*atom, "<Atom Name=\"a\" ScattPow=\"P\"><Par Name=\"z\">0.75</Par>"
                                   "<Par Name=\"Occup\">0.5</Par></Atom>"));
    EXPECT_TRUE(atom->IsDummy());
    EXPECT_EQ(atom->GetZ(), 0.75f);
    EXPECT_EQ(warnings.Take(),
              std::vector<std::string>{"Atom \"a\": scattering power \"P\" is not an atomic one; read as a dummy atom"});

    // With no owner crystal there is no registry in which to find the power, and the read throws.
    Atom alone;
    EXPECT_THROW(ReadElement(alone, "<Atom Name=\"b\" ScattPow=\"P\"/>"), TesseraException);
}

TEST_F(CrystalElement, AnUnknownPowerNameStopsTheReadAndLeavesNoHalfReadAtom)
{
    Crystal crystal;
    // The registries are shared by the whole program, so the test compares differences and not
    // absolute counts.
    const long scatterers = ScattererRegistry().GetCount();
    const long powers = ScatteringPowerRegistry().GetCount();
    EXPECT_EQ(ReadError(crystal, "<Crystal><ScatteringPowerAtom Name=\"O1\" Symbol=\"O\"/>"
                                 "<Atom Name=\"a\" ScattPow=\"O1\"/><Atom Name=\"b\" ScattPow=\"Zz\"/></Crystal>"),
              "ObjRegistry<T>::Find(Zz): Not found !!");
    // O1 and atom "a" were complete before the error and stay. Atom "b" must be gone from the
    // scatterer registry too, which is why that grows by one and not two.
    EXPECT_EQ(crystal.GetScattererCount(), 1);
    EXPECT_EQ(ScattererRegistry().GetCount(), scatterers + 1);
    EXPECT_EQ(ScatteringPowerRegistry().GetCount(), powers + 1);
}

TEST_F(CrystalElement, TwoPowersWithThePlaceholderNameMakeTheSaveWarn)
{
    NewTopLevelObjects made;
    auto* crystal = new Crystal;
    crystal->SetName("placeholders");
    ScatteringPowerAtom* oxygen = nullptr;
    // Both powers get the same name, and the later one, iron, is what the name reads back as. Atom
    // "O" is therefore reported and atom "Fe" is not.
    for (const char* symbol : {"O", "Fe"}) {
        auto* power = new ScatteringPowerAtom("Change me", symbol, 1);
        crystal->AddScatteringPower(power);
        crystal->AddScatterer(new Atom(0.1f, 0.2f, 0.3f, symbol, power));
        if (oxygen == nullptr) oxygen = power;
    }
    // No power of index 8 has a name that leads back to it, so this distance cannot be written and
    // causes the second warning.
    crystal->SetAntiBumpDistance(*oxygen, *oxygen, 2.5f);
    SaveResult result = SaveAllObjectsToXML("placeholders.xml");
    ASSERT_TRUE(result.ok) << result.message;
    ASSERT_EQ(result.warnings.size(), 2u);
    EXPECT_NE(result.warnings[0].find("atom \"O\" uses scattering power \"Change me\""), std::string::npos);
    EXPECT_NE(result.warnings[1].find("the anti-bump distances of scattering power \"Change me\""),
              std::string::npos);

    // A second oxygen power whose name reads back as itself carries the distance.
    crystal->AddScatteringPower(new ScatteringPowerAtom("O2", "O", 1));
    result = SaveAllObjectsToXML("placeholders.xml");
    ASSERT_TRUE(result.ok) << result.message;
    // The warning about atom "O" remains, because its power still shares its name with the iron
    // one.
    EXPECT_EQ(result.warnings.size(), 1u);
    EXPECT_NE(ReadFileText("placeholders.xml").find("ScattPow1=\"O2\" ScattPow2=\"O2\">2.5<"), std::string::npos);
}

TEST_F(CrystalElement, InputEndingInsideTheElementKeepsWhatWasRead)
{
    MixedCrystal mixed;
    const std::string text = WrittenElement(*mixed.crystal);
    // Set up after mixed, so the one crystal it lists is the loaded one.
    NewTopLevelObjects made;
    // The cut falls just before the second atom, leaving the five powers and FeA complete but no
    // end tag for the crystal or the root. InRoot would have added the latter.
    std::istringstream in("<Tessera>" + text.substr(0, text.find("<Atom Name=\"OA\"")));
    const LoadResult result = LoadObjectsFromStream(in);
    // The load reports failure and yet keeps the partly read crystal, with its complete children.
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.message, "element Crystal \"Mixed\": the input ends before its end tag");
    ASSERT_EQ(made.crystals.Count(), 1);
    const Crystal& loaded = *made.crystals.Created()[0];
    EXPECT_EQ(loaded.GetScatteringPowerRegistry().GetCount(), 5);
    EXPECT_EQ(loaded.GetScattererCount(), 1);
}
