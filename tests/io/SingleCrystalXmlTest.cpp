/*
 * Checks how single-crystal reflection data is written as XML and read back: the exact text, round
 * trips through a load, the order of rows after reading, and lists or crystals that cannot be
 * used. The helpers build a small crystal and a known list of reflections, wrap rows in an
 * element, and copy a data set's lists into a plain value that can be compared before and after a
 * read. Objects loaded from text are reached through recorders that count what was created after
 * them, so a recorder has to be made before the objects a test wants to see.
 */
#include "diffraction/DiffractionDataSingleCrystal.h"
#include "io/EmergencySave.h"
#include "io/XmlText.h"
#include "model/Crystal.h"
#include "refinable/TesseraException.h"

#include "../diffraction/AtomicStructure.h"
#include "ElementFixtures.h"
#include "support/ConsoleCapture.h"
#include "support/MessageRecorder.h"
#include "support/NewTopLevelObjects.h"
#include "support/ScopedSaveFunction.h"
#include "support/ScopedWorkDir.h"
#include "support/VectorFromList.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

using namespace Tessera;

namespace {

// One degree in radians, as the cell angles are given in radians: 90 * Deg is about 1.5708.
constexpr float Deg = 0.017453292f;

// Takes the place of the real save function, so an exception that a test provokes writes no file.
// It returns true without doing anything.
bool NoEmergencySave() { return true; }

std::unique_ptr<Crystal> CrystalC()
{
    return std::make_unique<Crystal>(10.f, 11.f, 12.f, 90 * Deg, 90 * Deg, 90 * Deg, "P1", "C");
}

CrystVector<long> Indices(std::initializer_list<long> values)
{
    CrystVector<long> v(static_cast<int>(values.size()));
    int i = 0;
    for (long value : values) v(i++) = value;
    return v;
}

// Three reflections with their observations, in this order (not sorted).
void SetThreeReflections(DiffractionDataSingleCrystal& data)
{
    // The indices go in as three parallel columns, so the reflections read downwards: 1 0 0, 0 1 0
    // and 2 0 -1.
    data.SetHklIobsSigma(Indices({1, 0, 2}), Indices({0, 1, 0}), Indices({0, 0, -1}),
                         VectorFromList({100, 50.5f, 12.25f}), VectorFromList({10, 7.1f, 3.5f}));
    // The weights are a separate column, matched to the reflections by position. They are close to
    // 1/sigma^2, for example 1/3.5^2 = 0.0816 against 0.08.
    data.SetWeight(VectorFromList({0.01f, 0.02f, 0.08f}));
}

// The reflection list and observations, to compare bit for bit.
struct Reflections {
    std::vector<long> h, k, l;
    std::vector<float> iobs, sigma, weight;
    // Compares the six vectors member by member, lengths included, and floats with ==. There is no
    // tolerance, so values that went through text only match if the text gives back the same
    // float.
    bool operator==(const Reflections&) const = default;
};

// Returns copies rather than references, so a result taken before a read still holds the old
// values afterwards.
Reflections ReflectionsOf(const DiffractionDataSingleCrystal& data)
{
    Reflections r;
    for (long i = 0; i < data.GetReflectionCount(); ++i) {
        r.h.push_back(data.GetIntH()(i));
        r.k.push_back(data.GetIntK()(i));
        r.l.push_back(data.GetIntL()(i));
        r.iobs.push_back(data.GetIobs()(i));
        r.sigma.push_back(data.GetSigma()(i));
        r.weight.push_back(data.GetWeight()(i));
    }
    return r;
}

// The default attributes begin with a space because they are joined directly to the element name.
// The rows are inserted unchanged, which lets a test choose every blank and line break.
std::string ElementWithRows(const std::string& rows, const std::string& attributes = " Name=\"SX\"")
{
    return "<DiffractionDataSingleCrystal" + attributes + ">\n  <HKLIobsSigmaWeightList>" + rows +
           "</HKLIobsSigmaWeightList>\n</DiffractionDataSingleCrystal>";
}

} // namespace

TEST(SingleCrystalXml, ElementIsExact)
{
    ConsoleCapture console;
    // Declared before the data set that refers to it, so it is destroyed after it.
    auto crystal = CrystalC();
    DiffractionDataSingleCrystal data(*crystal);
    data.SetName("SX");
    SetThreeReflections(data);
    EXPECT_EQ(ElementText(data), GoldenText("single-crystal-SX.xml"));
}

