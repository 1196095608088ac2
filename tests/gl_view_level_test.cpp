#include "app/settings.h"
#include "ifs/ifs_list.h"
#include "ifs/presets.h"
#include "render/final_output.h"
#include "render/render_ifs.h"
#include "render/render_target.h"
#include "render/view_level.h"
#include "gl_test.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <vector>

using ViewLevel = GlTest;

namespace {

void startUp(int preset) {
    presetIndex = 3;
    buildPreset();
    presetIndex = preset;
    xFormList = buildPreset();
    perVertex = 0;
    conserveMass = 0;
    cameraOrient = viewOrient = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    cameraPos = {0, 0, 2.5f};
}

// Red, bottom row first, of the plane's picture (view 0) or the view level's.
std::vector<uint8_t> picture(GLuint whole, GLuint view, int width, int height) {
    bindOutputTarget(width, height);
    if (view)
        drawViewLevel(whole, view, width, height);
    else
        drawFinalOutput(whole, width, height);
    std::vector<uint8_t> rgb = readRgb(0, 0, width, height), red(size_t(width) * height);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    for (size_t i = 0; i < red.size(); i++) red[i] = rgb[3 * i];
    return red;
}

// How far the view level's picture is from the plane's: the distance between their brightness-weighted
// centres in pixels, the share of lit pixels (either picture) lit in both, and their brightness ratio.
struct agreement {
    double offset, overlap, brightness;
};
agreement compare(const std::vector<uint8_t>& plane, const std::vector<uint8_t>& view, int width) {
    double s[2][3] = {{0, 0, 0}, {0, 0, 0}}, both = 0, either = 0;
    for (size_t i = 0; i < plane.size(); i++) {
        const uint8_t v[2] = {plane[i], view[i]};
        for (int k = 0; k < 2; k++) {
            s[k][0] += v[k] * (i % width + 0.5);
            s[k][1] += v[k] * (i / width + 0.5);
            s[k][2] += v[k];
        }
        both += v[0] > 40 && v[1] > 40;
        either += v[0] > 40 || v[1] > 40;
    }
    return {std::hypot(s[0][0] / s[0][2] - s[1][0] / s[1][2], s[0][1] / s[0][2] - s[1][1] / s[1][2]),
            both / either, s[1][2] / s[0][2]};
}

} // namespace

// The view's texels are the camera's pixels: through the start-up camera and tilted ones, by inverse
// passes and by forward meshes, the view level draws the plane's figure where the plane's picture has
// it, as bright (its passes' mass is scaled back to the plane's in view).
TEST_F(ViewLevel, DrawsThePlanesFigureWhereThePlanesPictureHasItThroughAnyCamera) {
    startUp(3);
    viewLevel = 1;
    viewLevelPasses = 4;
    struct pose {
        vec3 position;
        double turnX, turnY;
        int vertex;
    };
    for (const pose& p : {pose{{0, 0, 2.5f}, 0, 0, 0}, pose{{0.3f, -0.2f, 1.8f}, 0.15, -0.1, 0},
                          pose{{0, 0, 2.5f}, 0, 0, 1}, pose{{0.3f, -0.2f, 1.8f}, 0.15, -0.1, 1}}) {
        SCOPED_TRACE(p.vertex ? "forward meshes" : "inverse passes");
        perVertex = p.vertex;
        cameraPos = p.position;
        orientation o = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
        o.rotate(p.turnX, p.turnY);
        cameraOrient = viewOrient = o;
        GLuint whole = renderIfs();
        viewLevelResult v = renderViewLevel(whole, 500, 400);
        ASSERT_NE(v.texture, 0u);
        EXPECT_FALSE(v.guarded);
        agreement a = compare(picture(whole, 0, 500, 400), picture(whole, v.texture, 500, 400), 500);
        // The plane's rim spreads farther where its squeezed texels are larger; the forward meshes'
        // triangles (50 cells over the view) move the figure's thin parts by a few pixels more.
        EXPECT_LT(a.offset, p.vertex ? 6.5 : 4.0) << p.turnX;
        EXPECT_GT(a.overlap, 0.6) << p.turnX;
        EXPECT_NEAR(a.brightness, 1.0, 0.3) << p.turnX;
    }
    perVertex = 0;
    viewLevel = 0;
}

// The expanding hyperbolic map of preset 1 grows the mass over six passes and is caught by the guard;
// the conserving storage is refused.
TEST_F(ViewLevel, GuardsAgainstGrowthAndRefusesWhatItCannotDraw) {
    viewLevel = 1;
    startUp(1);
    viewLevelPasses = 6;
    viewLevelResult v = renderViewLevel(renderIfs(), 1000, 800);
    EXPECT_TRUE(v.guarded);
    EXPECT_NE(v.texture, 0u); // the plane's texture, resampled

    EXPECT_EQ(viewLevelRefusal(), "");
    conserveMass = 1;
    EXPECT_NE(viewLevelRefusal(), "");
    EXPECT_EQ(renderViewLevel(renderIfs(), 1000, 800).texture, 0u);
    conserveMass = 0;
    viewLevel = 0;
    viewLevelPasses = 4;
}
