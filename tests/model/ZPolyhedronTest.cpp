// Coordination polyhedra: the geometry of the eleven shapes in any
// orientation, and what the constructor builds or refuses.
#include "PointCrystal.h"

#include "model/Crystal.h"
#include "model/ScatteringPowerAtom.h"
#include "model/ZPolyhedron.h"
#include "refinable/RefParType.h"
#include "refinable/RefinableObjRegistries.h"
#include "refinable/TesseraException.h"
#include "support/ConsoleCapture.h"
#include "support/ScopedSaveFunction.h"

#include <gtest/gtest.h>

#include <cmath>
#include <array>
#include <limits>
#include <numbers>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using namespace Tessera;

namespace {

// Installed through ScopedSaveFunction while exceptions are provoked; it reports success and
// writes nothing.
bool SaveNothing() { return true; }

struct Vec {
    double x, y, z;
};
Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
double Dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec Cross(Vec a, Vec b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double Norm(Vec a) { return std::sqrt(Dot(a, a)); }
// Rounding can push the cosine of parallel or opposite vectors just past 1 in size, where acos
// gives NaN. A NaN fails every tolerance test, so the clamp keeps such angles countable.
double AngleDegrees(Vec a, Vec b) { return std::acos(std::clamp(Dot(a, b) / (Norm(a) * Norm(b)), -1.0, 1.0)) * 180 / M_PI; }

// A cubic P1 crystal holding Si and O.
class PolyhedronCrystal {
public:
    PolyhedronCrystal() : crystal_("P1", 10, 10, 10)
    {
        ConsoleCapture quiet;
        si_ = new ScatteringPowerAtom("Si", "Si", 1.0f);
        o_ = new ScatteringPowerAtom("O", "O", 1.0f);
        crystal_->AddScatteringPower(si_);
        crystal_->AddScatteringPower(o_);
    }
    // Built quietly and owned by the crystal.
    ZPolyhedron& Add(long type, float d, float phi = 0, float chi = 0, float psi = 0,
                     const std::string& name = "T")
    {
        // Silences the constructor's output until the function returns.
        ConsoleCapture quiet;
        auto* p = new ZPolyhedron(type, *crystal_, 0.3f, 0.4f, 0.5f, name, *si_, *o_, d, 0.5f, phi, chi,
                                  psi);
        crystal_->AddScatterer(p);
        return *p;
    }
    Crystal& crystal() { return *crystal_; }
    ScatteringPowerAtom& si() { return *si_; }
    ScatteringPowerAtom& o() { return *o_; }

private:
    Testing::PointCrystal crystal_;
    // Raw pointers that are never deleted here. They are handed to the crystal on construction and
    // serve later as constructor arguments and for identity checks.
    ScatteringPowerAtom* si_;
    ScatteringPowerAtom* o_;
};

// Entry i is row i of the Z-matrix, rows without a scattering power included, so row numbers index
// the result directly. Values are copied to double, which keeps the measuring arithmetic from
// adding float rounding.
std::vector<Vec> Positions(const ZScatterer& molecule)
{
    const CrystVector<float>& x = molecule.GetCartesianX();
    const CrystVector<float>& y = molecule.GetCartesianY();
    const CrystVector<float>& z = molecule.GetCartesianZ();
    std::vector<Vec> p;
    for (long i = 0; i < x.GetElementCount(); ++i) p.push_back({x(i), y(i), z(i)});
    return p;
}

struct Multiple {
    double value;  // distance as a multiple of d, or angle in degrees
    int count;
};

// Expected geometry of one type. Rows count the whole Z-matrix and components leave out a dummy
// axis row, so a difference between the two says that row 1 is that axis. Distances are in units
// of d, which makes the entries independent of the size chosen.
struct ShapeCase {
    long type;
    int rows;
    int components;
    std::vector<Multiple> ligandDistances;  // pairs of ligands at value * d
    int angleRow;                           // row the angles are measured from at the centre, or -1
    std::vector<Multiple> angles;
    bool planarPerpendicularToAxis;
    std::vector<std::pair<int, int>> parallelToAxis;  // row pairs along the axis
    std::vector<std::pair<int, int>> opposite = {};   // row pairs at 2 d
};

// Counts each unordered pair once; `ligands` holds row numbers into p. Six ligands make 15 pairs,
// which for type 1 split into 12 at sqrt(2) d and 3 at 2 d.
int CountPairsAt(const std::vector<Vec>& p, const std::vector<int>& ligands, double distance, double tolerance)
{
    int count = 0;
    for (std::size_t i = 0; i < ligands.size(); ++i)
        for (std::size_t j = i + 1; j < ligands.size(); ++j)
            if (std::abs(Norm(p[ligands[i]] - p[ligands[j]]) - distance) < tolerance) ++count;
    return count;
}

} // namespace

// Builds each shape in three orientations and expects the same distances and angles from all of
// them, since a rotation must not change either.
TEST(ZPolyhedron, ShapesHoldInEveryOrientation)
{
    const double s2 = std::sqrt(2.0);
    // Distances and angles left out of a row are not checked: type 9 has 66 ligand pairs, of which
    // 30 + 6 are listed. 1.6330 is sqrt(8/3), the edge of a tetrahedron with its corners at
    // distance 1 from the centre, and 1.7321 is sqrt(3), the side of such a triangle.
    const std::vector<ShapeCase> cases = {
        {0, 5, 5, {{1.6330, 6}}, -1, {}, false, {}},
        {1, 7, 7, {{s2, 12}, {2.0, 3}}, -1, {}, false, {}, {{1, 6}, {2, 5}, {3, 4}}},
        {2, 6, 5, {{s2, 4}, {2.0, 2}}, -1, {}, true, {}},
        {3, 10, 9, {{1.0, 8}, {s2, 8}}, -1, {}, false, {}},
        {4, 10, 9, {{1.0, 8}, {1.5142, 8}}, -1, {}, false, {}},
        {5, 10, 10, {}, 1, {{70, 4}, {145, 4}}, false, {}},
        {6, 11, 11, {}, 1, {{60, 4}, {120, 4}, {180, 1}}, false, {}},
        {7, 8, 7, {{1.4188, 6}, {1.1472, 3}}, -1, {}, false, {{2, 5}, {3, 6}, {4, 7}}},
        {8, 11, 10, {}, 1, {{55, 3}, {125, 3}, {90, 3}}, false, {}},
        {9, 13, 13, {{1.0515, 30}, {2.0, 6}}, -1, {}, false, {}},
        {10, 5, 4, {{1.7321, 3}}, -1, {}, true, {}},
    };
    const float orientations[][3] = {{0, 0, 0}, {0.3f, 1.1f, -0.7f}, {2.0f, -0.4f, 0.9f}};
    const double d = 2.0;
    PolyhedronCrystal crystal;
    for (const ShapeCase& c : cases) {
        for (const auto& o : orientations) {
            // The three orientations differ in phi, so phi alone identifies the failing one.
            SCOPED_TRACE("type " + std::to_string(c.type) + " phi " + std::to_string(o[0]));
            ZPolyhedron& poly = crystal.Add(c.type, float(d), o[0], o[1], o[2]);
            // Must stop the test on a mismatch, because the row numbers below index the positions
            // unchecked.
            ASSERT_EQ(poly.GetZAtomRegistry().GetCount(), c.rows);
            EXPECT_EQ(poly.GetComponentCount(), c.components);
            const std::vector<Vec> p = Positions(poly);
            // Row 0 is the centre. Type 2 has 6 rows and 5 components, so row 1 is the axis and
            // the ligands are rows 2 to 5; type 0 has 5 of both, so they are rows 1 to 4.
            const bool axis = c.rows != c.components;
            std::vector<int> ligands;
            for (int i = axis ? 2 : 1; i < c.rows; ++i) {
                ligands.push_back(i);
                EXPECT_NEAR(Norm(p[i] - p[0]), d, 1e-4) << "row " << i;
            }
            for (const Multiple& m : c.ligandDistances)
                EXPECT_EQ(CountPairsAt(p, ligands, m.value * d, 1e-4 * d), m.count) << m.value;
            // Type 5 measures from ligand row 1, leaving 8 others as 4 + 4; type 8 measures from
            // the axis row, so all 9 ligands count as 3 + 3 + 3.
            for (const Multiple& m : c.angles) {
                int count = 0;
                for (int i : ligands)
                    if (i != c.angleRow
                        && std::abs(AngleDegrees(p[i] - p[0], p[c.angleRow] - p[0]) - m.value) < 1e-3)
                        ++count;
                EXPECT_EQ(count, m.count) << m.value << " degrees";
            }
            // Used only for types 2, 7 and 10, where row 1 is the axis. In the other types this
            // vector may point to a ligand.
            const Vec axisDirection = p[1] - p[0];
            if (c.planarPerpendicularToAxis) {
                for (int i : ligands) EXPECT_NEAR(Dot(p[i] - p[0], axisDirection), 0, 1e-4) << "row " << i;
            }
            // Both ligands lie at d from the centre, so a separation of 2 d is possible only on a
            // straight line through it.
            for (const auto& [i, j] : c.opposite) EXPECT_NEAR(Norm(p[j] - p[i]), 2 * d, 1e-4 * d);
            // The cross product vanishes for either direction along the axis, so the order within
            // a pair does not matter.
            for (const auto& [i, j] : c.parallelToAxis)
                EXPECT_NEAR(Norm(Cross(p[j] - p[i], axisDirection)), 0, 1e-4) << i << "-" << j;
        }
    }
}

TEST(ZPolyhedron, TetrahedronEdgeAtOtherDistance)
{
    PolyhedronCrystal crystal;
    const std::vector<Vec> p = Positions(crystal.Add(0, 1.6f, 0.7f, -1.2f, 2.5f));
    // The edge is sqrt(8/3) times the distance: 1.6330 * 1.6 = 2.6128. A shape that failed to
    // scale with d would show here.
    for (int i = 1; i <= 4; ++i)
        for (int j = i + 1; j <= 4; ++j) EXPECT_NEAR(Norm(p[i] - p[j]), 2.6128, 1e-4);
}

TEST(ZPolyhedron, RowsNamesOccupanciesAndFaces)
{
    struct Case {
        long type;
        std::vector<std::string> names;  // empty: not checked
        // Unlike empty names, an empty list is checked: the polyhedron must then have no faces.
        std::vector<std::array<long, 3>> faces;
    };
    // Ligand names start at O1 for types 0 and 2 but at O0 for types 7 and 9. The octahedron's
    // faces take one ligand from each opposite pair (1,6), (2,5), (3,4), which gives 2 * 2 * 2 =
    // 8; the tetrahedron's are the 4 triples of its 4 ligands.
    const Case cases[] = {
        {0, {"T_Si", "T_O1", "T_O2", "T_O3", "T_O4"}, {{1, 2, 3}, {1, 2, 4}, {1, 3, 4}, {2, 3, 4}}},
        {1,
         {},
         {{1, 2, 3}, {1, 2, 4}, {1, 5, 3}, {1, 5, 4}, {6, 2, 3}, {6, 2, 4}, {6, 5, 3}, {6, 5, 4}}},
        {2, {"T_Si", "T_X", "T_O1", "T_O2", "T_O3", "T_O4"}, {}},
        {3, {}, {}},
        {4, {}, {}},
        {5, {}, {}},
        {6, {}, {}},
        {7, {"T_Si", "T_X", "T_O0", "T_O1", "T_O2", "T_O3", "T_O4", "T_O5"}, {}},
        {8, {}, {}},
        {9,
         {"T_Si", "T_O0", "T_O1", "T_O2", "T_O3", "T_O4", "T_O5", "T_O6", "T_O7", "T_O8", "T_O9", "T_O10",
          "T_O11"},
         {}},
        {10, {}, {}},
    };
    PolyhedronCrystal crystal;
    for (const Case& c : cases) {
        SCOPED_TRACE("type " + std::to_string(c.type));
        // The power names at construction make the row names.
        crystal.o().SetName("O");
        ZPolyhedron& poly = crystal.Add(c.type, 2.0f);
        // Shows that the rows keep the names they were built with: one composed on demand would
        // now read T_Oxide1. The next pass sets the name back before building.
        crystal.o().SetName("Oxide");
        const ObjRegistry<ZAtom>& rows = poly.GetZAtomRegistry();
        EXPECT_EQ(poly.GetObjectType(), "ZScatterer");
        EXPECT_EQ(poly.GetPolyhedronType(), c.type);
        for (std::size_t i = 0; i < c.names.size(); ++i) EXPECT_EQ(rows.Get(long(i))->GetName(), c.names[i]);
        // A null scattering power identifies the dummy axis row, which scatters nothing and only
        // gives the other rows a reference.
        const bool axis = rows.Get(1)->GetScatteringPower() == nullptr;
        EXPECT_EQ(axis, c.type == 2 || c.type == 3 || c.type == 4 || c.type == 7 || c.type == 8 || c.type == 10);
        EXPECT_EQ(rows.Get(0)->GetScatteringPower(), &crystal.si());
        for (long i = 0; i < rows.GetCount(); ++i) {
            const ZAtom& row = *rows.Get(i);
            const bool isAxis = axis && i == 1;
            if (isAxis) {
                EXPECT_EQ(row.GetName(), "T_X");
                EXPECT_EQ(row.GetBondLength(), 1.0f);
            }
            // Only the axis rows of types 7 and 8 have occupancy 0; the axis rows of the other
            // types have 1, like real atoms.
            EXPECT_EQ(row.GetOccupancy(), isAxis && (c.type == 7 || c.type == 8) ? 0.0f : 1.0f) << "row " << i;
            if (i > 0 && !isAxis) {
                EXPECT_EQ(row.GetScatteringPower(), &crystal.o());
                // Every ligand is bonded directly to the centre, so its bond length is the
                // distance d itself.
                EXPECT_EQ(row.GetBondAtom(), 0);
                EXPECT_EQ(row.GetBondLength(), 2.0f);
            }
        }
        const CrystMatrix<long>& faces = poly.GetFaceTable();
        // The loop below reads the table by the expected size, so a smaller table must end the
        // test here.
        ASSERT_EQ(faces.GetRowCount(), long(c.faces.size()));
        for (std::size_t f = 0; f < c.faces.size(); ++f)
            for (int k = 0; k < 3; ++k) EXPECT_EQ(faces(long(f), k), c.faces[f][std::size_t(k)]);
    }
}

TEST(ZPolyhedron, NarrowLimitsAroundTheIdealShape)
{
    PolyhedronCrystal crystal;
    ZPolyhedron& poly = crystal.Add(4, 2.0f);
    const RefinablePar& length = *poly.GetPar(poly.GetZAtomRegistry().Get(5)->GetBondLengthAddress());
    EXPECT_EQ(length.GetMin(), 1.8f);
    EXPECT_EQ(length.GetMax(), 2.2f);
    for (long i = 0; i < poly.GetParameterCount(); ++i) {
        const RefinablePar& par = poly.GetPar(i);
        const bool geometry = par.GetType() == ParTypeBondLength || par.GetType() == ParTypeBondAngle
                              || par.GetType() == ParTypeDihedralAngle;
        // Occupancies are limited too, but their bounds are not checked here; every other kind of
        // parameter must be free of limits.
        EXPECT_EQ(par.HasLimits(), geometry || par.GetType() == ParTypeOccupancy) << par.GetName();
        if (!geometry) continue;
        EXPECT_FLOAT_EQ(par.GetMin(), par.GetValue() - 0.2f) << par.GetName();
        EXPECT_FLOAT_EQ(par.GetMax(), par.GetValue() + 0.2f) << par.GetName();
    }
}

TEST(ZPolyhedron, IcosahedronReferences)
{
    PolyhedronCrystal crystal;
    const ZPolyhedron& poly = crystal.Add(9, 2.0f);
    struct Reference {
        int angle, dihedral;
    };
    // Indexed by row; the entry for row 0 only keeps the numbering aligned. Rows 2 to 6 take their
    // angle from row 1 and rows 8 to 12 from row 7, and in each group the later rows take their
    // dihedral from the first.
    const Reference expected[] = {{0, 0}, {0, 0}, {1, 1}, {1, 2}, {1, 2}, {1, 2}, {1, 2},
                                  {1, 0}, {7, 3}, {7, 8}, {7, 8}, {7, 8}, {7, 8}};
    for (int i = 1; i < 13; ++i) {
        EXPECT_EQ(poly.GetAtomAngleAtom(i), expected[i].angle) << "row " << i;
        EXPECT_EQ(poly.GetAtomDihedAtom(i), expected[i].dihedral) << "row " << i;
    }
    // With the centre as bond row and row 1 as angle row, an angle of pi puts row 7 straight
    // opposite row 1. Row 8 then starts the second group across the axis from row 3, its dihedral
    // row.
    EXPECT_FLOAT_EQ(poly.GetAtomAngle(7), std::numbers::pi_v<float>);
    EXPECT_FLOAT_EQ(poly.GetAtomDihedAng(8), std::numbers::pi_v<float>);
}

TEST(ZPolyhedron, RefusesUnknownTypesBadDistancesAndCopies)
{
    const ScopedSaveFunction noSave(&SaveNothing);
    PolyhedronCrystal crystal;
    struct Case {
        long type;
        float distance;
        const char* message;
    };
    const char* unknown = "ZPolyhedron::ZPolyhedron():Unknown Polyhedra type !";
    const char* badDistance = "ZPolyhedron::ZPolyhedron(): the distance must be a positive number";
    // NaN and infinity need their own cases: NaN compares false with everything, so a plain test
    // for d <= 0 would let it pass, and infinity is greater than 0.
    const Case cases[] = {{11, 2.0f, unknown},
                          {-1, 2.0f, unknown},
                          {0, 0.0f, badDistance},
                          {1, -1.0f, badDistance},
                          {0, std::numeric_limits<float>::quiet_NaN(), badDistance},
                          {0, std::numeric_limits<float>::infinity(), badDistance}};
    for (const Case& c : cases) {
        // Counts are taken before each attempt, so that anything a throwing constructor leaves
        // registered shows up as a difference.
        const long scatterers = ScattererRegistry().GetCount();
        const long refinables = RefinableObjRegistry.GetCount();
        ConsoleCapture console;
        try {
            // Built on the stack, so a polyhedron accepted by mistake is destroyed before the
            // counts are compared.
            ZPolyhedron poly(c.type, crystal.crystal(), 0, 0, 0, "T", crystal.si(), crystal.o(), c.distance, 1, 0,
                             0, 0);
            ADD_FAILURE() << "type " << c.type << " distance " << c.distance << " accepted";
        } catch (const TesseraException& e) {
            EXPECT_EQ(e.Message(), c.message);
        }
        // The constructor reports each row on the console, so a silent console shows that the
        // arguments were refused before any row was built.
        EXPECT_EQ(console.Text().find("Added atom:"), std::string::npos) << "a row was added";
        EXPECT_EQ(ScattererRegistry().GetCount(), scatterers);
        EXPECT_EQ(RefinableObjRegistry.GetCount(), refinables);
    }
    const ZPolyhedron& poly = crystal.Add(0, 2.0f);
    // Taken after the original was added, so only remains of the failed copy could change it.
    const long scatterers = ScattererRegistry().GetCount();
    ConsoleCapture console;
    try {
        // Clone is expected to throw before delete runs; the delete only frees a copy that was
        // made after all.
        delete poly.Clone();
        ADD_FAILURE() << "cloned";
    } catch (const TesseraException& e) {
        // The message is compared in full, including its run of blanks.
        EXPECT_EQ(e.Message(),
                  "ZScatterer::ZScatterer(&old): the copy of all atoms has    not been implemented yet...");
    }
    EXPECT_EQ(ScattererRegistry().GetCount(), scatterers);
}
