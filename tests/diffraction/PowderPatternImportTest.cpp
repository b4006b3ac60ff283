/*
 * Feeds text files in seven powder data formats to the import methods of PowderPattern and checks
 * the grid, intensities, sigmas and weights that result. Each importer is wrapped in a function of
 * one shape, so tables of cases can run them alike; the inputs are either fixtures on disk or
 * short texts written just before the import. PatternData takes a snapshot that is compared bit
 * for bit after imports that must fail, because a rejected file may not alter the pattern, its
 * grid clock or the message log. A last test follows a new grid into the calculated pattern.
 */
#include "diffraction/PowderPattern.h"

#include "LibraryCapture.h"
#include "diffraction/PowderPatternBackground.h"
#include "support/VectorFromList.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <locale>
#include <string>
#include <vector>

using namespace Tessera;

namespace {

// The pattern keeps its angles in radians while the files and the expected values are in degrees.
constexpr double DegPerRad = 57.29577951308232;

using Import = std::function<void(PowderPattern&, const std::string&)>;

const Import Fullprof = [](PowderPattern& p, const std::string& f) {
    p.ImportPowderPatternFullprof(f);
};
const Import PsiDmc = [](PowderPattern& p, const std::string& f) {
    p.ImportPowderPatternPSI_DMC(f);
};
const Import Ill = [](PowderPattern& p, const std::string& f) {
    p.ImportPowderPatternILL_D1AD2B(f);
};
const Import Xdd = [](PowderPattern& p, const std::string& f) { p.ImportPowderPatternXdd(f); };
const Import Cpi = [](PowderPattern& p, const std::string& f) {
    p.ImportPowderPatternSietronicsCPI(f);
};
// With 0 as the last argument, reading starts at the first line, which suits the bare columns
// written by the tests below.
const Import ThreeColumns = [](PowderPattern& p, const std::string& f) {
    p.ImportPowderPattern2ThetaObsSigma(f, 0);
};
const Import TwoColumns = [](PowderPattern& p, const std::string& f) {
    p.ImportPowderPattern2ThetaObs(f, 0);
};

std::string Fixture(const char* name)
{
    return std::string(ORRERY_TEST_DATA_DIR "/powder/") + name;
}

void WriteFile(const std::string& name, const std::string& text)
{
    // The temporary stream is closed at the end of the statement, so the text is on disk before an
    // import opens the file. An existing file is replaced, which lets the tests reuse one name.
    std::ofstream(name) << text;
}

// count copies of value, one per line.
std::string Values(long count, const char* value)
{
    std::string text;
    for (long i = 0; i < count; ++i) text += std::string(value) + "\n";
    return text;
}

// Imports text written to a file and returns the pattern's point count.
long CountAfterImport(const Import& import, const std::string& text)
{
    WriteFile("counted.dat", text);
    MessageRecorder messages;
    // Each call starts from a new pattern, so a count left by an earlier import cannot pass for
    // this one.
    PowderPattern pattern;
    import(pattern, "counted.dat");
    return pattern.GetPointCount();
}

// Everything an import replaces, compared bit for bit.
struct PatternData {
    explicit PatternData(const PowderPattern& p)
        : min(p.Get2ThetaMin()), step(p.Get2ThetaStep()), count(p.GetPointCount()), obs(p.GetObs()),
          sigma(p.GetSigma()), weight(p.GetWeight())
    {
    }
    float min, step;
    long count;
    CrystVector<float> obs, sigma, weight;
};

bool SameBits(const CrystVector<float>& a, const CrystVector<float>& b)
{
    // The counts are compared first, so memcmp never reads past the shorter vector. Comparing
    // bytes is stricter than ==, as it tells 0 from -0 and accepts an identical NaN.
    return a.GetElementCount() == b.GetElementCount() &&
           std::memcmp(a.GetDataPointer(), b.GetDataPointer(),
                       sizeof(float) * a.GetElementCount()) == 0;
}

// Builds a second snapshot in the same way as the first, so both sides come through the same
// getters.
void ExpectUnchanged(const PatternData& before, const PowderPattern& p)
{
    const PatternData now(p);
    EXPECT_EQ(std::memcmp(&now.min, &before.min, sizeof(float)), 0);
    EXPECT_EQ(std::memcmp(&now.step, &before.step, sizeof(float)), 0);
    EXPECT_EQ(now.count, before.count);
    EXPECT_TRUE(SameBits(now.obs, before.obs));
    EXPECT_TRUE(SameBits(now.sigma, before.sigma));
    EXPECT_TRUE(SameBits(now.weight, before.weight));
}

} // namespace

