// What a Z-matrix molecule issues to the draw sink: spheres and bond sticks,
// or a polyhedron's faces, for every image whose row 0 lies inside the
// view's limits.
#include "PointCrystal.h"

#include "model/ZPolyhedron.h"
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

    // A polyhedron about (0.5, 0.5, 0.5), turned so that no face is special.
    ZPolyhedron& Polyhedron(long type)
    {
        ConsoleCapture quiet;
        auto* polyhedron = new ZPolyhedron(type, *crystal_, 0.5f, 0.5f, 0.5f, "poly", *carbon_, *carbon_, 2, 1,
                                           0.3f, 0.2f, 0.1f);
        crystal_->AddScatterer(polyhedron);
        return *polyhedron;
    }

    static void DrawView(const Scatterer& s) { s.DrawOpenGL(false, -0.1f, 1.1f, -0.1f, 1.1f, -0.1f, 1.1f, false); }

    PointCrystal crystal_;
    ScatteringPowerAtom* carbon_;
};

} // namespace

TEST_F(MoleculeDrawingTest, AtomMoleculeAndPolyhedronAfterTheCellInOrder)
{
    crystal_.AddAtom(0.5f, 0.5f, 0.5f, "C0", carbon_);
    Chain(0.3f, 0.4f, 0.5f, {carbon_, carbon_, carbon_});
    Polyhedron(0);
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
    // The tetrahedron: four faces, each filled, then outlined.
    for (int face = 0; face < 4; ++face)
        expected.insert(expected.end(), {"Material", "Triangle", "Material", "LineLoop"});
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

TEST_F(MoleculeDrawingTest, FacesPointOutwardMirroredOrNot)
{
    struct Case {
        long type;
        std::size_t faces;
    };
    for (const Case c : {Case{0, 4}, Case{1, 8}}) {
        const ZPolyhedron& polyhedron = Polyhedron(c.type);
        for (bool mirrored : {false, true}) {
            SCOPED_TRACE(std::to_string(c.type) + (mirrored ? " mirrored" : ""));
            RecordingDrawSink sink;
            polyhedron.DrawOpenGL(false, -0.1f, 1.1f, -0.1f, 1.1f, -0.1f, 1.1f, mirrored);
            const std::vector<DrawCall> faces = sink.CallsOf("Triangle");
            ASSERT_EQ(faces.size(), c.faces);
            // The centre, row 0, as drawn.
            const Point3 centre{(mirrored ? -5.0f : 5.0f), 5.5f, 6.0f};
            for (const DrawCall& face : faces) {
                const std::vector<float>& v = face.values;
                const Point3 n{v[0], v[1], v[2]}, a{v[3], v[4], v[5]}, b{v[6], v[7], v[8]}, d{v[9], v[10], v[11]};
                const Point3 middle{(a.x + b.x + d.x) / 3 - centre.x, (a.y + b.y + d.y) / 3 - centre.y,
                                    (a.z + b.z + d.z) / 3 - centre.z};
                EXPECT_GT(n.x * middle.x + n.y * middle.y + n.z * middle.z, 0);
                // Normal to the face.
                EXPECT_NEAR(n.x * (b.x - a.x) + n.y * (b.y - a.y) + n.z * (b.z - a.z), 0, 1e-4);
                EXPECT_NEAR(n.x * (d.x - a.x) + n.y * (d.y - a.y) + n.z * (d.z - a.z), 0, 1e-4);
            }
            // Filled in the central atom's colour on both sides.
            const DrawCall fill = sink.CallsOf("Material")[0];
            EXPECT_EQ(fill.values[0], float(DrawFace::FrontAndBack));
            EXPECT_EQ(fill.values[2], carbon_->GetRGBColour()[0]);
        }
    }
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
