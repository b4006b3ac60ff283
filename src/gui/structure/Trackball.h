// Virtual trackball: the rotation of a drag between two window points,
// quaternion composition and the OpenGL matrix of a quaternion. Plain float
// arithmetic, no window or GL state.
//
// Quaternions are four floats (x, y, z, w) with the scalar part last; the
// identity is (0, 0, 0, 1). Points are in normalised window coordinates,
// both axes from -1 to 1 with y upwards.
#pragma once

namespace Tessera {

void Vec3Zero(float v[3]);
void Vec3Set(float v[3], float x, float y, float z);
void Vec3Subtract(const float a[3], const float b[3], float out[3]);
void Vec3Copy(const float src[3], float dst[3]);
// out may be a or b.
void Vec3Cross(const float a[3], const float b[3], float out[3]);
float Vec3Length(const float v[3]);
void Vec3Scale(float v[3], float s);
// No check for a zero vector.
void Vec3Normalize(float v[3]);
float Vec3Dot(const float a[3], const float b[3]);
// out may be a or b.
void Vec3Add(const float a[3], const float b[3], float out[3]);

// Radius of the trackball in normalised window coordinates.
inline constexpr float kTrackballRadius = 0.8f;

// The rotation of a drag from p1 to p2; equal points give the identity.
void TrackballRotation(float q[4], float p1x, float p1y, float p2x, float p2y);
// Height of (x, y) on a sphere of radius r joined to a hyperbolic sheet
// beyond r / sqrt(2).
float ProjectToTrackballSurface(float r, float x, float y);
// The rotation by phi radians about a; normalises a in place.
void QuaternionFromAxisAngle(float a[3], float phi, float q[4]);
// The rotation q1 followed by q2 (the Hamilton product q2 q1). dest may be q1
// or q2. Every 98th call of the process also renormalises dest, so repeated
// composition does not drift from unit length.
void ComposeQuaternions(const float q1[4], const float q2[4], float dest[4]);
void NormalizeQuaternion(float q[4]);
// Sixteen floats for glMultMatrixf. OpenGL reads them column after column, so
// it applies the transpose of the usual rotation matrix of q; with the axis
// order of TrackballRotation this makes the structure follow the pointer.
void QuaternionToMatrix(float m[16], const float q[4]);

// Test access to the process-wide renormalisation counter.
int TrackballRenormalizationCountForTest();
void SetTrackballRenormalizationCountForTest(int count);

}  // namespace Tessera
