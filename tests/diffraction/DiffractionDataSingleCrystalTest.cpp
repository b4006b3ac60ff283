/*
 * Exercises a single-crystal data set from import to listing: reflections are read or set, sorted,
 * weighted, scaled to the calculated intensities, grouped for twinning and written out. Most tests
 * build a crystal, make a data set on it and compare the results with small numbers that can be
 * worked out by hand. The crystal is declared before the data set and so outlives it. Console
 * text, messages and errors are caught by scoped objects, so the place where one is declared
 * decides which output a test sees.
 */
#include "diffraction/DiffractionDataSingleCrystal.h"

#include "LibraryCapture.h"
#include "StructureFixture.h"
#include "model/Crystal.h"
#include "refinable/RefinableObjRegistries.h"
#include "support/VectorFromList.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace Tessera;

namespace {

// Degrees to radians: Crystal takes radians, whereas StructureFixture is given 90 for the same
// angle.
constexpr float Deg = 0.017453292f;

// The crystal has no scatterers, which suits tests of the lists alone; those that need calculated
// intensities use TwoPointCrystal.
std::unique_ptr<Crystal> MakeCrystal(float a, float b, float c, const std::string& group)
{
    return std::make_unique<Crystal>(a, b, c, 90 * Deg, 90 * Deg, 90 * Deg, group, "crystal");
}

// A P1 cell of 5 x 6 x 7 Angstrom with two unit scatterers.
std::unique_ptr<StructureFixture> TwoPointCrystal()
{
    auto structure = std::make_unique<StructureFixture>(5, 6, 7, 90, 90, 90, "P1");
    StubPower& power = structure->AddPower();
    structure->SetPoints({{0.1f, 0.2f, 0.3f, &power}, {0.65f, 0.1f, 0.75f, &power}});
    return structure;
}

// Builds the index vector from a braced list, because CrystVector is sized first and filled by
// position.
CrystVector<long> Indices(std::initializer_list<long> values)
{
    CrystVector<long> v(static_cast<int>(values.size()));
    int i = 0;
    for (long x : values) v(i++) = x;
    return v;
}

void WriteFile(const std::string& name, const std::string& text)
{
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // an import opens it. An existing file of that name is replaced.
    std::ofstream(name) << text;
}

// The data set silently, with the console of its construction captured.
std::unique_ptr<DiffractionDataSingleCrystal> MakeData(Crystal& crystal)
{
    // The constructor prints a line about having no parameters; the capture keeps it out of the
    // test log and ends with this function.
    ConsoleCapture console;
    auto data = std::make_unique<DiffractionDataSingleCrystal>(crystal);
    data->SetWavelength(1.5406f);
    return data;
}

// Reflections 1 0 0, 2 0 0, 0 1 0, 0 0 1 with the given Iobs and Sigma.
void SetFourReflections(DiffractionDataSingleCrystal& data, const CrystVector<float>& iobs,
                        const CrystVector<float>& sigma)
{
    MessageRecorder messages;
    // The rows stay in the order given, although 0 0 1 and 0 1 0 have the smallest
    // sin(theta)/lambda in the 5 x 6 x 7 cell. Tests can therefore address Iobs and weights by
    // position.
    data.SetHklIobsSigma(Indices({1, 2, 0, 0}), Indices({0, 0, 1, 0}), Indices({0, 0, 0, 1}), iobs,
                         sigma);
}

bool SameBits(const CrystVector<float>& a, const CrystVector<float>& b)
{
    // The lengths are compared first, so memcmp never reads beyond the shorter vector. Comparing
    // bytes is stricter than ==: 0 and -0 count as different.
    return a.GetElementCount() == b.GetElementCount() &&
           std::memcmp(a.GetDataPointer(), b.GetDataPointer(),
                       sizeof(float) * static_cast<size_t>(a.GetElementCount())) == 0;
}

} // namespace

