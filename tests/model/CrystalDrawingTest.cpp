// What the crystal and its atoms issue to the draw sink.
#include "PointCrystal.h"

#include "model/Atom.h"
#include "model/ScatteringPowerAtom.h"
#include "support/RecordingDrawSink.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Tessera;
using Testing::PointCrystal;

namespace {

// The limits reach a tenth of a cell past either side: in P1 an atom at 0.5 appears once, one at
// 0.05 would appear again at 1.05.
void DrawView(const Crystal& crystal) { crystal.DrawOpenGL(false, -0.1f, 1.1f, -0.1f, 1.1f, -0.1f, 1.1f); }

// The enantiomer option's choice, as the crystal window sets it.
void SetEnantiomer(Crystal& crystal, long choice)
{
    // Looked up by name, so the order of the options does not matter. If no option has that name
    // nothing is set, and the mirror test fails on the values it compares.
    for (int i = 0; i < crystal.GetOptionCount(); ++i)
        if (crystal.GetOption(i).GetName() == "Display Enantiomer") crystal.GetOption(i).SetChoice(choice);
}

} // namespace

TEST(CrystalDrawing, CellThenOneAtomInP1)
{
    PointCrystal crystal("P1", 10, 11, 12);
    ScatteringPowerAtom* sodium = crystal.AddAtomPower("Na", "Na", 1);
    crystal.AddAtom(0.5f, 0.5f, 0.5f, "Na1", sodium);
    RecordingDrawSink sink;
    DrawView(*crystal);
    // Neighbouring calls of one kind are joined as "x3". The cell comes first, up to Lines; from
    // PolygonModeFill on it is the atom, and the two closing pops end the atom's matrix and then
    // the cell's.
    const std::vector<std::string> expected = {
        "Material x3", "Shininess", "PushMatrix", "Label x3", "Translate", "Lines", "PolygonModeFill",
        "Material", "PushMatrix", "Translate", "Sphere", "PopMatrix x2"};
    EXPECT_EQ(sink.KindRuns(), expected);
    EXPECT_TRUE(sink.PushPopBalanced());
    // Twelve edges of nine floats: two ends and a normal.
    EXPECT_EQ(sink.CallsOf("Lines")[0].values.size(), 12u * 9);
    // The fourth value of a Label call is its character code.
    const std::string labels = {char(sink.CallsOf("Label")[0].values[3]), char(sink.CallsOf("Label")[1].values[3]),
                                char(sink.CallsOf("Label")[2].values[3])};
    EXPECT_EQ(labels, "abc");

    // The atom in its power's colour, opaque, with a third of its radius.
    const DrawCall colour = sink.CallsOf("Material")[3];
    // Index 3 above, because the first three Material calls belong to the cell. Likewise the
    // atom's Translate below is number 1, after the one that centres the cell.
    const float* rgb = sodium->GetRGBColour();
    EXPECT_EQ(colour.values, (std::vector<float>{float(DrawFace::Front), float(MaterialProperty::AmbientAndDiffuse),
                                                 rgb[0], rgb[1], rgb[2], 1.0f}));
    EXPECT_EQ(sink.CallsOf("Sphere")[0].values, (std::vector<float>{sodium->GetRadius() / 3, 10, 10}));
    const DrawCall at = sink.CallsOf("Translate")[1];
    // Cartesian angstrom: half of 10, 11 and 12.
    EXPECT_NEAR(at.values[0], 5.0f, 1e-5);
    EXPECT_NEAR(at.values[1], 5.5f, 1e-5);
    EXPECT_NEAR(at.values[2], 6.0f, 1e-5);
}

TEST(CrystalDrawing, EnantiomerMirrorsLabelsCellAndAtoms)
{
    PointCrystal crystal("P1", 10, 11, 12);
    crystal.AddAtom(0.2f, 0.5f, 0.5f, "Na1", crystal.AddAtomPower("Na", "Na", 1));
    RecordingDrawSink sink;
    DrawView(*crystal);
    // A copy, since Clear and the second drawing change what the sink holds.
    const std::vector<DrawCall> direct = sink.Calls();
    sink.Clear();
    SetEnantiomer(*crystal, 1);
    DrawView(*crystal);
    const std::vector<DrawCall> expected = MirroredThroughX(direct);
    const std::vector<DrawCall>& mirrored = sink.Calls();
    // Fatal on a mismatch, because the loop indexes both lists by the length of one.
    ASSERT_EQ(mirrored.size(), expected.size());
    // Compared without tolerance: mirroring may change signs but must not bring in any rounding.
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(mirrored[i].values, expected[i].values) << i << " " << expected[i].kind;
}

TEST(CrystalDrawing, DummyAtomsAndAMissingSinkDrawNothing)
{
    PointCrystal crystal("P1", 10, 11, 12);
    // An atom made without a scattering power is a dummy. The crystal owns it from here on.
    crystal->AddScatterer(new Atom);
    {
        // The inner scope ends the sink's life, after which no sink is current and the last
        // drawing has nowhere to go.
        RecordingDrawSink sink;
        DrawView(*crystal);
        EXPECT_TRUE(sink.CallsOf("Sphere").empty());
        // These three are the cell's own; a fourth would mean that the dummy had been given a
        // colour.
        EXPECT_EQ(sink.CallsOf("Material").size(), 3u);
    }
    EXPECT_EQ(CurrentDrawSink(), nullptr);
    crystal.AddAtom(0.5f, 0.5f, 0.5f, "Na1", crystal.AddAtomPower("Na", "Na", 1));
    DrawView(*crystal);  // no sink: returns at once
}
