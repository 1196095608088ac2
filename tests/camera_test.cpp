/*
 * Checks how the camera turns, moves and smooths its view. The camera, the view that follows it
 * and the held keys are globals shared by all the tests, so those that step the camera start from
 * a reset. They then write the pose or the key states directly, advance time with stepCamera and
 * read the globals back.
 */
#include "app/camera.h"
#include <gtest/gtest.h>
#include <cmath>

namespace {
double dot(vec3 a, vec3 b) { return double(a.x) * b.x + double(a.y) * b.y + double(a.z) * b.z; }
// Clears the held keys as well as the pose; a key left down by an earlier case would go on moving
// the camera.
void freshCamera() {
    resetCamera();
    releaseHeldInput();
}
void expectOrthonormal(const orientation& o) {
    EXPECT_NEAR(dot(o.X, o.X), 1, 1e-6);
    EXPECT_NEAR(dot(o.Y, o.Y), 1, 1e-6);
    EXPECT_NEAR(dot(o.Z, o.Z), 1, 1e-6);
    EXPECT_NEAR(dot(o.X, o.Y), 0, 1e-6);
    EXPECT_NEAR(dot(o.Y, o.Z), 0, 1e-6);
    EXPECT_NEAR(dot(o.X, o.Z), 0, 1e-6);
}
} // namespace

TEST(Camera, RotateTurnsByTheArcTangentOfTheStep) {
    orientation o = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    o.rotate(-0.005 * 40, 0); // a drag of 40 pixels to the right turns about Y
    expectOrthonormal(o);
    // The step is the tangent of the angle: 0.2 turns by about 0.1974, and the tolerance is tight
    // enough to tell that from 0.2.
    EXPECT_NEAR(std::acos(o.X.x), std::atan(0.2), 1e-6);
    EXPECT_NEAR(o.Y.y, 1, 1e-7);
    EXPECT_LT(o.X.z, 0); // X turned towards -Z: the view looks to the right, the picture moves left
    o = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    o.rotate(0, 0.005 * 30);
    expectOrthonormal(o);
    EXPECT_NEAR(std::acos(o.Y.y), std::atan(0.15), 1e-6);
    EXPECT_NEAR(o.X.x, 1, 1e-7);
}

TEST(Camera, OrthonormalizeKeepsTheDirectionOfY) {
    orientation o = {{1, 0.2f, 0.1f}, {0.1f, 2, 0.3f}, {0, 0, 5}};
    o.orthonormalize();
    expectOrthonormal(o);
    // The length of the starting Y, about 2.025. Y is only scaled, so X and Z have to take up the
    // whole correction.
    double n = std::sqrt(0.01 + 4 + 0.09);
    EXPECT_NEAR(o.Y.x, 0.1 / n, 1e-6);
    EXPECT_NEAR(o.Y.z, 0.3 / n, 1e-6);
}

TEST(Camera, LevellingKeepsTheRightAxisInThePlane) {
    freshCamera();
    cameraOrient.rotate(0.3, 0.4);
    cameraOrient.X.z = 0.4f; // rolled
    stepCamera(0.1f, 1);
    EXPECT_NEAR(cameraOrient.X.z, 0, 1e-7);
    expectOrthonormal(cameraOrient);
}

TEST(Camera, HeldKeyMovesOneUnitPerSecondWhateverTheFrameRate) {
    struct {
        unsigned char key;
        int axis; // 0 X, 1 Y, 2 Z of cameraOrient
        float sign;
    } keys[] = {{'w', 2, -1}, {'s', 2, 1}, {'a', 0, -1}, {'d', 0, 1}, {'q', 1, 1}, {'z', 1, -1}};
    for (auto& k : keys) {
        // One second cut into 7 or 60 steps must add up to the same distance.
        for (int frames : {7, 60}) {
            freshCamera();
            keyState[k.key] = 1;
            for (int f = 0; f < frames; f++) stepCamera(1.0f / frames, 1);
            // The reset puts the camera at z = 2.5, so that is taken off.
            float moved[3] = {cameraPos.x, cameraPos.y, cameraPos.z - 2.5f};
            EXPECT_NEAR(moved[k.axis], k.sign, 1e-5) << k.key << " over " << frames << " frames";
        }
    }
    freshCamera();
    keyState['W'] = 1; // with Shift the codes differ
    stepCamera(1, 1);
    EXPECT_EQ(cameraPos.z, 2.5f);
}

TEST(Camera, ViewFollowsWithExponentialSmoothing) {
    freshCamera();
    viewOrient = {{1, 0, 0}, {0, 0, 1}, {0, -1, 0}};
    // Even with no time passed the view moves by a hundredth: 0.99 * 0 + 0.01 * 1 = 0.01.
    stepCamera(0, 1); // the first picture after a key press: k = 0.01
    EXPECT_NEAR(viewOrient.Y.y, 0.01, 1e-6);
    stepCamera(0.47f, 1); // a long pause: k > 0.99
    EXPECT_GT(viewOrient.Y.y, 0.99);
}

TEST(Camera, MoreReleasesThanPressesLeaveTheCountsAtZero) {
    // Both counts start at zero, so neither release has a matching press.
    keysDown = buttonsDown = 0;
    keyboardUpCallback('w', 0, 0);
    keyboardUpCallback('w', 0, 0);
    EXPECT_EQ(keysDown, 0);
    EXPECT_EQ(keyState['w'], 0);
}
