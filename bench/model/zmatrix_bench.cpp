// Time of one refresh of a Z-matrix molecule: the 17 rows of naproxen in a
// monoclinic cell, one free dihedral shifted by 0.01 rad, then the molecule's
// component list (Cartesian placement of every row, pivot shift, fractional
// conversion). As the peer, the same rows placed by a plain double-precision
// routine written here, with a new std::vector per call, followed by the
// fractional conversion with a double matrix.
//
// Usage: zmatrix_bench [refreshes]   (200000 by default)
#include "SecondsOf.h"
#include "model/Crystal.h"
#include "model/ZScatterer.h"
#include "support/ZMatrixFixtures.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <numbers>
#include <sstream>
#include <vector>

using namespace Tessera;

namespace {

using Vec3 = std::array<double, 3>;

Vec3 Sub(const Vec3& a, const Vec3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Vec3 Cross(const Vec3& a, const Vec3& b)
{
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
// A zero vector would give NaN components, so the three reference atoms of a row must not lie on
// one line: their cross product would vanish.
Vec3 Normalized(const Vec3& a)
{
    const double n = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
    return {a[0] / n, a[1] / n, a[2] / n};
}
Vec3 Apply(const double m[3][3], const Vec3& v)
{
    return {m[0][0] * v[0] + m[0][1] * v[1] + m[0][2] * v[2], m[1][0] * v[0] + m[1][1] * v[1] + m[1][2] * v[2],
            m[2][0] * v[0] + m[2][1] * v[1] + m[2][2] * v[2]};
}

// One row of the molecule: the indices of its three reference rows, then the distance to the
// first, the angle at it and the dihedral, both in radians. References must point to earlier rows,
// because rows are placed in index order.
struct PeerRow {
    int bond, angle, dihed;
    double length, theta, phi;
};

// The textbook placement in double: rows 0-2 in the xy plane turned by the
// orientation, every later row from its three references.
std::vector<Vec3> PeerFractional(const std::vector<PeerRow>& rows, const double orientation[3][3],
                                 const double orth[3][3], const double frac[3][3], const Vec3& position,
                                 int pivot)
{
    // At least three rows are required, as rows 0 to 2 are placed without a check of the size.
    std::vector<Vec3> p(rows.size());
    p[0] = {0, 0, 0};
    p[1] = Apply(orientation, {rows[1].length, 0, 0});
    const PeerRow& r2 = rows[2];
    // Projection of the bond on the line from row 0 to row 1. If row 2 is bonded to row 0 it is
    // measured from the origin, otherwise back from row 1. With a first bond of 1.5, a second of
    // 1.0 and an angle of 120 degrees, it is -0.5, so a row 2 bonded to row 1 lands at x = 1.5 +
    // 0.5 = 2.0 and y = 0.87.
    const double along = r2.length * std::cos(r2.theta);
    p[2] = Apply(orientation, {r2.bond == 0 ? along : rows[1].length - along, r2.length * std::sin(r2.theta), 0});
    for (std::size_t j = 3; j < rows.size(); ++j) {
        const PeerRow& r = rows[j];
        // Builds a right-handed frame at the bond atom: bc points from the angle atom to the bond
        // atom, n is normal to the plane of the three references, and m lies in that plane on the
        // side of the dihedral atom. m needs no normalizing, being the product of two
        // perpendicular unit vectors.
        const Vec3 bc = Normalized(Sub(p[r.bond], p[r.angle]));
        const Vec3 n = Normalized(Cross(Sub(p[r.angle], p[r.dihed]), bc));
        const Vec3 m = Cross(n, bc);
        // The minus sign is there because the angle is measured from the direction back to the
        // angle atom, while bc points away from it: at 180 degrees the new atom continues straight
        // along bc. A dihedral of 0 leaves only the m part, on the same side as the dihedral atom.
        const double x = -r.length * std::cos(r.theta);
        const double y = r.length * std::sin(r.theta) * std::cos(r.phi);
        const double z = r.length * std::sin(r.theta) * std::sin(r.phi);
        for (int k = 0; k < 3; ++k) p[j][k] = p[r.bond][k] + x * bc[k] + y * m[k] + z * n[k];
    }
    const Vec3 c = Apply(orth, position);
    // Computed once before the loop, since the loop overwrites p[pivot] too. The shift is
    // Cartesian and so has to be added before the conversion to fractional coordinates; afterwards
    // the pivot row sits exactly at `position`, apart from rounding.
    const Vec3 shift = Sub(c, p[pivot]);
    for (Vec3& q : p) {
        for (int k = 0; k < 3; ++k) q[k] += shift[k];
        q = Apply(frac, q);
    }
    return p;
}

} // namespace

int main(int argc, char** argv)
{
    // Text that is not a number becomes 0 and ends in the usage line. Exit code 2 sets this apart
    // from 1, which reports that the placements disagree.
    const int refreshes = argc > 1 ? std::atoi(argv[1]) : 200000;
    if (refreshes <= 0) {
        std::cout << "usage: zmatrix_bench [refreshes > 0]" << std::endl;
        return 2;
    }

    std::ostringstream discarded; // the space group and the rows report their construction
    std::streambuf* console = std::cout.rdbuf(discarded.rdbuf());
    const std::unique_ptr<Crystal> crystal(ZMatrixFixtures::MakeNaproxenCell());
    const float phi = 0.3f, chi = 0.2f, psi = 0.1f;
    const int pivot = 4;
    ZScatterer& molecule = *ZMatrixFixtures::AddNaproxen(*crystal, phi, chi, psi, pivot).molecule;
    // Restored before the figures are printed, and before the buffer it was diverted to is
    // destroyed.
    std::cout.rdbuf(console);

    const int moved = ZMatrixFixtures::NaproxenFreeTorsionRows[1];
    // The parameter is looked up by the address of the row's dihedral, so shifting it turns the
    // same angle that the peer changes in rows[moved].
    RefinablePar& dihedral = *molecule.GetPar(molecule.GetZAtomRegistry().Get(moved)->GetDihedAngAddress());

    // The peer's copy of the rows, orientation and cell.
    std::vector<PeerRow> rows;
    for (int j = 0; j < ZMatrixFixtures::NaproxenRowCount; ++j) {
        rows.push_back({molecule.GetAtomBondAtom(j), molecule.GetAtomAngleAtom(j), molecule.GetAtomDihedAtom(j),
                        molecule.GetAtomBondLength(j), molecule.GetAtomAngle(j), molecule.GetAtomDihedAng(j)});
    }
    double orientation[3][3];
    {
        const double cphi = std::cos(phi), sphi = std::sin(phi), cchi = std::cos(chi), schi = std::sin(chi),
                     cpsi = std::cos(psi), spsi = std::sin(psi);
        const double rphi[3][3] = {{cphi, -sphi, 0}, {sphi, cphi, 0}, {0, 0, 1}};
        const double rchi[3][3] = {{cchi, 0, -schi}, {0, 1, 0}, {schi, 0, cchi}};
        const double rpsi[3][3] = {{1, 0, 0}, {0, cpsi, -spsi}, {0, spsi, cpsi}};
        // The product is chi * phi * psi: a vector is turned first by psi about x, then by phi
        // about z and last by chi about y. Matrix products do not commute, so another order would
        // place the peer's atoms elsewhere. The zero start is needed because the sums accumulate
        // in place.
        double phiPsi[3][3] = {};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                for (int k = 0; k < 3; ++k) phiPsi[i][j] += rphi[i][k] * rpsi[k][j];
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) {
                orientation[i][j] = 0;
                for (int k = 0; k < 3; ++k) orientation[i][j] += rchi[i][k] * phiPsi[k][j];
            }
    }
    // The matrices are copied once, after the update, and stay valid through the timed loops
    // because only a dihedral changes there, not the cell.
    crystal->UpdateMatrices();
    double orth[3][3], frac[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            orth[i][j] = crystal->GetOrthonormalisationMatrixForTest()(i, j);
            frac[i][j] = crystal->GetFractionalisationMatrixForTest()(i, j);
        }
    const Vec3 position = {molecule.GetX(), molecule.GetY(), molecule.GetZ()};

    // An untimed first call keeps any one-time work out of the measurement.
    molecule.GetComponentList();
    double checksum = 0;
    const double oursSeconds = SecondsOf([&] {
        for (int i = 0; i < refreshes; ++i) {
            // The shift changes the geometry before each request, so a list kept from the previous
            // pass would be out of date. Index 16 is the last of the 17 rows.
            dihedral.Shift(0.01f);
            checksum += molecule.GetComponentList()(16).x;
        }
    });
    double peerChecksum = 0;
    std::vector<Vec3> peer;
    const double peerSeconds = SecondsOf([&] {
        for (int i = 0; i < refreshes; ++i) {
            // The same step as in the other loop, but added up in double.
            rows[moved].phi += 0.01;
            peer = PeerFractional(rows, orientation, orth, frac, position, pivot);
            peerChecksum += peer[16][0];
        }
    });

    // The two placements must agree, or the comparison means nothing.
    rows[moved].phi = molecule.GetAtomDihedAng(moved);
    // By now the two running sums of 0.01 steps have rounded differently, so the peer is
    // recomputed from the angle the molecule actually holds; otherwise that drift would show up as
    // a placement error.
    peer = PeerFractional(rows, orientation, orth, frac, position, pivot);
    const ScatteringComponentList& ours = molecule.GetComponentList();
    double largest = 0;
    for (int j = 0; j < ours.GetComponentCount(); ++j) {
        // The differences are not reduced by whole cells, so an atom placed one cell away would
        // count as a difference of 1.
        largest = std::max({largest, std::fabs(ours(j).x - peer[j][0]), std::fabs(ours(j).y - peer[j][1]),
                            std::fabs(ours(j).z - peer[j][2])});
    }

    // Seconds to nanoseconds per refresh: 0.4 s for 200000 refreshes is 2000 ns.
    const double oursNs = oursSeconds / refreshes * 1e9;
    const double peerNs = peerSeconds / refreshes * 1e9;
    const double ratio = oursNs / peerNs;
    std::cout << "Z-matrix refresh: naproxen, " << ours.GetComponentCount() << " rows, " << refreshes
              << " refreshes (checksums " << checksum << ", " << peerChecksum << ")" << std::endl;
    std::cout << "  ours: " << oursNs << " ns per refresh" << std::endl;
    std::cout << "  double peer: " << peerNs << " ns per refresh" << std::endl;
    std::cout << "  ours / peer: " << ratio << " (target <= 2: " << (ratio <= 2 ? "met" : "NOT met") << ")"
              << std::endl;
    std::cout << "  largest fractional difference: " << largest << " (limit 1e-5)" << std::endl;
    // A check of the values, not of the timing.
    return largest <= 1e-5 ? 0 : 1;
}