// Follows a data set from its constructor, which enters it in the global registries, through a
// clone to the destruction of both.
TEST(DiffractionDataSingleCrystal, ConstructionRegistersAndCloneCopiesTheData)
{
    auto structure = TwoPointCrystal();
    Crystal* crystal = structure->crystal.get();
    ConsoleCapture console;
    auto data = std::make_unique<DiffractionDataSingleCrystal>(*crystal);
    EXPECT_EQ(console.Text(), "DiffractionDataSingleCrystal::InitRefParList():no parameters !\n");
    EXPECT_EQ(data->GetObjectType(), "DiffractionDataSingleCrystal");
    EXPECT_EQ(SingleCrystalDataRegistry().GetName(), "Global DiffractionDataSingleCrystal Registry");
    // IndexOf gives a negative value for an object that is not registered, so 0 or more means it
    // was found.
    EXPECT_GE(SingleCrystalDataRegistry().IndexOf(data.get()), 0);
    EXPECT_GE(TopRefinableObjRegistry.IndexOf(data.get()), 0);
    EXPECT_FALSE(data->HasObservedData());
    EXPECT_EQ(data->GetScaleFactor(), 1.0f);
    EXPECT_EQ(&data->GetAttachedCrystal(), crystal);
    ASSERT_EQ(data->GetParameterCount(), 1);
    EXPECT_EQ(data->GetPar(0).GetName(), "Global Biso");
    EXPECT_EQ(data->GetTwinningOption().GetName(), "Twinning correction");
    EXPECT_EQ(data->GetTwinningOption().GetChoiceName(1), "Sum metrically equivalent reflections");
    EXPECT_EQ(data->GetRadiation().GetRadiationType(), 1);
    EXPECT_FLOAT_EQ(data->GetRadiation().GetWavelength()(0), 1.0f);

    data->SetWavelength(1.5406f);
    SetFourReflections(*data, VectorFromList({1, 2, 3, 4}), VectorFromList({1, 1, 1, 1}));
    data->GetTwinningOption().SetChoice(1);
    // Drops the text of the steps above, so that the next check sees only what Clone prints.
    // Unlike the constructor, it must print nothing.
    console.Clear();
    std::unique_ptr<DiffractionDataSingleCrystal> copy(data->Clone());
    EXPECT_EQ(console.Text(), "");
    EXPECT_GE(SingleCrystalDataRegistry().IndexOf(copy.get()), 0);
    EXPECT_TRUE(copy->HasObservedData());
    EXPECT_TRUE(SameBits(copy->GetIobs(), data->GetIobs()));
    EXPECT_EQ(copy->GetTwinningOption().GetChoice(), 1);
    EXPECT_FLOAT_EQ(copy->GetRadiation().GetWavelength()(0), 1.5406f);
    // The clone has a radiation of its own with the same wavelength, so changing one data set
    // leaves the other as it was.
    EXPECT_NE(&copy->GetRadiation(), &data->GetRadiation());
    copy.reset();
    data.reset();
    // Holds only if both destructors took their object out of the registry and no other data set
    // is alive in the process.
    EXPECT_EQ(SingleCrystalDataRegistry().GetCount(), 0);
}

