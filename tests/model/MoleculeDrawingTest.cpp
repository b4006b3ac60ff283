// What a Z-matrix molecule issues to the draw sink: spheres and bond sticks
// for every image whose row 0 lies inside the view's limits.
#include "PointCrystal.h"

#include "model/ZScatterer.h"
#include "support/ConsoleCapture.h"
#include "support/RecordingDrawSink.h"

#include <gtest/gtest.h>

#include <numbers>
#include <string>
#include <vector>

using namespace Tessera;
using Testing::PointCrystal;

namespace {

constexpr float Degree = std::numbers::pi_v<float> / 180;

// In a rectangular P1 cell of 10 x 11 x 12 A.
class MoleculeDrawingTest : public ::testing::Test {
protected:
    MoleculeDrawingTest() : crystal_("P1", 10, 11, 12), carbon_(crystal_.AddAtomPower("C", "C", 1)) {}

    // Row 0 at (x, y, z), then each row bonded to the one before it, the
    // chain bent by 110 degrees and turned by 60; rows without a power are dummies.
    ZScatterer& Chain(float x, float y, float z, const std::vector<ScatteringPower*>& powers, float length = 1.5f)
    {
        ConsoleCapture quiet;
        auto* molecule = new ZScatterer("chain", *crystal_, x, y, z, 0, 0, 0);
        for (std::size_t i = 0; i < powers.size(); ++i) {
            const long n = static_cast<long>(i);
            molecule->AddAtom(std::string("R").append(std::to_string(i)), powers[i], n > 0 ? n - 1 : 0, length,
                              n > 1 ? n - 2 : 0, 110 * Degree, n > 2 ? n - 3 : 0, 60 * Degree, 1);
        }
        crystal_->AddScatterer(molecule);
        return *molecule;
    }

    static void DrawView(const Scatterer& s) { s.DrawOpenGL(false, -0.1f, 1.1f, -0.1f, 1.1f, -0.1f, 1.1f, false); }

    PointCrystal crystal_;
    ScatteringPowerAtom* carbon_;
};

} // namespace

TEST_F(MoleculeDrawingTest, AtomMoleculeAndCellInOrder)
{
    crystal_.AddAtom(0.5f, 0.5f, 0.5f, "C0", carbon_);
    Chain(0.3f, 0.4f, 0.5f, {carbon_, carbon_, carbon_});
    RecordingDrawSink sink;
    crystal_->DrawOpenGL(false, -0.1f, 1.1f, -0.1f, 1.1f, -0.1f, 1.1f);
    const std::vector<std::string> bonded = {"Material", "PushMatrix", "Translate", "Sphere", "Material",
                                             "Colour", "Rotate", "Cylinder", "PopMatrix"};
    std::vector<std::string> expected = {
        "Material", "Material", "Material", "Shininess", "PushMatrix", "Label", "Label", "Label",
        "Translate", "Lines", "PolygonModeFill",
        // the atom, then the molecule's row 0
        "Material", "PushMatrix", "Translate", "Sphere", "PopMatrix",
        "Material", "PushMatrix", "Translate", "Sphere", "PopMatrix"};
    for (int row = 1; row < 3; ++row) expected.insert(expected.end(), bonded.begin(), bonded.end());
    expected.push_back("PopMatrix");
    std::vector<std::string> kinds;
    for (const DrawCall& call : sink.Calls()) kinds.push_back(call.kind);
    EXPECT_EQ(kinds, expected);
    EXPECT_TRUE(sink.PushPopBalanced());

    // Bond sticks: grey, white current colour, 0.1 A thick, as long as the bond.
    const std::vector<DrawCall> sticks = sink.CallsOf("Cylinder");
    ASSERT_EQ(sticks.size(), 2u);
    EXPECT_EQ(sticks[0].values, (std::vector<float>{0.1f, 0.1f, sticks[0].values[2], 10, 1}));
    EXPECT_NEAR(sticks[0].values[2], 1.5f, 1e-5);
    EXPECT_EQ(sink.CallsOf("Colour")[0].values, (std::vector<float>{1, 1, 1}));
    EXPECT_EQ(sink.CallsOf("Material")[7].values, (std::vector<float>{float(DrawFace::Front),
                                                                      float(MaterialProperty::AmbientAndDiffuse),
                                                                      0.5f, 0.5f, 0.5f, 1}));
}

TEST_F(MoleculeDrawingTest, DummyRowsHaveNoSphereAndNoBond)
{
    // Row 1 is a dummy: row 2 is bonded to it.
    const ZScatterer& molecule = Chain(0.5f, 0.5f, 0.5f, {carbon_, nullptr, carbon_});
    RecordingDrawSink sink;
    DrawView(molecule);
    EXPECT_EQ(sink.CallsOf("Sphere").size(), 2u);
    EXPECT_EQ(sink.CallsOf("Cylinder").size(), 0u);
    EXPECT_TRUE(sink.PushPopBalanced());
}

TEST_F(MoleculeDrawingTest, ImagesFollowRowZeroOnly)
{
    struct Case {
        const char* name;
        float x;
        float length;
        std::vector<float> drawnX;  // Cartesian x of row 0, then row 1, per drawn image
    };
    const Case cases[] = {
        {"near the a face: also moved by +a", 0.05f, 1.5f, {0.5f, 2.0f, 10.5f, 12.0f}},
        {"in the middle", 0.5f, 1.5f, {5.0f, 6.5f}},
        // Row 1 beyond the limits, at 1.2 a: drawn there, not brought back into the cell.
        {"row 1 sticks out", 0.5f, 7.0f, {5.0f, 12.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ZScatterer& molecule = Chain(c.x, 0.5f, 0.5f, {carbon_, carbon_}, c.length);
        RecordingDrawSink sink;
        DrawView(molecule);
        const std::vector<DrawCall> at = sink.CallsOf("Translate");
        ASSERT_EQ(at.size(), c.drawnX.size());
        for (std::size_t i = 0; i < at.size(); ++i) EXPECT_NEAR(at[i].values[0], c.drawnX[i], 1e-4) << i;
    }
}

TEST_F(MoleculeDrawingTest, OnlyIndependentDrawsTheMoleculeOnceWhereItIs)
{
    const ZScatterer& molecule = Chain(1.5f, 0.5f, 0.5f, {carbon_, carbon_});
    RecordingDrawSink sink;
    molecule.DrawOpenGL(true, 0, 1, 0, 1, 0, 1, false);
    const std::vector<DrawCall> at = sink.CallsOf("Translate");
    ASSERT_EQ(at.size(), 2u);
    EXPECT_NEAR(at[0].values[0], 15.0f, 1e-4);
    EXPECT_NEAR(at[1].values[0], 16.5f, 1e-4);
}

TEST_F(MoleculeDrawingTest, EnantiomerMirrorsSpheresAndSticks)
{
    const ZScatterer& molecule = Chain(0.3f, 0.4f, 0.5f, {carbon_, carbon_, carbon_, carbon_});
    RecordingDrawSink sink;
    DrawView(molecule);
    const std::vector<DrawCall> expected = MirroredThroughX(sink.Calls());
    sink.Clear();
    molecule.DrawOpenGL(false, -0.1f, 1.1f, -0.1f, 1.1f, -0.1f, 1.1f, true);
    ASSERT_EQ(sink.Calls().size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(sink.Calls()[i].values, expected[i].values) << i << " " << expected[i].kind;
}
