#include "app/camera.h"
#include "app/settings.h"
#include "ifs/ifs_list.h"
#include "ifs/presets.h"
#include "measure/chaos_game.h"
#include "measure/reference.h"
#include "render/final_output.h"
#include "render/render_ifs.h"
#include "render/render_target.h"
#include "gl_test.h"
#include <gtest/gtest.h>
#include <cmath>
#include <cstdlib>
#include <unistd.h>
#include <vector>

using ReferenceView = GlTest;

namespace {

void startUp() {
    presetIndex = 3;
    xFormList = buildPreset();
    perVertex = 0;
    cameraOrient = viewOrient = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    cameraPos = {0, 0, 2.5f};
}

// The final output of the current IFS at width x height, red channel, top row first.
std::vector<uint8_t> gpuPicture(int width, int height) {
    std::vector<uint8_t> rgb = drawToOutputTarget(renderIfs(), width, height), top(width * height);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    for (int row = 0; row < height; row++)
        for (int x = 0; x < width; x++) top[(height - 1 - row) * width + x] = rgb[3 * (row * width + x)];
    return top;
}

// Column and row (from the top) of the brightness-weighted centre of the brightest pixels.
std::pair<double, double> brightestSpot(const std::vector<uint8_t>& picture, int width) {
    int most = *std::max_element(picture.begin(), picture.end());
    double sx = 0, sy = 0, n = 0;
    for (size_t i = 0; i < picture.size(); i++)
        if (picture[i] >= most - 8) {
            double w = picture[i];
            sx += w * (i % width + 0.5);
            sy += w * (i / width + 0.5);
            n += w;
        }
    return {sx / n, sy / n};
}

} // namespace

// A reference at the window's size and a frame at start-up line up pixel for pixel: one linear map
// contracting to (0.6022, -0.4026) lights pixel (620, 319) in both.
TEST_F(ReferenceView, SinglePointLinesUpWithTheGpuPicture) {
    startUp();
    xForm m("0");
    m.weight = 0.26f / exposure; // with "color" 0 the map's colour is the affine area plus the guard:
    m.X = {0.5f, 0};             // mass neither grows nor fades
    m.Y = {0, 0.5f};
    m.O = {0.3011f, -0.2013f};
    xFormList = {m};

    chaosOptions o;
    o.samplesPerPixel = 0.1;
    o.threads = 2;
    chaosResult cpu = runChaosGame(xFormList, o);
    std::vector<uint8_t> reference = toneCounts(cpu.counts, 4, false);
    EXPECT_EQ(reference[(319 * 1000 + 620) * 3], 255);

    std::vector<uint8_t> gpu = gpuPicture(1000, 800);
    auto [column, row] = brightestSpot(gpu, 1000);
    EXPECT_NEAR(column, 620.5, 1.0);
    EXPECT_NEAR(row, 319.5, 1.0);
}

// Through any camera, the chaos game's binning and the window's picture put the point at one pixel:
// the camera moved, turned, and both.
TEST_F(ReferenceView, APointLinesUpThroughAnyCamera) {
    startUp();
    xForm m("0");
    m.weight = 0.26f / exposure;
    m.X = {0.5f, 0};
    m.Y = {0, 0.5f};
    m.O = {0.3011f, -0.2013f};
    xFormList = {m};
    struct pose {
        vec3 position;
        double turnX, turnY;
    };
    for (const pose& p : {pose{{0.3f, -0.2f, 1.8f}, 0, 0}, pose{{0, 0, 2.5f}, 0.25, -0.15},
                          pose{{-0.2f, 0.3f, 1.6f}, 0.2, 0.3}}) {
        cameraPos = p.position;
        orientation o = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
        o.rotate(p.turnX, p.turnY);
        cameraOrient = viewOrient = o;
        chaosOptions c;
        c.samplesPerPixel = 0.02;
        c.threads = 2;
        c.throughCamera = true;
        c.cameraPosition = cameraPos;
        c.cameraView = viewOrient;
        std::vector<uint64_t> counts = runChaosGame(xFormList, c).counts;
        size_t lit = size_t(std::max_element(counts.begin(), counts.end()) - counts.begin());
        ASSERT_GT(counts[lit], 0u) << "the point is out of view";
        auto [column, row] = brightestSpot(gpuPicture(1000, 800), 1000);
        EXPECT_NEAR(column, lit % 1000 + 0.5, 1.5) << p.position.x << " " << p.turnX;
        EXPECT_NEAR(row, lit / 1000 + 0.5, 1.5) << p.position.x << " " << p.turnX;
    }
}

// The GPU picture of the start-up preset at small levels against a small chaos-game reference of the
// same view: the attractor must be where the reference has it.
TEST_F(ReferenceView, StartUpPresetAgainstAChaosReference) {
    std::string dir = testing::TempDir() + "quorrinXXXXXX";
    ASSERT_NE(mkdtemp(dir.data()), nullptr);
    ASSERT_EQ(chdir(dir.c_str()), 0);
    startUp();
    firstLevel = 4;
    lastLevel = 9;
    chaosOptions o;
    o.width = 250;
    o.height = 200;
    o.samplesPerPixel = 400;
    o.threads = 4;
    std::vector<uint8_t> rgb = toneCounts(runChaosGame(xFormList, o).counts, 4, false);
    std::string error;
    ASSERT_TRUE(writeReference("reference.ppm", o.width, o.height, rgb.data(), error)) << error;

    double snr = measureSnr(renderIfs());
    // Measured 4.23 dB with the preset's own tone curve, which is darker than the reference's. The same
    // picture shifted by 1 pixel measures 3.43 dB, by 2.5 pixels 2.16, by 5 pixels 1.43, and an empty
    // one 0: the floor catches any misalignment beyond a pixel and a half.
    EXPECT_GT(snr, 3.0);
}