// Weights come from the intensities when the file has no sigma, and from the sigma column
// otherwise. Both imports also sort the rows, so each value has to move with its reflection.
TEST(DiffractionDataSingleCrystal, ImportsDeriveWeightsAndKeepValuesWithTheirReflections)
{
    auto crystal = MakeCrystal(5, 5, 5, "P1");
    auto data = MakeData(*crystal);
    MessageRecorder messages;
    {
        // The rows are out of order, one is 0 0 0 and one index is written as 1.0. The import
        // drops 0 0 0, puts 1 0 0 first and accepts the decimal form.
        WriteFile("iobs.hkl", "2 0 0 0.0001\n0 0 0 9\n1.0 0 0 400\n");
        ConsoleCapture console;
        data->ImportHklIobs("iobs.hkl", 3);
        EXPECT_EQ(console.Text(),
                  "inputing reflections from file : iobs.hkl\n"
                  "Number of reflections to import : 3\n"
                  "Finished reading data>\n"
                  "Finished storing data...\n");
    }
    // The message counts the 3 rows read, although only 2 reflections are kept.
    EXPECT_EQ(messages.Messages().back(), "Imported HKLIobs, with 3 reflections");
    EXPECT_TRUE(data->HasObservedData());
    ASSERT_EQ(data->GetReflectionCount(), 2);
    EXPECT_EQ(data->GetIntH()(0), 1);
    EXPECT_EQ(data->GetIntH()(1), 2);
    EXPECT_FLOAT_EQ(data->GetIobs()(0), 400.0f);
    EXPECT_FLOAT_EQ(data->GetSigma()(0), 20.0f);
    // Sigma is the square root of 400, so the weight is 1 / 20^2 = 0.0025.
    EXPECT_FLOAT_EQ(data->GetWeight()(0), 0.0025f);
    EXPECT_FLOAT_EQ(data->GetIobs()(1), 0.0001f);
    // Sigma would be 0.01 here and 1 / sigma^2 would be 10000. The expected 2500 is 1 / 0.02^2,
    // where 0.02 is a thousandth of the largest sigma, 20.
    EXPECT_FLOAT_EQ(data->GetWeight()(1), 2500.0f);
    EXPECT_EQ(data->GetMultiplicity()(0), 1);

    // One header line is skipped by the last argument; the blank line, the leading spaces and the
    // tab must not disturb the count of 2 rows.
    WriteFile("sigma.hkl", "a header line\n0 0 2 5 0.001\n\n  0 0 1\t7 10\n");
    ConsoleCapture console;
    data->ImportHklIobsSigma("sigma.hkl", 2, 1);
    EXPECT_EQ(messages.Messages().back(), "Imported HKLIobsSigma, with 2 reflections");
    ASSERT_EQ(data->GetReflectionCount(), 2);
    EXPECT_EQ(data->GetIntL()(0), 1);
    EXPECT_FLOAT_EQ(data->GetIobs()(0), 7.0f);
    EXPECT_FLOAT_EQ(data->GetWeight()(0), 0.01f);
    EXPECT_FLOAT_EQ(data->GetSigma()(1), 0.001f);
    // Sigma itself stays 0.001, but the weight is not 1e6: it is 1 / 0.01^2, with 0.01 a
    // thousandth of the largest sigma, 10.
    EXPECT_FLOAT_EQ(data->GetWeight()(1), 10000.0f);
}

TEST(DiffractionDataSingleCrystal, SortReordersOnlyTheVectorsOfTheOldLength)
{
    auto crystal = MakeCrystal(5, 5, 5, "P1");
    auto data = MakeData(*crystal);
    MessageRecorder messages;
    // The middle row is 0 0 0, which stays in the list until the sort removes it.
    data->SetHklIobsSigma(Indices({3, 0, 1}), Indices({0, 0, 0}), Indices({0, 0, 0}),
                          VectorFromList({30, 99, 10}), VectorFromList({3, 9, 1}));
    EXPECT_EQ(messages.Messages().back(), "Changed HKL list, with 3 reflections");
    // Two weights against three reflections: this vector does not have the length of the old list,
    // so the sort must leave it alone.
    data->SetWeight(VectorFromList({5, 6}));
    const CrystVector<long> order = data->SortBySinThetaLambda(-1);
    ASSERT_EQ(order.GetElementCount(), 2);
    // The result maps new positions to old ones. 1 0 0 was row 2 and comes first, 3 0 0 was row 0
    // and comes second, and row 1 is gone.
    EXPECT_EQ(order(0), 2);
    EXPECT_EQ(order(1), 0);
    EXPECT_FLOAT_EQ(data->GetIobs()(0), 10.0f);
    // The sigma of old row 0, which has moved to position 1 together with its reflection.
    EXPECT_FLOAT_EQ(data->GetSigma()(1), 3.0f);
    EXPECT_TRUE(SameBits(data->GetWeight(), VectorFromList({5, 6})));
}