TEST(PowderPatternImport, EveryFormatReadsItsFixture)
{
    struct Case {
        const char* file;
        Import import;
        long count;
        float firstDeg, stepDeg;
        float obsFirst, obsLast, sigmaFirst, sigmaLast;
        const char* message;
    };
    // Where the file has no sigma, the square root of the intensity is expected, such as 10 for
    // 100. The PSI, ILL and three column values come from the file: 19.1 for 300 is not its square
    // root, and 17.32 is a rounded number that FLOAT_EQ tells from the exact root.
    const Case cases[] = {
        {"fullprof.dat", Fullprof, 41, 10, 0.05f, 100, 220, 10, std::sqrt(220.0f),
         "Imported powder pattern: 41 points, 2theta= 10.000 ->  12.000, step= 0.050"},
        {"psi_dmc.dat", PsiDmc, 41, 10, 0.1f, 300, 660, 19.1f, 28.3f,
         "Imported powder pattern: 41 points, 2theta= 10.000 ->  14.000, step= 0.100"},
        {"ill_d1a.dat", Ill, 30, 5, 0.05f, 300, 534, 17.32f, 23.11f,
         "Imported powder pattern: 30 points, 2theta=  5.000 ->   6.450, step= 0.050"},
        {"pattern.xdd", Xdd, 31, 5, 0.25f, 100, 190, 10, std::sqrt(190.0f),
         "Imported powder pattern: 31 points, 2theta=  5.000 ->  12.500, step= 0.250"},
        {"pattern.cpi", Cpi, 25, 10, 0.125f, 100, 172, 10, std::sqrt(172.0f),
         "Imported powder pattern: 25 points, 2theta= 10.000 ->  13.000, step= 0.125"},
        {"three_columns.dat",
         [](PowderPattern& p, const std::string& f) { p.ImportPowderPattern2ThetaObsSigma(f, 2); },
         20, 20, 0.1f, 100, 157, 9.0f, 11.28f,
         "Imported powder pattern: 20 points, 2theta= 20.000 ->  21.900, step= 0.100"},
        {"two_columns.dat", TwoColumns, 25, 30, 0.1f, 100, 172, 10, std::sqrt(172.0f),
         "Imported powder pattern: 25 points, 2theta= 30.000 ->  32.400, step= 0.100"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        MessageRecorder messages;
        PowderPattern pattern;
        // Taken before the import so that the last check can show that the grid clock moved on.
        const RefinableObjClock gridBefore = pattern.Get2ThetaGridClock();
        c.import(pattern, Fixture(c.file));
        ASSERT_EQ(pattern.GetPointCount(), c.count);
        EXPECT_NEAR(pattern.Get2ThetaMin() * DegPerRad, c.firstDeg, 1e-4);
        EXPECT_NEAR(pattern.Get2ThetaStep() * DegPerRad, c.stepDeg, 1e-5);
        ASSERT_EQ(pattern.GetObs().GetElementCount(), c.count);
        ASSERT_EQ(pattern.GetSigma().GetElementCount(), c.count);
        ASSERT_EQ(pattern.GetWeight().GetElementCount(), c.count);
        EXPECT_FLOAT_EQ(pattern.GetObs()(0), c.obsFirst);
        EXPECT_FLOAT_EQ(pattern.GetObs()(c.count - 1), c.obsLast);
        EXPECT_FLOAT_EQ(pattern.GetSigma()(0), c.sigmaFirst);
        EXPECT_FLOAT_EQ(pattern.GetSigma()(c.count - 1), c.sigmaLast);
        // The weight is 1 / sigma^2, for example 0.01 for a sigma of 10.
        EXPECT_FLOAT_EQ(pattern.GetWeight()(0), 1 / c.sigmaFirst / c.sigmaFirst);
        // Exactly one message per import. Its last angle is first + (count - 1) * step: for 41
        // points from 10 with step 0.05, that is 12.
        EXPECT_EQ(messages.Messages(), std::vector<std::string>{c.message});
        EXPECT_TRUE(pattern.Get2ThetaGridClock() > gridBefore);
    }
}

TEST(PowderPatternImport, PointCountsOfTheHeaderFormats)
{
    {
        WriteFile("fullprof.dat", "10 0.02 80 a title\n" + Values(3501, "5"));
        MessageRecorder messages;
        PowderPattern pattern;
        pattern.ImportPowderPatternFullprof("fullprof.dat");
        // The span of 70 degrees holds 3500 steps of 0.02, and the point at the end makes 3501.
        EXPECT_EQ(pattern.GetPointCount(), 3501);
        EXPECT_EQ(messages.Messages(),
                  std::vector<std::string>{"Imported powder pattern: 3501 points, 2theta= 10.000 "
                                           "->  80.000, step= 0.020"});
    }
    // The 1.001 of Fullprof tolerates a last angle just below the grid; Xdd
    // adds nothing and PSI DMC adds 0.001 degree to the span.
    EXPECT_EQ(CountAfterImport(Fullprof, "10 0.02 79.99999\n" + Values(3501, "5")), 3501);
    EXPECT_EQ(CountAfterImport(Xdd, "Xdd\n10 0.02 79.99999 0 0 0\n" + Values(3500, "5")), 3500);
    // Skipped lines are skipped whole, however long.
    const std::string longLine(500, 'x');
    // PSI data hold a block of intensities followed by a block of sigmas, so 1601 points need 2 *
    // 1601 values. The long text after 90 checks that the rest of the header line is dropped too.
    EXPECT_EQ(CountAfterImport(PsiDmc, longLine + "\nb\n10 0.05 90 " + longLine + "\n" +
                                           Values(2 * 1601, "5")),
              1601);
    // Three lines are skipped, the count is taken from the start of the fourth, and 7 points use
    // 14 values because each has an intensity and a sigma.
    EXPECT_EQ(CountAfterImport(Ill, "a\nb\nc\n7 points\n5 0.1\n" + Values(14, "5")), 7);
}

TEST(PowderPatternImport, SietronicsDataStartsAfterTheUpperCaseWord)
{
    // The header gives first angle, last angle and step, each on its own line. The lower case line
    // is a decoy: if it were taken as the marker, the first intensity would be 7 and not 1.
    WriteFile("scan.cpi",
              "SIETRONICS XRD SCAN\n10\n10.5\n0.25\nCu\nscandata 7 7 7\nSCANDATA\n1\n2\n3\n");
    MessageRecorder messages;
    PowderPattern pattern;
    pattern.ImportPowderPatternSietronicsCPI("scan.cpi");
    ASSERT_EQ(pattern.GetPointCount(), 3);
    EXPECT_FLOAT_EQ(pattern.GetObs()(0), 1.0f);
    EXPECT_FLOAT_EQ(pattern.GetObs()(2), 3.0f);
}

TEST(PowderPatternImport, ColumnFormatsReadUntilTheDataEnd)
{
    std::string thousand;
    for (int i = 0; i < 1000; ++i) thousand += std::to_string(10 + 0.01 * i) + " 50\n";
    EXPECT_EQ(CountAfterImport(TwoColumns, thousand), 1000); // grown at 500 and 1000

    // Reading stops at the first row that is not numeric; the valid row after it is not picked up
    // again.
    EXPECT_EQ(CountAfterImport(TwoColumns, "1 1\n2 2\n3 3\n4 4\n5 5\n6 6\nseven 7\n8 8\n"), 6);
    EXPECT_EQ(CountAfterImport(TwoColumns, "1 1\n2 2\n3 3"), 3);           // no final line end
    EXPECT_EQ(CountAfterImport(ThreeColumns, "1 1 1\n2 2 2\n3 3 3"), 3);
    EXPECT_EQ(CountAfterImport(ThreeColumns, "1 1 1\n2 2 2\n3 3\n"), 2);  // incomplete row

    // Only the first and last 2theta make the grid.
    WriteFile("irregular.dat", "5 10 1\n5.5 20 2\n6.5 30 3\n");
    MessageRecorder messages;
    PowderPattern pattern;
    pattern.ImportPowderPattern2ThetaObsSigma("irregular.dat", 0);
    // The step is the span divided by the number of intervals, (6.5 - 5) / 2 = 0.75, so the middle
    // angle of 5.5 has no influence. Its intensity and sigma are still kept in order.
    EXPECT_NEAR(pattern.Get2ThetaStep() * DegPerRad, 0.75, 1e-5);
    EXPECT_FLOAT_EQ(pattern.GetSigma()(1), 2.0f);
}

TEST(PowderPatternImport, NumbersAreReadWithADecimalPointWhateverTheLocale)
{
    struct CommaDecimal : std::numpunct<char> {
        char do_decimal_point() const override { return ','; }
    };
    // The locale takes over the facet and deletes it, so no delete is needed here.
    const std::locale comma(std::locale::classic(), new CommaDecimal);
    // Streams pick up the global locale when they are constructed. A reader that kept it would
    // stop at the point in 10.5, as the decimal sign would then be a comma.
    const std::locale previous = std::locale::global(comma);
    long count = 0;
    float step = 0;
    {
        WriteFile("point.dat", "10.5 0.25 11.0\n1.5 2.5 3.5\n");
        MessageRecorder messages;
        PowderPattern pattern;
        pattern.ImportPowderPatternFullprof("point.dat");
        // Results are carried out of the block and checked after the old locale is back, so that
        // it does not affect the checks.
        count = pattern.GetPointCount();
        step = pattern.Get2ThetaStep();
    }
    std::locale::global(previous);
    // From 10.5 to 11.0 with a step of 0.25 there are three points; misread header numbers would
    // give another count or an exception.
    EXPECT_EQ(count, 3);
    EXPECT_NEAR(step * DegPerRad, 0.25, 1e-6);
}

TEST(PowderPatternImport, FailuresLeaveThePatternAsItWas)
{
    struct Case {
        const char* what;
        Import import;
        const char* text; // null: the file does not exist
        std::string message;
    };
    const std::string missing = "no-such-dir/pattern.dat";
    // The separator is an argument because the two column formats write ":" where the others write
    // " : ".
    const auto cannotOpen = [&](const char* operation, const char* separator) {
        return std::string("PowderPattern::") + operation + "()" + separator +
               "Error opening file for input:" + missing;
    };
    // Messages about content name the file, and the loop below writes each such text to bad.dat.
    const auto bad = [](const char* operation, const char* what) {
        return std::string("PowderPattern::") + operation + "(): " + what + " in bad.dat";
    };
    const char* const mustExceed = "last 2theta must exceed the first, read ";
    const char* const pointRange = "number of points must be between 1 and 10000000, read ";
    // The cases cover the stages of an import in turn: opening, header, grid checks, values. Each
    // text is sound up to the point it tests, so that the expected message comes from that check
    // and not from an earlier one.
    const Case cases[] = {
        {"Fullprof missing", Fullprof, nullptr, cannotOpen("ImportPowderPatternFullprof", " : ")},
        {"PSI missing", PsiDmc, nullptr, cannotOpen("ImportPowderPatternPSI_DMC", " : ")},
        {"ILL missing", Ill, nullptr, cannotOpen("ImportPowderPatternILL_D1AD2B", " : ")},
        {"Xdd missing", Xdd, nullptr, cannotOpen("ImportPowderPatternXdd", " : ")},
        {"CPI missing", Cpi, nullptr, cannotOpen("ImportPowderPatternSietronicsCPI", " : ")},
        {"three columns missing", ThreeColumns, nullptr,
         cannotOpen("ImportPowderPattern2ThetaObsSigma", ":")},
        {"two columns missing", TwoColumns, nullptr,
         cannotOpen("ImportPowderPattern2ThetaObs", ":")},
        {"step 0", Fullprof, "10 0 80\n1 2 3\n",
         bad("ImportPowderPatternFullprof", "2theta step must be positive, read 0")},
        {"negative CPI step", Cpi, "CPI\n10\n80\n-0.02\nSCANDATA\n1 2 3\n",
         bad("ImportPowderPatternSietronicsCPI", "2theta step must be positive, read -0.02")},
        {"last below first", Fullprof, "10 0.02 5\n1 2 3\n",
         bad("ImportPowderPatternFullprof", (mustExceed + std::string("10 -> 5")).c_str())},
        {"Xdd last equal to first", Xdd, "x\n10 0.02 10 0 0 0\n1\n",
         bad("ImportPowderPatternXdd", (mustExceed + std::string("10 -> 10")).c_str())},
        {"huge Fullprof grid", Fullprof, "0 1e-6 180\n1\n",
         bad("ImportPowderPatternFullprof", (pointRange + std::string("180000001")).c_str())},
        {"absurd Fullprof grid", Fullprof, "0 0.0625 1e38\n1\n",
         bad("ImportPowderPatternFullprof",
             (pointRange + std::string("1599999948845710794410500172306771345408")).c_str())},
        {"ILL count -5", Ill, "a\nb\nc\n-5\n10 0.1\n1 2 3\n",
         bad("ImportPowderPatternILL_D1AD2B", (pointRange + std::string("-5")).c_str())},
        {"ILL count 1e9", Ill, "a\nb\nc\n1000000000\n10 0.1\n1 2 3\n",
         bad("ImportPowderPatternILL_D1AD2B", (pointRange + std::string("1000000000")).c_str())},
        {"ILL step 0", Ill, "a\nb\nc\n3\n10 0\n1 2 3 1 1 1\n",
         bad("ImportPowderPatternILL_D1AD2B", "2theta step must be positive, read 0")},
        {"3 of 10 values", Fullprof, "10 1 19 title\n1 2 3\n",
         bad("ImportPowderPatternFullprof", "read 3 of 10 values (intensities)")},
        {"a word among the values", Xdd, "x\n1 1 3 0 0 0\n1 two 3\n",
         bad("ImportPowderPatternXdd", "read 1 of 3 values (intensities)")},
        {"PSI without sigma", PsiDmc, "a\nb\n1 1 3 rest\n1 2 3\n",
         bad("ImportPowderPatternPSI_DMC", "read 0 of 3 values (sigma)")},
        {"CPI without SCANDATA", Cpi, "CPI\n1\n3\n1\nscandata\n1 2 3\n",
         std::string("PowderPattern::ImportPowderPatternSietronicsCPI(): SCANDATA not found in "
                     "bad.dat")},
        {"header cut short", Fullprof, "10 0.02",
         bad("ImportPowderPatternFullprof", "cannot read the last 2theta")},
        {"empty Fullprof", Fullprof, "",
         bad("ImportPowderPatternFullprof", "cannot read the first 2theta")},
        {"one point", TwoColumns, "10 5\n",
         bad("ImportPowderPattern2ThetaObs", "fewer than 2 points (read 1)")},
        {"empty two columns", TwoColumns, "",
         bad("ImportPowderPattern2ThetaObs", "fewer than 2 points (read 0)")},
        {"empty three columns", ThreeColumns, "",
         bad("ImportPowderPattern2ThetaObsSigma", "fewer than 2 points (read 0)")},
        {"descending columns", TwoColumns, "20 5\n10 5\n",
         bad("ImportPowderPattern2ThetaObs", (mustExceed + std::string("20 -> 10")).c_str())},
    };

    MessageRecorder messages;
    PowderPattern pattern;
    pattern.ImportPowderPatternFullprof(Fixture("fullprof.dat"));
    const PatternData before(pattern);
    const RefinableObjClock grid = pattern.Get2ThetaGridClock();
    // One pattern serves all the cases and is compared with the same snapshot each time. It was
    // filled by a good import first, because an empty pattern could not show that old data
    // survive.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A case without text keeps the path in a directory that does not exist, so opening the
        // file fails.
        std::string fileName = missing;
        if (c.text != nullptr) {
            fileName = "bad.dat";
            WriteFile(fileName, c.text);
        }
        SilentErrors silent;
        try {
            c.import(pattern, fileName);
            // Reached when an import returns without throwing; the comparison below still runs and
            // shows what it changed.
            ADD_FAILURE() << "accepted";
        } catch (const TesseraException& e) {
            EXPECT_EQ(e.Message(), c.message);
        }
        ExpectUnchanged(before, pattern);
        // An equal stamp means that the failed import did not even mark the grid as changed, so
        // nothing that depends on it is recomputed.
        EXPECT_EQ(pattern.Get2ThetaGridClock().Stamp(), grid.Stamp());
    }
    EXPECT_EQ(messages.Messages().size(), 1u); // only the first, good import
}

