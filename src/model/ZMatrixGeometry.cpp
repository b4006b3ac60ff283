/*
 * Supplies the stateless geometry for building a molecule from bond lengths, angles and dihedrals,
 * and for turning it as a whole. A row is placed relative to three reference points by splitting
 * the bond into one part along the reference direction and two across it, then turning those parts
 * back into the caller's axes. Angles are in radians, and degenerate references have their own
 * branches, reported with the position.
 */
#include "model/ZMatrixGeometry.h"

#include <algorithm>
#include <cmath>

namespace Tessera {

namespace {

// a b, summed in float over k in index order from 0.
void Multiply(const Matrix3& a, const Matrix3& b, Matrix3& product)
{
    // The product is written while the factors are still being read, so it must not be the same
    // matrix as either of them.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            float sum = 0;
            for (int k = 0; k < 3; ++k) sum += a[i][k] * b[k][j];
            product[i][j] = sum;
        }
}

// Reached within about 0.0014 radians of 0 or pi.
constexpr float ShortcutCosine = 0.999999f;
constexpr float SwapDistance = 0.1f;
constexpr float SmallestReference = 0.00001f;
constexpr float CoincidentRows = 1e-6f;

} // namespace

// Forms chi * (phi * psi), so a column vector is turned by psi about x first, then phi about z,
// then chi about y.
void OrientationMatrix(float phi, float chi, float psi, Matrix3& m)
{
    const float cphi = std::cos(phi), sphi = std::sin(phi);
    const float cchi = std::cos(chi), schi = std::sin(chi);
    const float cpsi = std::cos(psi), spsi = std::sin(psi);
    const Matrix3 rphi = {{cphi, -sphi, 0}, {sphi, cphi, 0}, {0, 0, 1}};
    const Matrix3 rchi = {{cchi, 0, -schi}, {0, 1, 0}, {schi, 0, cchi}};
    const Matrix3 rpsi = {{1, 0, 0}, {0, cpsi, -spsi}, {0, spsi, cpsi}};
    Matrix3 phiPsi;
    Multiply(rphi, rpsi, phiPsi);
    Multiply(rchi, phiPsi, m);
}

Point3 Rotate(const Matrix3& m, const Point3& p)
{
    const float in[3] = {p.x, p.y, p.z};
    float out[3];
    for (int i = 0; i < 3; ++i) {
        float sum = 0;
        for (int k = 0; k < 3; ++k) sum += m[i][k] * in[k];
        out[i] = sum;
    }
    return {out[0], out[1], out[2]};
}

PlacedRow PlaceZRow(const Point3& bond, const Point3& angle, const Point3& dihed, float length,
                    float theta, float phi)
{
    float ux = angle.x - bond.x, uy = angle.y - bond.y, uz = angle.z - bond.z;
    float norm = std::sqrt(ux * ux + uy * uy + uz * uz);
    // Coincident points give no direction, so x stands in; this also avoids dividing by zero.
    if (norm < CoincidentRows) {
        ux = 1, uy = 0, uz = 0;
        norm = 1;
    }
    const float inv = 1 / norm;
    const float cosTheta = std::cos(theta);
    // Nearly straight, so the dihedral has no effect and is ignored. With u = (2, 0, 0), length 1
    // and theta = pi, along is -0.5 and the row lies at -1 on x from bond.
    if (std::fabs(cosTheta) >= ShortcutCosine) {
        const float along = length * cosTheta * inv;
        return {{bond.x + along * ux, bond.y + along * uy, bond.z + along * uz}, ZRowBranch::Shortcut};
    }

    float vx = dihed.x - bond.x, vy = dihed.y - bond.y, vz = dihed.z - bond.z;
    const float sinTheta = std::sin(theta);
    // p runs along u, q across it towards dihed, and w across both.
    const float p = length * cosTheta;
    const float q = length * sinTheta * std::cos(phi);
    const float w = -length * sinTheta * std::sin(phi);

    float h = std::sqrt(ux * ux + uy * uy);
    bool swapped = false;
    if (h < SwapDistance) {
        // Turn u away from z by exchanging the x and z axes. For u along x
        // the exchange would put it on z, with h = 0; the plain frame is
        // exact there, so the exchange is undone.
        const float swappedH = std::sqrt(uz * uz + uy * uy);
        if (swappedH > 0) {
            const float oldUx = ux, oldVx = vx;
            // The sign change makes this a quarter turn about y, not a mirror, so the sense of the
            // dihedral survives. The swapped return undoes it.
            ux = uz, uz = -oldUx;
            vx = vz, vz = -oldVx;
            h = swappedH;
            swapped = true;
        }
    }
    const float ca = ux / h;
    const float sa = uy / h;
    // v is turned about z by the angle that brings u into the xz plane; r2 and r3 are its
    // components across u.
    const float r1 = ca * vx + sa * vy;
    const float r2 = ca * vy - sa * vx;
    const float cb = uz * inv;
    // cb may round just above 1.
    const float sb = std::sqrt(std::max(0.0f, 1 - cb * cb));
    const float r3 = sb * vz - cb * r1;
    const float g = std::sqrt(r2 * r2 + r3 * r3);
    float qTurned = q, wTurned = w;
    // Turns q and w so that phi = 0 points to the side of dihed. If dihed lies on the line of u, g
    // is about 0 and the frame's own axes serve instead.
    if (g > SmallestReference) {
        qTurned = (r2 * q - r3 * w) / g;
        wTurned = (r2 * w + r3 * q) / g;
    }
    const float t1 = sb * p - cb * wTurned;
    const float t3 = sb * wTurned + cb * p;
    const float dx = ca * t1 - sa * qTurned;
    const float dy = ca * qTurned + sa * t1;
    if (swapped) return {{bond.x - t3, bond.y + dy, bond.z + dx}, ZRowBranch::Swapped};
    return {{bond.x + dx, bond.y + dy, bond.z + t3}, ZRowBranch::Plain};
}

} // namespace Tessera