// An import that fails, even after some good rows, may not have stored anything.
TEST(DiffractionDataSingleCrystal, FailedImportsLeaveTheDataBitIdentical)
{
    auto crystal = MakeCrystal(5, 5, 5, "P1");
    auto data = MakeData(*crystal);
    WriteFile("good.hkl", "1 0 0 4 2\n0 1 0 9 3\n0 0 1 16 4\n");
    {
        // The scope ends both captures before the failing cases install their own.
        ConsoleCapture console;
        MessageRecorder messages;
        data->ImportHklIobsSigma("good.hkl", 3, 0);
    }
    // Copies taken before the first failure; every case is compared with them, so damage cannot
    // build up unnoticed from one case to the next.
    const CrystVector<float> h = data->GetH(), iobs = data->GetIobs();
    const CrystVector<float> sigma = data->GetSigma(), weight = data->GetWeight();

    // Holds 3 good rows, but the case asks for 5, so reading fails at reflection 4 after valid
    // data.
    WriteFile("short.hkl", "1 0 0 4 2\n0 1 0 9 3\n0 0 1 16 4\n");
    WriteFile("word.hkl", "1 0 0 4\n0 1 x 9\n");
    struct Case {
        const char* name;
        std::function<void()> import;
        // Fragments that must all occur in the message; the rest of its wording is left open.
        std::vector<std::string> texts;
    };
    const Case cases[] = {
        {"missing file, Iobs", [&] { data->ImportHklIobs("absent.hkl", 5); },
         {"DiffractionDataSingleCrystal::ImportHklIobs() : Error opening file for "
          "input:absent.hkl"}},
        {"missing file, Sigma", [&] { data->ImportHklIobsSigma("absent.hkl", 5, 0); },
         {"DiffractionDataSingleCrystal::ImportHklIobsSigma() : Error opening file for "
          "input:absent.hkl"}},
        {"3 of 5 rows", [&] { data->ImportHklIobsSigma("short.hkl", 5, 0); },
         {"short.hkl", "reflection 4 of 5"}},
        {"not a number", [&] { data->ImportHklIobs("word.hkl", 2); },
         {"word.hkl", "reflection 2 of 2"}},
        {"count 0", [&] { data->ImportHklIobs("good.hkl", 0); }, {"positive: 0"}},
        {"negative skip", [&] { data->ImportHklIobsSigma("good.hkl", 3, -2); },
         {"negative: -2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SilentErrors silent;
        try {
            c.import();
            // Reached only if the import returned normally, which is itself a failure.
            ADD_FAILURE() << "no error";
        } catch (const TesseraException& e) {
            for (const std::string& text : c.texts) {
                EXPECT_NE(e.Message().find(text), std::string::npos) << e.Message();
            }
        }
        ASSERT_EQ(data->GetReflectionCount(), 3);
        // Checked after each failure and by bits, so even a recalculation that rounds differently
        // would show.
        EXPECT_TRUE(SameBits(data->GetH(), h));
        EXPECT_TRUE(SameBits(data->GetIobs(), iobs));
        EXPECT_TRUE(SameBits(data->GetSigma(), sigma));
        EXPECT_TRUE(SameBits(data->GetWeight(), weight));
    }
}

TEST(DiffractionDataSingleCrystal, ScaleFitsAndRFactors)
{
    auto structure = TwoPointCrystal();
    auto data = MakeData(*structure->crystal);
    SetFourReflections(*data, VectorFromList({1, 1, 1, 1}), VectorFromList({1, 1, 1, 1}));
    data->SetWeight(VectorFromList({1, 1, 1, 1}));
    CrystVector<float> iobs = data->GetIcalc();
    for (int i = 0; i < 4; ++i) ASSERT_GT(iobs(i), 0.05f);
    // The observed values are exactly half the calculated ones, so the best scale is 0.5 and both
    // R and chi-squared drop to nearly 0.
    iobs *= 0.5f;
    data->SetIobs(iobs);

    data->FitScaleFactorForR();
    EXPECT_FLOAT_EQ(data->GetScaleFactor(), 0.5f);
    EXPECT_LT(data->R(), 1e-6f);
    // Chi-squared is built from squared intensities, so its limit grows with the size of the data.
    EXPECT_LT(data->Chi2(), 1e-6f * iobs.Max());

    // "Best Rw()" twice: the second fit finds s = 1 and the same value.
    data->SetWeight(VectorFromList({1, 0.5f, 2, 1}));
    // These values are not proportional to the calculated ones, so the fit leaves a real residual
    // and must move the scale away from 0.5.
    data->SetIobs(VectorFromList({100, 3000, 50, 700}));
    const float first = data->GetCostFunctionValue(1);
    const float scale = data->GetScaleFactor();
    EXPECT_NE(scale, 0.5f);
    EXPECT_FLOAT_EQ(data->GetCostFunctionValue(1), first);
    EXPECT_FLOAT_EQ(data->GetScaleFactor(), scale);
    // GetBestRFactor and cost function 0 are two ways to the same unweighted fit.
    EXPECT_FLOAT_EQ(data->GetBestRFactor(), data->GetCostFunctionValue(0));
}

TEST(DiffractionDataSingleCrystal, RComparesIntensitiesAsTheyAre)
{
    // The same reflection twice, so that both calculated intensities are
    // equal, then scaled to 1.
    auto structure = TwoPointCrystal();
    auto data = MakeData(*structure->crystal);
    MessageRecorder messages;
    data->SetHklIobsSigma(Indices({1, 1}), Indices({0, 0}), Indices({0, 0}),
                          VectorFromList({1, 1}), VectorFromList({1, 1}));
    data->UpdateIcalc();
    // Both observed values are 1 and both calculated ones are equal, so the fit brings the
    // calculated ones to 1.
    data->FitScaleFactorForR();
    data->SetIobs(VectorFromList({1, 3}));
    // No new fit takes place: with calculated 1 and 1 against observed 1 and 3, R is sqrt((0 + 4)
    // / (1 + 9)) = 0.632456.
    EXPECT_NEAR(data->R(), 0.632456f, 1e-6f);

    // Nothing observed: 1, the worst agreement, never NaN.
    data->SetIobs(VectorFromList({0, 0}));
    // R divides by the sum of squared observed intensities, which is 0 here, so the method has to
    // answer without dividing.
    ConsoleCapture console;
    EXPECT_EQ(data->R(), 1.0f);
    EXPECT_EQ(console.Text(),
              "DiffractionDataSingleCrystal::R(): no observed intensity to compare with, "
              "returning 1\n");
}

// All calculated intensities are 0, so the best scale would be 0 / 0. Both cost functions must
// report 1 and leave the scale unchanged.
TEST(DiffractionDataSingleCrystal, AnEmptyCrystalKeepsTheScale)
{
    auto crystal = MakeCrystal(5, 6, 7, "P1");
    auto data = MakeData(*crystal);
    SetFourReflections(*data, VectorFromList({1, 2, 3, 4}), VectorFromList({1, 1, 1, 1}));
    data->DeriveWeightFromSigma(0);
    for (long f = 0; f < 2; ++f) {
        EXPECT_EQ(data->GetCostFunctionValue(f), 1.0f);
        EXPECT_EQ(data->GetScaleFactor(), 1.0f);
    }
}

TEST(DiffractionDataSingleCrystal, TwinningGroupsStartAtTheirFirstReflectionAndFollowTheUsedCount)
{
    // sin(theta)/lambda of 1 0 0, 0 1 0, 0 0 1, 2 0 0: 0.1, 0.10005, 0.10011, 0.2.
    auto crystal = MakeCrystal(5, 0.5f / 0.10005f, 0.5f / 0.10011f, "P1");
    auto data = MakeData(*crystal);
    data->SetHklIobsSigma(Indices({1, 0, 0, 2}), Indices({0, 1, 0, 0}), Indices({0, 0, 1, 0}),
                          VectorFromList({1, 2, 3, 4}), VectorFromList({1, 2, 3, 4}));
    // The grouping turns on differences of about 1e-5, so the cell must first have produced the
    // intended values.
    ASSERT_NEAR(data->GetSinThetaLambda()(1), 0.10005f, 1e-6f);
    data->GetTwinningOption().SetChoice(1);
    data->BuildTwinningGroups();
    EXPECT_EQ(data->GetGroupEnd().GetElementCount(), 3);
    // Each entry is one past the last reflection of its group. 0 1 0 lies 0.00005 above 1 0 0 and
    // joins it. 0 0 1 is only 0.00006 above 0 1 0 but 0.00011 above the group's first reflection,
    // so it starts a new group.
    EXPECT_EQ(data->GetGroupEnd()(0), 2);
    EXPECT_EQ(data->GetGroupEnd()(1), 3);
    EXPECT_EQ(data->GetGroupEnd()(2), 4);
    EXPECT_FLOAT_EQ(data->GetGroupIobs()(0), 3.0f);
    // Intensities add up, 1 + 2 = 3, and so do the variances: the weight is 1 / (1^2 + 2^2).
    EXPECT_FLOAT_EQ(data->GetGroupWeight()(0), 1.0f / 5.0f);

    // 2 0 0 at 0.2 is now beyond the limit, so its group disappears and the last end is 3.
    data->SetMaxSinThetaOvLambda(0.15f);
    data->BuildTwinningGroups();
    ASSERT_EQ(data->GetGroupEnd().GetElementCount(), 2);
    EXPECT_EQ(data->GetGroupEnd()(1), 3);
}

TEST(DiffractionDataSingleCrystal, WeightsFromSigma)
{
    auto crystal = MakeCrystal(5, 6, 7, "P1");
    auto data = MakeData(*crystal);
    // Covers a negative sigma, two ordinary ones and 0. The weights of the ordinary ones are 1 /
    // 0.5^2 = 4 and 1 / 2^2 = 0.25.
    SetFourReflections(*data, VectorFromList({1, 2, 3, 4}), VectorFromList({-1, 0.5f, 2, 0}));
    data->DeriveWeightFromSigma(0);
    // Negative sigma gives 0; so does sigma 0, which has no finite weight.
    EXPECT_TRUE(SameBits(data->GetWeight(), VectorFromList({0, 4, 0.25f, 0})));
    // The limit is relative to the largest sigma: 0.3 * 2 = 0.6, so the reflection with sigma 0.5
    // now gets weight 0 as well.
    data->DeriveWeightFromSigma(0.3f);
    EXPECT_TRUE(SameBits(data->GetWeight(), VectorFromList({0, 0, 0.25f, 0})));

    data->SetIobs(VectorFromList({4, -9, 0, 1}));
    data->DeriveSigmaFromIobs();
    // Sigma is the square root of the magnitude, so -9 gives 3 and not NaN.
    EXPECT_TRUE(SameBits(data->GetSigma(), VectorFromList({2, 3, 0, 1})));
}

TEST(DiffractionDataSingleCrystal, WithoutObservedDataTheComparisonsThrow)
{
    auto structure = TwoPointCrystal();
    auto data = MakeData(*structure->crystal);
    // A simulated list: SetIobs does not make it observed.
    MessageRecorder messages;
    data->GenHKLFullSpace(0.3f, true);
    CrystVector<float> hundreds(static_cast<int>(data->GetReflectionCount()));
    hundreds.Fill(100.0f);
    // Having intensities is not enough: the data set must still refuse comparisons, because the
    // list was generated and not measured.
    data->SetIobs(hundreds);
    EXPECT_FALSE(data->HasObservedData());

    struct Case {
        std::function<void()> call;
        const char* message;
    };
    const Case cases[] = {
        {[&] { data->R(); },
         "DiffractionData::R() Cannot compute R !          There is no observed data !"},
        {[&] { data->Rw(); },
         "DiffractionData::Rw() Cannot compute Rw !          There is no observed data !"},
        {[&] { data->Chi2(); },
         "DiffractionData::Chi2() Cannot compute Chi^2 !          There is no observed data !"},
        {[&] { data->FitScaleFactorForR(); },
         "DiffractionData::FitScaleFactorForR() Cannot compute R          or scale factor: "
         "there is no observed data !"},
        {[&] { data->FitScaleFactorForRw(); },
         "DiffractionData::FitScaleFactorForRw() Cannot compute Rw          or scale factor: "
         "there is no observed data !"},
        {[&] { data->GetBestRFactor(); },
         "DiffractionData::GetBestRFactor() Cannot compute R          or scale factor: there "
         "is no observed data !"},
    };
    for (const Case& c : cases) {
        SilentErrors silent;
        try {
            c.call();
            ADD_FAILURE() << "no error for " << c.message;
        } catch (const TesseraException& e) {
            // The whole text is compared, including the runs of spaces inside it.
            EXPECT_EQ(e.Message(), c.message);
        }
    }
}

// Fixes the strings by which cost functions are known and checks the indices just outside the
// valid 0 and 1.
TEST(DiffractionDataSingleCrystal, CostFunctionsHaveTheirNamesAndUnknownIndicesFail)
{
    auto structure = TwoPointCrystal();
    auto data = MakeData(*structure->crystal);
    EXPECT_EQ(data->GetCostFunctionCount(), 2);
    EXPECT_EQ(data->GetCostFunctionName(0), "Best R()");
    EXPECT_EQ(data->GetCostFunctionName(1), "Best Rw()");
    EXPECT_EQ(data->GetCostFunctionDescription(0),
              "Crystallographic, unweighted R-factor with best scale");
    EXPECT_EQ(data->GetCostFunctionDescription(1),
              "Crystallographic, weigthed R-factor with best scale");
    EXPECT_EQ(data->GetLSQFunctionCount(), 1);

    struct Case {
        std::function<void()> call;
        const char* line;
    };
    const Case cases[] = {
        {[&] { data->GetCostFunctionName(2); },
         "DiffractionDataSingleCrystal::GetCostFunctionName(): Not Found !\n"},
        {[&] { data->GetCostFunctionDescription(-1); },
         "DiffractionDataSingleCrystal::GetCostFunctionDescription(): Not Found !\n"},
        {[&] { data->GetCostFunctionValue(2); },
         "DiffractionDataSingleCrystal::GetCostFunctionValue(): Not Found !\n"},
    };
    for (const Case& c : cases) {
        ConsoleCapture console;
        // These errors are a thrown int after a printed line, unlike the TesseraException of the
        // imports, so a handler for one does not catch the other.
        EXPECT_THROW(c.call(), int);
        EXPECT_EQ(console.Text(), c.line);
    }
}

TEST(DiffractionDataSingleCrystal, ListingsWriteTheirHeadersAndOneRowPerReflection)
{
    auto structure = TwoPointCrystal();
    auto data = MakeData(*structure->crystal);
    data->SetName("iron");
    SetFourReflections(*data, VectorFromList({1, 2, 3, 4}), VectorFromList({1, 1, 1, 1}));

    const auto lines = [](const std::string& text) {
        // getline drops the line ends and adds no empty entry after the last one, so the sizes
        // below count real lines.
        std::vector<std::string> result;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);) result.push_back(line);
        return result;
    };
    {
        ConsoleCapture console;
        data->PrintObservedAndCalcData();
        const auto printed = lines(console.Text());
        // Four header lines, then one row for each of the four reflections.
        ASSERT_EQ(printed.size(), 4u + 4u);
        EXPECT_EQ(printed[0], "DiffractionData : iron");
        EXPECT_EQ(printed[3], "       H        K        L     Iobs        Sigma       Icalc        "
                              "multiplicity     Theta      SiThSL       Re(F)     Im(F)    Weight");
        // Three index columns of 9 characters each, in total 27.
        EXPECT_EQ(printed[4].substr(0, 27), "       1        0        0 ");
    }
    {
        ConsoleCapture console;
        data->PrintObservedData();
        EXPECT_EQ(lines(console.Text()).size(), 3u + 6u + 4u);
    }
    data->WriteHklIobsIcalc("observed.txt");
    std::ifstream in("observed.txt");
    std::stringstream text;
    // Reads the file back at once, which works only if the listing has been flushed to it by the
    // time the call returns.
    text << in.rdbuf();
    const auto written = lines(text.str());
    ASSERT_EQ(written.size(), 5u);
    EXPECT_EQ(written[0],
              "#    H        K        L      Iobs   Icalc    theta sin(theta)/lambda  Re(F)   Im(F)");
    // Three index columns of 9 characters and six value columns of 13 make 105.
    EXPECT_EQ(written[1].size(), 3u * 9u + 6u * 13u);
}

TEST(DiffractionDataSingleCrystal, ListingThatCannotBeWrittenRaisesNamingTheFile)
{
    auto structure = TwoPointCrystal();
    auto data = MakeData(*structure->crystal);
    SetFourReflections(*data, VectorFromList({1, 2, 3, 4}), VectorFromList({1, 1, 1, 1}));
    const std::string cases[][2] = {
        {"no/such/dir/out.txt", "Error opening file for output:no/such/dir/out.txt"},
        {"/dev/full", "Error writing file:/dev/full"},
    };
    for (const auto& c : cases) {
        SilentErrors silent;
        try {
            data->WriteHklIobsIcalc(c[0]);
            ADD_FAILURE() << "no error for " << c[0];
        } catch (const TesseraException& e) {
            EXPECT_NE(e.Message().find(c[1]), std::string::npos) << e.Message();
        }
    }
}
