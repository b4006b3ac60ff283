// The radiation row: its six fields, the option fields acting at once, the
// tube values reaching the wavelength through the radiation's setters, the
// values the setters refuse, and the row's lifetime.
#include "DataWindowFixture.h"

#include "gui/WindowIds.h"
#include "support/gui/ScriptedPrompts.h"

#include <gtest/gtest.h>
#include <wx/choice.h>

namespace {

// The order is part of the expectation, and the tests below address the fields by these positions:
// 0 radiation, 1 spectrum, 2 wavelength, 3 polarization rate, 4 separation, 5 ratio.
const std::vector<std::string> Labels = {"Radiation",         "Spectrum",         "Wavelength:",
                                         "Linear Polar Rate:", "Tube-DeltaLambda:", "Tube-Alpha2/Alpha1:"};

// SetSelection raises no event in wxWidgets, so the choice event is sent by hand. The cast is
// unchecked: the field's control must be a wxChoice.
void Choose(Tessera::WXField* field, int index)
{
    auto* choice = static_cast<wxChoice*>(GuiTest::FieldControl(field));
    choice->SetSelection(index);
    GuiTest::SendCommand(choice, wxEVT_CHOICE, Tessera::ID_FIELD_CONTROL);
}

} // namespace

TEST(WXRadiation, ShowsSixFieldsInOrderAndTheSpectrumChoiceChangesOnlyTheSpectrum)
{
    DataWindowFrame f;
    Tessera::WXRadiation* row = f.Row();
    ASSERT_NE(row, nullptr);
    std::vector<std::string> labels;
    for (Tessera::WXField* field : FieldsOf(row)) labels.push_back(LabelOf(field));
    EXPECT_EQ(labels, Labels);
    EXPECT_EQ(RowValues(f), (std::vector<std::string>{"X-Ray", "Monochromatic", "1.000000", "0.000000",
                                                      "0.000000", "0.500000"}));

    // Passing through the Cu tube first leaves a separation of about 0.00383 behind, and the
    // single line keeps it. The spectrum choice below thus has real tube values that it could
    // disturb.
    Tessera::Radiation& radiation = f.data->GetRadiation();
    radiation.SetXRayTube("Cu", 0.5f);
    radiation.SetXRayTube("CuA1", 0.5f);
    const float lambda = radiation.GetWavelength()(0);
    Choose(FieldsOf(row)[1], 1);
    EXPECT_EQ(radiation.GetSpectrumType(), 1);
    EXPECT_EQ(radiation.GetWavelength()(0), lambda);
    EXPECT_NEAR(radiation.GetTubeDeltaLambda(), 0.00383f, 1e-6);
    EXPECT_EQ(radiation.GetTubeAlpha2Alpha1Ratio(), 0.5f);
    Choose(FieldsOf(row)[0], 0);
    EXPECT_EQ(radiation.GetRadiationType(), 0);
}

TEST(WXRadiation, TubeEditsMoveTheMeanUnderATubeAndNothingUnderOneLine)
{
    DataWindowFrame f;
    Tessera::Radiation& radiation = f.data->GetRadiation();
    // Looks the field up again at each call, so no field pointer is held across ReadModel.
    const auto field = [&](int i) { return FieldsOf(f.Row())[size_t(i)]; };

    radiation.SetXRayTube("Cu", 0.5f);
    f.window->ReadModel();
    // A copy of the clock, taken after the setter has run, so only the edit below can make the
    // wavelength's clock newer.
    const Tessera::RefinableObjClock before = radiation.GetWavelengthClock();
    GuiTest::EnterText(field(5), "1");
    EXPECT_EQ(GuiTest::FieldText(field(5)), "1.000000");
    // At ratio 1 both lines weigh the same, so the mean lies half a separation above the first
    // line: 1.54056 + 0.00383 / 2 = 1.542475.
    EXPECT_EQ(GuiTest::FieldText(field(2)), "1.542475") << "the wavelength shows the new mean";
    EXPECT_NEAR(radiation.GetWavelength()(0) - radiation.GetTubeDeltaLambda() / 2, 1.54056f, 1e-6);
    EXPECT_TRUE(radiation.GetWavelengthClock() > before);

    radiation.SetXRayTube("CuA1", 0.5f);
    f.window->ReadModel();
    EXPECT_EQ(GuiTest::FieldText(field(4)), "0.003830") << "the separation is kept";
    // Taken after the switch to one line, because the edits that follow must store their values
    // without touching the wavelength or its clock.
    const Tessera::RefinableObjClock single = radiation.GetWavelengthClock();
    GuiTest::EnterText(field(5), "2");
    GuiTest::EnterText(field(4), "0.01");
    EXPECT_EQ(radiation.GetTubeAlpha2Alpha1Ratio(), 2.0f);
    EXPECT_EQ(radiation.GetTubeDeltaLambda(), 0.01f);
    EXPECT_NEAR(radiation.GetWavelength()(0), 1.54056f, 1e-6);
    EXPECT_EQ(GuiTest::FieldText(field(2)), "1.540560");
    EXPECT_FALSE(radiation.GetWavelengthClock() > single);
}

