/*
 * Turns a pointer drag into a unit quaternion, combines such rotations and converts them to a
 * matrix. TrackballRotation lifts both points onto the trackball surface, then gets the axis from
 * their cross product and the angle from the chord between them. ComposeQuaternions counts its
 * calls in a plain int shared by all callers, so compositions belong on one thread.
 */
#include "gui/structure/Trackball.h"

#include <cmath>

namespace Tessera {
namespace {

// Compositions since the last renormalisation, over all views.
int renormalizationCount = 0;
constexpr int kCompositionsBetweenRenormalizations = 97;
constexpr float kInverseSqrt2 = 0.70710678118654752440f;

}  // namespace

void Vec3Zero(float v[3]) { v[0] = v[1] = v[2] = 0.0f; }

void Vec3Set(float v[3], float x, float y, float z) {
  v[0] = x;
  v[1] = y;
  v[2] = z;
}

void Vec3Subtract(const float a[3], const float b[3], float out[3]) {
  for (int i = 0; i < 3; ++i) out[i] = a[i] - b[i];
}

void Vec3Copy(const float src[3], float dst[3]) {
  for (int i = 0; i < 3; ++i) dst[i] = src[i];
}

void Vec3Cross(const float a[3], const float b[3], float out[3]) {
  const float x = a[1] * b[2] - a[2] * b[1];
  const float y = a[2] * b[0] - a[0] * b[2];
  const float z = a[0] * b[1] - a[1] * b[0];
  Vec3Set(out, x, y, z);
}

float Vec3Length(const float v[3]) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

void Vec3Scale(float v[3], float s) {
  for (int i = 0; i < 3; ++i) v[i] *= s;
}

// A zero vector would become NaN here, so callers must rule it out.
void Vec3Normalize(float v[3]) { Vec3Scale(v, 1.0f / Vec3Length(v)); }

float Vec3Dot(const float a[3], const float b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

void Vec3Add(const float a[3], const float b[3], float out[3]) {
  for (int i = 0; i < 3; ++i) out[i] = a[i] + b[i];
}

void TrackballRotation(float q[4], float p1x, float p1y, float p2x, float p2y) {
  // Equal points have a zero cross product, which could not be normalised into an axis.
  if (p1x == p2x && p1y == p2y) {
    q[0] = q[1] = q[2] = 0.0f;
    q[3] = 1.0f;
    return;
  }
  float p1[3], p2[3], axis[3], d[3];
  Vec3Set(p1, p1x, p1y, ProjectToTrackballSurface(kTrackballRadius, p1x, p1y));
  Vec3Set(p2, p2x, p2y, ProjectToTrackballSurface(kTrackballRadius, p2x, p2y));
  // End point first: this order makes the structure follow the pointer.
  Vec3Cross(p2, p1, axis);
  Vec3Subtract(p1, p2, d);
  // A chord d of a sphere spans an angle with sine of its half equal to d / 2r. With r = 0.8 and d
  // = 0.8, t is 0.5 and the turn 60 degrees.
  float t = Vec3Length(d) / (2.0f * kTrackballRadius);
  // Points on the outer sheet can lie further apart than the sphere's diameter; the clamp keeps
  // asin defined and limits a drag to half a turn.
  if (t > 1.0f) t = 1.0f;
  if (t < -1.0f) t = -1.0f;
  QuaternionFromAxisAngle(axis, 2.0f * std::asin(t), q);
}

float ProjectToTrackballSurface(float r, float x, float y) {
  const float d = std::sqrt(x * x + y * y);
  // Sphere and sheet meet without a jump: for r = 0.8 both give a height of 0.566 at d = 0.566.
  // Further out the height falls slowly, to 0.4 at d = 0.8, and never reaches zero.
  if (d < r * kInverseSqrt2) return std::sqrt(r * r - d * d);
  const float t = r * kInverseSqrt2;
  return t * t / d;
}

void QuaternionFromAxisAngle(float a[3], float phi, float q[4]) {
  Vec3Normalize(a);
  // With a unit axis the result has unit length: for 60 degrees the vector part measures 0.5 and w
  // is 0.866, and their squares add up to 1.
  Vec3Copy(a, q);
  Vec3Scale(q, std::sin(phi / 2.0f));
  q[3] = std::cos(phi / 2.0f);
}

void ComposeQuaternions(const float q1[4], const float q2[4], float dest[4]) {
  float t1[3], t2[3], t3[3], v[3];
  Vec3Copy(q1, t1);
  Vec3Scale(t1, q2[3]);
  Vec3Copy(q2, t2);
  Vec3Scale(t2, q1[3]);
  // The order of this product decides which rotation comes first; swapping the arguments would
  // apply q2 before q1.
  Vec3Cross(q2, q1, t3);
  Vec3Add(t1, t2, v);
  Vec3Add(t3, v, v);
  const float w = q1[3] * q2[3] - Vec3Dot(q1, q2);
  // All four are computed before dest, which may alias q1 or q2, is written.
  Vec3Copy(v, dest);
  dest[3] = w;
  if (++renormalizationCount > kCompositionsBetweenRenormalizations) {
    renormalizationCount = 0;
    NormalizeQuaternion(dest);
  }
}

void NormalizeQuaternion(float q[4]) {
  const float length = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
  for (int i = 0; i < 4; ++i) q[i] /= length;
}

void QuaternionToMatrix(float m[16], const float q[4]) {
  const float x = q[0], y = q[1], z = q[2], w = q[3];
  // These formulas hold only for a unit quaternion. A quarter turn about z, with z = w = 0.707,
  // gives m[0] = 0, m[1] = -1 and m[4] = 1.
  m[0] = 1.0f - 2.0f * (y * y + z * z);
  m[1] = 2.0f * (x * y - z * w);
  m[2] = 2.0f * (z * x + y * w);
  m[3] = 0.0f;
  m[4] = 2.0f * (x * y + z * w);
  m[5] = 1.0f - 2.0f * (z * z + x * x);
  m[6] = 2.0f * (y * z - x * w);
  m[7] = 0.0f;
  m[8] = 2.0f * (z * x - y * w);
  m[9] = 2.0f * (y * z + x * w);
  m[10] = 1.0f - 2.0f * (y * y + x * x);
  m[11] = 0.0f;
  m[12] = 0.0f;
  m[13] = 0.0f;
  m[14] = 0.0f;
  m[15] = 1.0f;
}

int TrackballRenormalizationCountForTest() { return renormalizationCount; }

// Setting 97 makes the very next composition renormalise.
void SetTrackballRenormalizationCountForTest(int count) { renormalizationCount = count; }

}  // namespace Tessera
