// The drawing of a Z-matrix molecule: every symmetry image whose row 0 falls
// inside the view's limits, as spheres and bond sticks along the Z-matrix
// tree or, for a molecule with a face table (a polyhedron), as faces.
#include "model/ZScatterer.h"

#include "model/Crystal.h"
#include "model/DrawPlacement.h"
#include "model/ScatteringPower.h"

#include <vector>

namespace Tessera {
namespace {

constexpr float Grey[4] = {0.5f, 0.5f, 0.5f, 1.0f};
constexpr float Black[4] = {0.0f, 0.0f, 0.0f, 1.0f};

void SetColour(DrawSink& sink, DrawFace face, const float* rgb)
{
    const float colour[4] = {rgb[0], rgb[1], rgb[2], 1.0f};
    sink.Material(face, MaterialProperty::AmbientAndDiffuse, colour);
}

// One image of the molecule, with p[i] the Cartesian position of row i.
void DrawMoleculeImage(DrawSink& sink, const ObjRegistry<ZAtom>& rows, const CrystMatrix<long>& faces, int pivot,
                       const std::vector<Point3>& p, float sign)
{
    const int n = static_cast<int>(p.size());
    if (faces.GetRowCount() == 0 || faces.GetColumnCount() < 3) {
        for (int i = 0; i < n; ++i) {
            const ScatteringPower* power = rows.Get(i)->GetScatteringPower();
            if (power == nullptr) continue;
            SetColour(sink, DrawFace::Front, power->GetRGBColour());
            sink.PushMatrix();
            sink.Translate(Mirrored(p[i], sign));
            sink.Sphere(power->GetRadius() / 3, 10, 10);
            const int b = rows.Get(i)->GetBondAtom();
            // Bonds follow the Z-matrix tree: from each row to its bond row.
            if (i > 0 && rows.Get(b)->GetScatteringPower() != nullptr) {
                const StickRotation stick = BondStickRotation(Mirrored(p[b] - p[i], sign));
                sink.Material(DrawFace::Front, MaterialProperty::AmbientAndDiffuse, Grey);
                sink.Colour(1, 1, 1);
                if (stick.draw) {
                    sink.Rotate(stick.degrees, stick.axis);
                    sink.Cylinder(0.1f, 0.1f, stick.length, 10, 1);
                }
            }
            sink.PopMatrix();
        }
        return;
    }
    // Faces in row 0's colour (grey when row 0 is a dummy); entries that name
    // no row are skipped.
    const ScatteringPower* first = rows.Get(0)->GetScatteringPower();
    const float* faceColour = first != nullptr ? first->GetRGBColour() : Grey;
    for (int f = 0; f < faces.GetRowCount(); ++f) {
        const long a = faces(f, 0), b = faces(f, 1), c = faces(f, 2);
        if (a < 0 || a >= n || b < 0 || b >= n || c < 0 || c >= n) continue;
        const Point3 normal = FaceNormal(p[a], p[b], p[c], p[pivot], sign);
        SetColour(sink, DrawFace::FrontAndBack, faceColour);
        sink.Triangle(normal, Mirrored(p[a], sign), Mirrored(p[b], sign), Mirrored(p[c], sign));
        sink.Material(DrawFace::Front, MaterialProperty::AmbientAndDiffuse, Black);
        sink.LineLoop(Mirrored(p[a], sign), Mirrored(p[b], sign), Mirrored(p[c], sign));
    }
}

} // namespace

void ZScatterer::DrawOpenGL(bool onlyIndependent, float xMin, float xMax, float yMin, float yMax, float zMin,
                            float zMax, bool displayEnantiomer) const
{
    DrawSink* sink = CurrentDrawSink();
    const int n = static_cast<int>(zatomRegistry_.GetCount());
    if (sink == nullptr || n == 0) return;
    GetComponentList();
    std::vector<Point3> own(n);
    for (int i = 0; i < n; ++i) own[i] = {GetCartesianX()(i), GetCartesianY()(i), GetCartesianZ()(i)};
    const float sign = displayEnantiomer ? -1.0f : 1.0f;
    if (onlyIndependent) {
        DrawMoleculeImage(*sink, zatomRegistry_, faceTable_, pivotAtom_, own, sign);
        return;
    }

    // Image k of every row is one image of the whole molecule.
    const Crystal& crystal = GetOwnerCrystal();
    std::vector<CrystMatrix<float>> images(n);
    for (int i = 0; i < n; ++i) {
        Point3 p = own[i];
        crystal.CartesianToFractional(p.x, p.y, p.z);
        images[i] = crystal.GetSpaceGroup().GetSymmetricPositions(p.x, p.y, p.z, false, false, false);
    }
    std::vector<Point3> placed(n);
    for (const MoleculeImage& drawn : MoleculeDrawnImages(images[0], {xMin, xMax, yMin, yMax, zMin, zMax})) {
        for (int i = 0; i < n; ++i) {
            const CrystMatrix<float>& rows = images[i];
            Point3 p = Point3{rows(drawn.image, 0), rows(drawn.image, 1), rows(drawn.image, 2)} + drawn.shift;
            crystal.FractionalToCartesian(p.x, p.y, p.z);
            placed[i] = p;
        }
        DrawMoleculeImage(*sink, zatomRegistry_, faceTable_, pivotAtom_, placed, sign);
    }
}

} // namespace Tessera
