#include "app/settings.h"
#include "ifs/presets.h"
#include "measure/chaos_game.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>

namespace {
// One linear map contracting by half towards its fixed point (0.6022, -0.4026), off both axes and
// inside a pixel rather than on its border.
xForm contractingMap() {
    xForm m("0");
    m.weight = 1;
    m.X = {0.5f, 0};
    m.Y = {0, 0.5f};
    m.O = {0.3011f, -0.2013f};
    return m;
}
} // namespace

TEST(ViewPixel, TheWindowsStartUpView) {
    struct {
        vec2 p;
        int column, row;
    } cases[] = {
        {{0, 0}, 500, 400},
        {{0.6022f, -0.4026f}, 620, 319}, // plane y runs down the picture: world (x, y) shows (x, -y)
        {{-2.4875f, 1.9875f}, 2, 797},
        {{1.0f, 1.0f}, 700, 600},
    };
    for (auto& c : cases) {
        int column = -1, row = -1;
        ASSERT_TRUE(viewPixel(c.p, 1000, 800, column, row)) << c.p.x << "," << c.p.y;
        EXPECT_EQ(column, c.column);
        EXPECT_EQ(row, c.row);
    }
    int column, row;
    EXPECT_FALSE(viewPixel({2.6f, 0}, 1000, 800, column, row));
    EXPECT_FALSE(viewPixel({0, -2.01f}, 1000, 800, column, row));
    EXPECT_FALSE(viewPixel({NAN, 0}, 1000, 800, column, row));
}

TEST(ChaosGame, ASinglePointAttractorLightsOnePixel) {
    chaosOptions o;
    o.samplesPerPixel = 0.5;
    o.threads = 3;
    chaosResult r = runChaosGame({contractingMap()}, o);
    EXPECT_EQ(r.samples, 400000u);
    uint64_t total = 0;
    for (uint64_t c : r.counts) total += c;
    EXPECT_EQ(total, r.samples);
    EXPECT_EQ(r.counts[319 * 1000 + 620], r.samples);
}

TEST(ChaosGame, InATextureCountsPerTexelOfTheSqueezedPlane) {
    const vec4 saved = texparams;
    texparams = {0, 0, 0.25f, 4};
    chaosOptions o;
    o.inTexture = true;
    o.width = 64;
    o.samplesPerPixel = 2;
    chaosResult r = runChaosGame({contractingMap()}, o);
    ASSERT_EQ(r.counts.size(), 64u * 64);
    // (0.6022, -0.4026) squeezes to texture (0.5744, 0.4499): column 36, row 28 counting from t = 0.
    EXPECT_EQ(r.counts[28 * 64 + 36], r.samples);

    xForm far = contractingMap(); // its fixed point (1e6, -1e6) is as good as the plane's far corner
    far.O = {0.5e6f, -0.5e6f};
    EXPECT_EQ(runChaosGame({far}, o).counts[0 * 64 + 63], r.samples); // clamped into the rim texel
    texparams = saved;
}

TEST(ChaosGame, RepeatsForTheSameSeedAndThreads) {
    presetIndex = 3;
    std::vector<xForm> maps = buildPreset();
    chaosOptions o;
    o.width = 200;
    o.height = 160;
    o.samplesPerPixel = 20;
    o.threads = 4;
    o.seed = 42;
    chaosResult a = runChaosGame(maps, o), b = runChaosGame(maps, o);
    EXPECT_EQ(a.counts, b.counts);
    o.seed = 43;
    EXPECT_NE(runChaosGame(maps, o).counts, a.counts);
    // The three equal weights share the samples about equally: the attractor is lit in many pixels.
    EXPECT_GT(std::count_if(a.counts.begin(), a.counts.end(), [](uint64_t c) { return c > 0; }), 1000);
}

TEST(ChaosGame, NonFinitePointsRestartAndNeverHang) {
    xForm blowUp("0"); // every orbit overflows to infinity within two steps
    blowUp.weight = 1;
    blowUp.X = {1e30f, 0};
    blowUp.Y = {0, 1e30f};
    chaosOptions o;
    o.width = 20;
    o.height = 16;
    chaosResult r = runChaosGame({blowUp}, o);
    for (uint64_t c : r.counts) EXPECT_EQ(c, 0u);

    xForm zeroWeight = contractingMap();
    zeroWeight.weight = 0;
    EXPECT_EQ(runChaosGame({zeroWeight}, o).counts, std::vector<uint64_t>(20 * 16, 0));
    EXPECT_EQ(runChaosGame({}, o).counts.size(), 20u * 16);
}

TEST(ToneCounts, LogDensityGreyAndNegative) {
    std::vector<uint64_t> counts = {0, 1, 99, 9999};
    std::vector<uint8_t> rgb = toneCounts(counts, 4, false);
    EXPECT_EQ(rgb[0], 0);
    EXPECT_EQ(rgb[9], 255);
    EXPECT_EQ(rgb[6], std::lround(255 * std::pow(std::log(100.0) / std::log(10000.0), 0.25)));
    EXPECT_EQ(rgb[3], rgb[4]);
    EXPECT_EQ(rgb[4], rgb[5]);
    std::vector<uint8_t> negative = toneCounts(counts, 4, true);
    for (size_t i = 0; i < rgb.size(); i++) EXPECT_EQ(negative[i], 255 - rgb[i]);
    EXPECT_EQ(toneCounts({0, 0}, 4, false), std::vector<uint8_t>(6, 0)); // nothing hit: black, no 0/0
}