TEST(WXRadiation, PolarizationRateIsStoredAndOutOfRangeValuesAreRefused)
{
    DataWindowFrame f;
    Tessera::Radiation& radiation = f.data->GetRadiation();
    const auto field = [&](int i) { return FieldsOf(f.Row())[size_t(i)]; };

    GuiTest::EnterText(field(3), "0.95");
    EXPECT_EQ(radiation.GetLinearPolarRate(), 0.95f);
    EXPECT_EQ(radiation.GetWavelength()(0), 1.0f);

    struct Case {
        int field;
        const char* typed;
        const char* message;
        std::string kept;
    };
    // The value -1 is the limit itself and is refused too. The kept 0.95 was typed above, while
    // the kept 0.5 is the ratio the row starts with.
    const Case cases[] = {
        {3, "-1", "Linear polarization rate must be above -1 (got: -1)", "0.950000"},
        {3, "-3", "Linear polarization rate must be above -1 (got: -3)", "0.950000"},
        {5, "-0.5", "Tube Alpha2/Alpha1 ratio cannot be negative (got: -0.5)", "0.500000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // The message comes up while the text is being entered, so it has to be scripted first.
        ScriptedPrompts prompts;
        prompts.ExpectMessage(c.message, "Whooops");
        GuiTest::EnterText(field(c.field), c.typed);
        EXPECT_EQ(GuiTest::FieldText(field(c.field)), c.kept);
    }
    EXPECT_EQ(radiation.GetLinearPolarRate(), 0.95f);
    EXPECT_EQ(radiation.GetTubeAlpha2Alpha1Ratio(), 0.5f);
}

TEST(WXRadiation, WavelengthFieldCommitsIntoTheOneElementAfterTheLibrarySetIt)
{
    DataWindowFrame f;
    Tessera::Radiation& radiation = f.data->GetRadiation();
    // Two setters write the wavelength before the field does; the typed value must still land in
    // element 0, which the library reads.
    radiation.SetWavelength(0.8f);
    radiation.SetXRayTube("Mo", 0.5f);
    f.window->ReadModel();
    Tessera::WXField* wavelength = FieldsOf(f.Row())[2];
    const Tessera::RefinableObjClock before = radiation.GetWavelengthClock();
    GuiTest::EnterText(wavelength, "1.25");
    EXPECT_EQ(radiation.GetWavelength()(0), 1.25f);
    EXPECT_TRUE(radiation.GetWavelengthClock() > before);
    // No message is scripted here: unlike the refused values of the previous test, 30 is accepted
    // and cut to 20.
    GuiTest::EnterText(wavelength, "30");
    EXPECT_EQ(radiation.GetWavelength()(0), 20.0f) << "clamped to the parameter's limits";
}

TEST(WXRadiation, DestroyingTheOwnerLeavesTheRadiationWithoutAWindow)
{
    DataWindowFrame f;
    ASSERT_NE(f.Row(), nullptr);
    f.window->Destroy();
    // Lets a deletion that wxWidgets has put off take place before the peers are checked.
    GuiTest::Pump();
    EXPECT_EQ(f.data->GetRadiation().WXGetPeer(), nullptr);
    EXPECT_EQ(f.data->WXGetPeer(), nullptr);
    // With no window left, both calls must still run through; reaching the end of the test is the
    // check.
    f.data->GetRadiation().SetWavelength(2);
    f.data->GetRadiation().RefreshDisplay();
}

TEST(WXRadiation, NoFactoryMeansNoRow)
{
    // Must be cleared before the frame is built, since the row is created along with it.
    Tessera::RadiationWindowHook = nullptr;
    DataWindowFrame f;
    EXPECT_EQ(f.Row(), nullptr);
    EXPECT_EQ(FieldLabelled(f.window, "Wavelength:"), nullptr);
    // Shows that the rest of the window was built, so the absent row is not due to an empty
    // window.
    EXPECT_NE(FieldLabelled(f.window, "Crystal:"), nullptr);
}