TEST(PowderPatternImport, ANewGridReplacesTheCalculatedPattern)
{
    MessageRecorder messages;
    PowderPattern pattern;
    auto* bg = new PowderPatternBackground;
    bg->SetPoints(VectorFromList({0.0f, 1.0f}), VectorFromList({0.0f, 100.0f})); // 100 per radian
    pattern.AddComponent(*bg);
    pattern.ImportPowderPatternFullprof(Fixture("fullprof.dat"));
    ASSERT_EQ(pattern.GetCalc().GetElementCount(), 41);
    // The background rises from 0 to 100 over one radian, so at 10 degrees, or 0.1745 rad, it is
    // about 17.45.
    EXPECT_NEAR(pattern.GetCalc()(0), 100 * 10 / DegPerRad, 1e-3);
    pattern.SetPowderPatternObs(pattern.GetObs()); // an unchanged grid keeps the sum
    const RefinableObjClock summed = pattern.GetCalcClock();
    pattern.GetCalc();
    // Asking again must reuse the sum: replacing the observed data does not touch the grid, and
    // the stamp shows that no new sum was made.
    EXPECT_EQ(pattern.GetCalcClock().Stamp(), summed.Stamp());

    pattern.ImportPowderPattern2ThetaObs(Fixture("two_columns.dat"), 0);
    const CrystVector<float>& calc = pattern.GetCalc();
    // The 41 values of the old grid must be gone, not merely overwritten in part. The ends of the
    // new one, 30 and 32.4 degrees, give about 52.36 and 56.55.
    ASSERT_EQ(calc.GetElementCount(), 25);
    EXPECT_NEAR(calc(0), 100 * 30 / DegPerRad, 1e-3);
    EXPECT_NEAR(calc(24), 100 * 32.4 / DegPerRad, 1e-3);
    // Stamp 0 shows that neither the imports nor the sums set the integration clock.
    EXPECT_EQ(pattern.GetIntegrationClock().Stamp(), 0u);
}