TEST(SingleCrystalXml, PbSO4ReflectionsRoundTrip)
{
    ConsoleCapture console;
    AtomicStructure pbso4(PbSO4);
    // Made before the saved data set, so Created()[0] is the saved one and Created()[1] the one
    // loaded from its text.
    NewMembers<DiffractionDataSingleCrystal> made(SingleCrystalDataRegistry());
    auto* saved = new DiffractionDataSingleCrystal(*pbso4.crystal);
    saved->SetName("PbSO4 data");
    saved->SetWavelength(1.5406f);
    saved->SetMaxSinThetaOvLambda(0.35f);
    saved->ImportHklIobsSigma(ORRERY_TEST_DATA_DIR "/single_crystal/PbSO4_hkl_iobs_sigma.txt", 598, 3);

    const LoadResult result = LoadElements(ElementText(*saved, 1));
    ASSERT_TRUE(result.ok) << result.message;
    ASSERT_EQ(made.Count(), 2);
    DiffractionDataSingleCrystal& loaded = *made.Created()[1];
    EXPECT_EQ(loaded.GetName(), "PbSO4 data");
    // Compares addresses: the name in the file has to lead back to the same crystal object, not to
    // an equal copy.
    EXPECT_EQ(&loaded.GetAttachedCrystal(), pbso4.crystal.get());
    // 0.35 and 1.5406 are short decimals, so the text gives back the same floats and an exact
    // comparison is possible.
    EXPECT_EQ(loaded.GetMaxSinThetaOvLambda(), 0.35f);
    EXPECT_EQ(loaded.GetRadiation().GetWavelength()(0), 1.5406f);
    ASSERT_EQ(loaded.GetReflectionCount(), 598);

    // Equivalent reflections share sin(theta)/lambda and may change places.
    std::map<std::tuple<long, long, long>, long> savedIndex;
    // Maps each h k l to its position in the saved list, so that loaded rows are matched by
    // indices and not by position.
    for (long i = 0; i < 598; ++i) {
        savedIndex[{saved->GetIntH()(i), saved->GetIntK()(i), saved->GetIntL()(i)}] = i;
    }
    // The observations come back as written, to six significant digits.
    for (long i = 0; i < 598; ++i) {
        const auto found = savedIndex.find({loaded.GetIntH()(i), loaded.GetIntK()(i), loaded.GetIntL()(i)});
        ASSERT_NE(found, savedIndex.end()) << i;
        const long j = found->second;
        // The saved value passes through AsWritten first, so digits lost in writing do not count
        // as a difference.
        EXPECT_EQ(loaded.GetIobs()(i), AsWritten(saved->GetIobs()(j))) << i;
        EXPECT_EQ(loaded.GetSigma()(i), AsWritten(saved->GetSigma()(j))) << i;
        EXPECT_EQ(loaded.GetWeight()(i), AsWritten(saved->GetWeight()(j))) << i;
        // The first reflection has no predecessor. Equal neighbours are allowed, as equivalent
        // reflections have the same value.
        if (i > 0) {
            EXPECT_LE(loaded.GetSinThetaLambda()(i - 1), loaded.GetSinThetaLambda()(i)) << i;
        }
    }
    // The rounded observations shift the cost function slightly, so the tolerance is relative: for
    // a value of 0.1 it is 1e-6.
    const float rw = saved->GetCostFunctionValue(1);
    EXPECT_NEAR(loaded.GetCostFunctionValue(1), rw, 1e-5f * rw);
}

TEST(SingleCrystalXml, ReadRowsAreSortedWithTheirValuesWhateverTheSpacing)
{
    ConsoleCapture console;
    auto crystal = CrystalC();
    // 0 0 0 is dropped; the rest sort as 1 0 0, 2 0 0, 0 0 3.
    const std::vector<std::string> rows = {
        "\n    2 0 0 4 0.4 4 \n    1 0 0 1 0.1 1 \n    0 0 0 5 5 5 \n    0 0 3 9 0.9 9 \n  ",
        "\n\n\n2\t0 0\t4 0.4 4\n\n\t1 0 0 1 0.1 1\r\n0 0 0 5 5 5 0\n0\n3\n9 0.9 9\t\t\n\n",
    };
    // Both texts hold the same 24 numbers. In the second, line breaks do not match rows: the last
    // 0 on the line of 0 0 0 starts the row 0 0 3, so values must be grouped by six and not by
    // line.
    for (const std::string& text : rows) {
        SCOPED_TRACE(text);
        DiffractionDataSingleCrystal data(*crystal);
        MessageRecorder messages;
        ASSERT_TRUE(ReadElement(data, ElementWithRows(text)));
        // The message counts the four rows that were read, including 0 0 0, although three
        // reflections remain.
        EXPECT_EQ(MessageRecorder::Messages(), std::vector<std::string>{"Changed HKL list, with 4 reflections"});
        // With a = 10 and c = 12, 1/d is 0.1 for 1 0 0, 0.2 for 2 0 0 and 3/12 = 0.25 for 0 0 3,
        // which gives this order.
        const Reflections expected{{1, 2, 0}, {0, 0, 0}, {0, 0, 3},
                                   {1, 4, 9}, {0.1f, 0.4f, 0.9f}, {1, 4, 9}};
        EXPECT_EQ(ReflectionsOf(data), expected);
    }
}

