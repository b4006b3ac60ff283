#include "gui/structure/Trackball.h"
#include "vector/Random.h"

#include <gtest/gtest.h>

#include <cmath>

namespace Tessera {
namespace {

float QuaternionLength(const float q[4]) {
    return std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
}

void ExpectQuaternionNear(const float expected[4], const float actual[4], float tolerance) {
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(expected[i], actual[i], tolerance) << "component " << i;
}

TEST(Trackball, SurfaceHeightOnSphereAndSheet) {
    struct Case {
        float x, y, height;
    } cases[] = {
        {0.0f, 0.0f, 0.8f},                                   // centre of the sphere
        {0.6f, 0.0f, 0.64f / 1.2f},                           // beyond r / sqrt(2): the sheet
        {0.0f, -0.3f, std::sqrt(0.64f - 0.09f)},              // on the sphere
        {0.5f, 0.5f, 0.32f / std::sqrt(0.5f)},                // the sheet, off an axis
    };
    for (const Case& c : cases)
        EXPECT_NEAR(c.height, ProjectToTrackballSurface(0.8f, c.x, c.y), 1e-6f) << c.x << ", " << c.y;
    EXPECT_NEAR(0.5333333f, ProjectToTrackballSurface(0.8f, 0.6f, 0.0f), 1e-6f);
}

TEST(Trackball, DragRotations) {
    float q[4];
    TrackballRotation(q, 0.3f, -0.2f, 0.3f, -0.2f);
    const float identity[4] = {0, 0, 0, 1};
    ExpectQuaternionNear(identity, q, 0.0f);

    // The step of the view's key '6': a drag to the right turns about -y.
    TrackballRotation(q, 0.0f, 0.0f, 0.05f, 0.0f);
    const float right[4] = {0.0f, -0.0312653f, 0.0f, 0.9995111f};
    ExpectQuaternionNear(right, q, 1e-6f);

    // Upwards turns about +x; a drag across the whole window is clamped to a half turn.
    TrackballRotation(q, 0.0f, 0.0f, 0.0f, 0.05f);
    EXPECT_GT(q[0], 0.03f);
    EXPECT_NEAR(0.0f, q[1], 1e-7f);
    TrackballRotation(q, -1.0f, -1.0f, 1.0f, 1.0f);
    EXPECT_NEAR(0.0f, q[3], 1e-6f);
    EXPECT_NEAR(1.0f, QuaternionLength(q), 1e-6f);
}

TEST(Trackball, IdentityComposesBothWays) {
    SetTrackballRenormalizationCountForTest(0);
    const float identity[4] = {0, 0, 0, 1};
    const float q[4] = {0.1f, -0.5f, 0.3f, 0.8062258f};
    float out[4];
    ComposeQuaternions(identity, q, out);
    ExpectQuaternionNear(q, out, 1e-7f);
    ComposeQuaternions(q, identity, out);
    ExpectQuaternionNear(q, out, 1e-7f);
}

TEST(Trackball, CompositionIsProductOfSecondByFirstAndMayAlias) {
    SetTrackballRenormalizationCountForTest(0);
    // A quarter turn about x, then a quarter turn about y: Hamilton q2 q1.
    const float s = std::sqrt(0.5f);
    const float aboutX[4] = {s, 0, 0, s};
    float view[4] = {0, s, 0, s};
    ComposeQuaternions(aboutX, view, view);
    const float expected[4] = {0.5f, 0.5f, -0.5f, 0.5f};
    ExpectQuaternionNear(expected, view, 1e-6f);
}

TEST(Trackball, EveryNinetyEighthCompositionRenormalises) {
    SetTrackballRenormalizationCountForTest(0);
    // Inputs drifted from unit length: the plain product has length 1.1 * 1.2.
    const float q1[4] = {0.0f, 0.0f, 0.0f, 1.1f};
    const float q2[4] = {0.0f, 0.6f, 0.0f, 1.2f * 0.8f};
    const float q2Length = QuaternionLength(q2);
    float out[4];
    for (int call = 1; call <= 96; ++call) ComposeQuaternions(q1, q2, out);
    ComposeQuaternions(q1, q2, out);
    EXPECT_NEAR(1.1f * q2Length, QuaternionLength(out), 1e-6f) << "97th call";
    EXPECT_NEAR(0.66f, out[1], 1e-6f);
    EXPECT_EQ(97, TrackballRenormalizationCountForTest());
    ComposeQuaternions(q1, q2, out);
    EXPECT_NEAR(1.0f, QuaternionLength(out), 1e-6f) << "98th call";
    EXPECT_EQ(0, TrackballRenormalizationCountForTest());
}

// The usual rotation matrix of a unit quaternion, row-major, in double.
void UsualRotation(const double q[4], double r[3][3]) {
    const double x = q[0], y = q[1], z = q[2], w = q[3];
    r[0][0] = 1 - 2 * (y * y + z * z);
    r[0][1] = 2 * (x * y - z * w);
    r[0][2] = 2 * (x * z + y * w);
    r[1][0] = 2 * (x * y + z * w);
    r[1][1] = 1 - 2 * (x * x + z * z);
    r[1][2] = 2 * (y * z - x * w);
    r[2][0] = 2 * (x * z - y * w);
    r[2][1] = 2 * (y * z + x * w);
    r[2][2] = 1 - 2 * (x * x + y * y);
}

TEST(Trackball, MatrixAppliedByOpenGlIsTransposeOfUsualRotation) {
    float m[16];
    const float identity[4] = {0, 0, 0, 1};
    QuaternionToMatrix(m, identity);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(i % 5 == 0 ? 1.0f : 0.0f, m[i]) << "element " << i;

    SeedRandom(29);
    for (int n = 0; n < 20; ++n) {
        double qd[4], length = 0;
        for (double& c : qd) {
            c = 2.0 * NextRandom() / RandomMax - 1.0;
            length += c * c;
        }
        float q[4];
        for (int i = 0; i < 4; ++i) {
            qd[i] /= std::sqrt(length);
            q[i] = static_cast<float>(qd[i]);
        }
        double r[3][3];
        UsualRotation(qd, r);
        QuaternionToMatrix(m, q);
        // Column-major: element (row, col) applied by OpenGL is m[col * 4 + row].
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 3; ++col)
                EXPECT_NEAR(r[col][row], m[col * 4 + row], 1e-6) << "q " << n << " (" << row << ", " << col << ")";
        for (int i : {3, 7, 11, 12, 13, 14}) EXPECT_EQ(0.0f, m[i]);
        EXPECT_EQ(1.0f, m[15]);
    }
}

}  // namespace
}  // namespace Tessera
