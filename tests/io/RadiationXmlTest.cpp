/*
 * Checks the XML element of a Radiation: its exact text, what comes back from it, and how X-ray
 * tube names are handled. Each round trip writes one object, reads the text into another and
 * compares them. A tube name in the start tag selects the tube, while the wavelength in the body
 * has the last word.
 */
#include "diffraction/Radiation.h"
#include "io/XmlText.h"

#include "ElementFixtures.h"
#include "support/ConsoleCapture.h"
#include "support/ScopedWorkDir.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace Tessera;


TEST(RadiationXml, NeutronElementIsExactAndHasNoLineEnd)
{
    Radiation radiation;
    radiation.SetRadiationType(0);
    radiation.SetWavelength(1.54f);
    EXPECT_EQ(ElementText(radiation), GoldenText("radiation-neutron.xml"));
}

TEST(RadiationXml, ReadsBackWhatItWrites)
{
    struct Case {
        std::string label;
        std::function<void(Radiation&)> setUp;
        std::string written;  // a part of the element
    };
    // A full tube such as Cu is named in the start tag, but a single line such as CuA1 is written
    // without the attribute, like any monochromatic source.
    const std::vector<Case> cases = {
        {"neutron", [](Radiation& r) { r.SetRadiationType(0), r.SetWavelength(1.54f); }, "<Radiation>\n"},
        {"X-ray, polarized",
         [](Radiation& r) { r.SetWavelength(0.71073f), r.SetLinearPolarRate(0.8f); },
         "<LinearPolarRate>0.8</LinearPolarRate>"},
        {"Cu tube", [](Radiation& r) { r.SetXRayTube("Cu", 0.6f); }, "<Radiation XRayTube=\"Cu\">\n"},
        {"one tube line", [](Radiation& r) { r.SetXRayTube("CuA1", 0.6f); }, "<Radiation>\n"},
    };
    ConsoleCapture console;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Radiation saved;
        c.setUp(saved);
        const std::string text = ElementText(saved);
        EXPECT_NE(text.find(c.written), std::string::npos) << text;

        Radiation read;
        // Starts from a different rate, so the 0.8 of the polarized case has to come from the
        // text.
        read.SetLinearPolarRate(0.3f);
        ASSERT_TRUE(ReadElement(read, text));
        EXPECT_EQ(read.GetRadiationType(), saved.GetRadiationType());
        EXPECT_EQ(read.GetSpectrumType(), saved.GetSpectrumType());
        EXPECT_EQ(read.GetWavelength()(0), AsWritten(saved.GetWavelength()(0)));
        EXPECT_EQ(read.GetLinearPolarRate(), saved.GetLinearPolarRate());
        EXPECT_EQ(ElementText(read), text);
    }
}

// The intensity ratio is not restored: a tube saved with 0.6 comes back with 0.5.
TEST(RadiationXml, ATubeComesBackWithTheDefaultRatioAndTheSavedWavelength)
{
    Radiation saved;
    saved.SetXRayTube("Cu", 0.6f);
    Radiation reference;
    reference.SetXRayTube("Cu", 0.5f);
    Radiation read;
    ASSERT_TRUE(ReadElement(read, ElementText(saved)));
    EXPECT_EQ(read.GetXRayTubeName(), "Cu");
    EXPECT_EQ(read.GetTubeAlpha2Alpha1Ratio(), 0.5f);
    EXPECT_EQ(read.GetTubeDeltaLambda(), reference.GetTubeDeltaLambda());
    EXPECT_EQ(read.GetWavelength()(0), AsWritten(saved.GetWavelength()(0)));
    // Shows that the ratio affects the wavelength, so the check above can tell the saved
    // wavelength from the one that a ratio of 0.5 would give.
    EXPECT_NE(saved.GetWavelength()(0), reference.GetWavelength()(0));
}

TEST(RadiationXml, AnUnknownTubeIsWarnedAboutAndTheBodyDecides)
{
    ScopedWorkDir dir;  // the default emergency save would write here
    ConsoleCapture console;
    Radiation read;
    // The old tube name must survive the unknown one, while the body switches the type, spectrum
    // and wavelength.
    read.SetXRayTube("Mo", 0.5f);
    XmlWarningCollector warnings;
    ASSERT_TRUE(ReadElement(read, "<Radiation XRayTube=\"Xx\">\n"
                                  "  <Option Name=\"Radiation\" Choice=\"0\" ChoiceName=\"Neutron\"/>\n"
                                  "  <Option Name=\"Spectrum\" Choice=\"0\" ChoiceName=\"Monochromatic\"/>\n"
                                  "  <Option Name=\"Unknown\" Choice=\"1\"/>\n"
                                  "  <Par Name=\"Other\">3</Par>\n"
                                  "  <Par Refined=\"0\" Limited=\"1\" Min=\"0.05\" Max=\"20\" Name=\"Wavelength\">2.5</Par>\n"
                                  "</Radiation>"));
    // The list holds one warning, so the unknown option and parameter in the body are skipped
    // silently.
    EXPECT_EQ(warnings.Take(),
              std::vector<std::string>{"Radiation::ReadXML(): no X-ray tube line for XRayTube=\"Xx\"; ignored"});
    // An empty directory shows that the failed tube lookup did not leave an emergency save behind.
    EXPECT_TRUE(dir.FileNames().empty());
    EXPECT_EQ(read.GetRadiationType(), 0);
    EXPECT_EQ(read.GetSpectrumType(), 0);
    EXPECT_EQ(read.GetWavelength()(0), 2.5f);
    EXPECT_EQ(read.GetXRayTubeName(), "Mo");
}
