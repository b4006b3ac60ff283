#pragma once
// Distances, bond angles and torsions of points, measured in double, to check
// Z-matrix placements against the values they were given.
#include <cmath>
#include <numbers>

namespace ZMatrixMeasures {

struct Vec {
    double x, y, z;
};

inline Vec operator-(const Vec& a, const Vec& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec operator*(double s, const Vec& a) { return {s * a.x, s * a.y, s * a.z}; }
inline double Dot(const Vec& a, const Vec& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec Cross(const Vec& a, const Vec& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline double Norm(const Vec& a) { return std::sqrt(Dot(a, a)); }

inline double Distance(const Vec& a, const Vec& b) { return Norm(a - b); }

// The angle at `apex` between p and q, well conditioned near 0 and pi.
inline double BondAngle(const Vec& p, const Vec& apex, const Vec& q)
{
    const Vec u = p - apex, v = q - apex;
    return std::atan2(Norm(Cross(u, v)), Dot(u, v));
}

// The signed torsion of (j, b, a, d) about the axis b -> a: with b0 = j - b,
// b1 = (a - b) normalised, b2 = d - a, and v, w the parts of b0 and b2
// perpendicular to b1, atan2((b1 x v) . w, v . w).
inline double Torsion(const Vec& j, const Vec& b, const Vec& a, const Vec& d)
{
    const Vec b0 = j - b;
    const Vec axis = a - b;
    const Vec b1 = (1 / Norm(axis)) * axis;
    const Vec b2 = d - a;
    const Vec v = b0 - Dot(b0, b1) * b1;
    const Vec w = b2 - Dot(b2, b1) * b1;
    return std::atan2(Dot(Cross(b1, v), w), Dot(v, w));
}

// |a - b| modulo 2 pi, in 0 to pi.
inline double AngleDifference(double a, double b)
{
    const double twoPi = 2 * std::numbers::pi;
    double d = std::fmod(std::fabs(a - b), twoPi);
    return d > std::numbers::pi ? twoPi - d : d;
}

} // namespace ZMatrixMeasures