TEST(SingleCrystalXml, AListThatCannotBeUsedLeavesTheReflections)
{
    ConsoleCapture console;
    ScopedSaveFunction noEmergencySave(&NoEmergencySave);
    auto crystal = CrystalC();
    // The flag is what ReadElement should return. An empty list is not a stream error, yet it
    // replaces nothing either.
    const std::vector<std::pair<std::string, bool>> cases = {
        {ElementWithRows("\n  "), true},
        {ElementWithRows(" 1 0 0 abc 1 1 "), false},
        {ElementWithRows(" 1 0 0 1 1 "), false},  // a row of five values
        {"<DiffractionDataSingleCrystal><HKLIobsSigmaWeightList> 1 0 0 1 1 1 </Other>", false},
        {"<DiffractionDataSingleCrystal><HKLIobsSigmaWeightList> 1 0 0 1 1 1 ", false},
    };
    for (const auto& [text, streamGood] : cases) {
        SCOPED_TRACE(text);
        DiffractionDataSingleCrystal data(*crystal);
        // Starts each case from a filled data set, since an empty one could not show that the old
        // reflections survive.
        SetThreeReflections(data);
        const Reflections before = ReflectionsOf(data);
        EXPECT_EQ(ReadElement(data, text), streamGood);
        EXPECT_EQ(ReflectionsOf(data), before);
    }

    DiffractionDataSingleCrystal withoutCrystal;
    try {
        ReadElement(withoutCrystal, ElementWithRows(" 1 0 0 1 1 1 "));
        // Unlike FAIL, this does not leave the test, so the reflection count below is still
        // checked.
        ADD_FAILURE() << "no error";
    } catch (const TesseraException& error) {
        EXPECT_NE(std::string(error.what()).find("no crystal"), std::string::npos) << error.what();
    }
    EXPECT_EQ(withoutCrystal.GetReflectionCount(), 0);
}

TEST(SingleCrystalXml, ADataSetWithoutReflectionsOrCrystalRoundTrips)
{
    ConsoleCapture console;
    auto crystal = CrystalC();
    NewMembers<DiffractionDataSingleCrystal> made(SingleCrystalDataRegistry());
    (new DiffractionDataSingleCrystal(*crystal))->SetName("empty");
    (new DiffractionDataSingleCrystal)->SetName("alone");
    std::string text;
    // The objects are written in the order of creation, so the loaded ones follow at positions 2
    // and 3 in the same order.
    for (const DiffractionDataSingleCrystal* data : made.Created()) text += ElementText(*data, 1);
    EXPECT_EQ(text.find("Crystal=\"\""), std::string::npos) << text;
    const LoadResult result = LoadElements(text);
    ASSERT_TRUE(result.ok) << result.message;
    ASSERT_EQ(made.Count(), 4);
    EXPECT_EQ(made.Created()[2]->GetName(), "empty");
    EXPECT_EQ(&made.Created()[2]->GetAttachedCrystal(), crystal.get());
    EXPECT_FALSE(made.Created()[3]->HasAttachedCrystal());
    for (const DiffractionDataSingleCrystal* data : made.Created()) EXPECT_EQ(data->GetReflectionCount(), 0);
}

TEST(SingleCrystalXml, AnUnknownCrystalFailsTheLoadAndTheEmergencySaveKeepsTheDataSet)
{
    // Made first, so that the emergency save lands in this directory and FileNames() lists nothing
    // else.
    ScopedWorkDir dir;
    ConsoleCapture console;
    NewTopLevelObjects made;
    const LoadResult result = LoadElements(
        "  <DiffractionDataSingleCrystal Name=\"SX\" Crystal=\"Missing\">\n"
        "    <HKLIobsSigmaWeightList> 1 0 0 1 1 1 </HKLIobsSigmaWeightList>\n"
        "  </DiffractionDataSingleCrystal>\n");
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.message.find("ObjRegistry<T>::Find(Missing): Not found !!"), std::string::npos)
        << result.message;
    const std::vector<std::string> files = dir.FileNames();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(console.Text().find("Sorry"), std::string::npos) << console.Text();

    // Taken before the second load. The new recorder counts just what that load creates, so equal
    // counts mean that the file held every object the failed load had left.
    const std::vector<long> counts = made.Counts();
    NewTopLevelObjects reloaded;
    const LoadResult again = LoadAllObjectsFromXML(files[0]);
    EXPECT_TRUE(again.ok) << again.message;
    EXPECT_EQ(reloaded.Counts(), counts);
    ASSERT_EQ(reloaded.singleCrystalData.Count(), 1);
    const DiffractionDataSingleCrystal& data = *reloaded.singleCrystalData.Created()[0];
    EXPECT_EQ(data.GetName(), "SX");
    // The name survives the emergency save, but the reference to the crystal that was not found
    // does not.
    EXPECT_FALSE(data.HasAttachedCrystal());
}
