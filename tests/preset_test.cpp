/*
 * Checks the presets against a table of literal values. A preset is chosen through the global
 * presetIndex; buildPreset then writes some global settings and returns the maps. Because the
 * settings persist from one build to the next, they are filled with a sentinel before each build
 * in the table test, which reveals both wrong values and settings written by mistake.
 */
#include "app/settings.h"
#include "ifs/presets.h"
#include <gtest/gtest.h>
#include <cmath>

namespace {

// What a preset is expected to write; NAN marks a setting the preset leaves alone.
struct Settings {
    // The table rows are positional: the first three values belong to texparams and the next four
    // to tune, so reordering these fields changes the meaning of each row.
    float texX, texY, texZ, tuneX, tuneY, tuneZ, tuneW, biasValue, exposureValue, color, grey, size;
    int first, last, iterations; // -1: unchanged
};

struct Map {
    float weight;
    vec2 x, y, o;
    float wvar;
    int variation;
};

struct Preset {
    Settings s;
    std::vector<Map> maps;
};

// NAN serves as the mark because it equals no real setting. It has to be detected with isnan,
// since it compares unequal even to itself.
const float _ = NAN;

// Rows are in the order of presetIndex. If presetCount grows without a new row here, the extra row
// is zeroed with no maps, and the size check fails for a preset that returns any.
const Preset presets[presetCount] = {
    {{0, 0, 0.25f, _, _, _, _, _, -1.6f, 0.55f, 0.4f, 66, -1, -1, -1},
     {{0.4f, {1, -1}, {0.5f, 0.5f}, {0.6f, -3}, 1, 5},
      {0.3f, {1, 0}, {0, 1}, {-1.995f, 0}, 1, 0},
      {0.3f, {-0.2f, 0.4f}, {-0.4f, -0.3f}, {-1, -1.3f}, 1.8f, 2}}},
    {{0, 0, 0.25f, _, _, _, _, _, -1.5f, 0.3f, 0.1f, 66, -1, -1, -1},
     {{0.5f, {1, 0}, {0, 1}, {0, 0}, 1, 10}, {0.5f, {0.8f, 0.4f}, {-0.4f, 0.8f}, {-1, 0.3f}, 1, 0}}},
    {{0, 0, 0.25f, _, _, _, _, _, -1.5f, 0.3f, 0.1f, 66, -1, -1, -1},
     {{0.5f, {1, 0}, {0, 1}, {0, 0}, 0.5f, 15},
      {0.4f, {0.8f, 0.4f}, {-0.4f, 0.8f}, {-1, 0.3f}, 1, 0},
      {0.1f, {1, 1}, {-1, 1}, {0, 0}, 3.2f, 10}}},
    {{0.45f, -0.745f, 0.343f, 1.175f, 0, 0.854f, 0.133f, 0, 1.754f, 0, 1, 2, 4, 11, 3},
     {{0.333f, {0, 0.5f}, {0.5f, 0}, {0, 0}, 1, 3},
      {0.333f, {0.5f, 0}, {0, 0.5f}, {1.3f, 0}, 1, 0},
      {0.333f, {0.5f, 0}, {0, 0.5f}, {0.39f, -1.3f}, 1, 0}}},
    {{0, 0, 0.82f, _, _, _, _, _, 1.35f, 0, 1, 1, -1, -1, -1},
     {{0.5f, {1.5f, 0}, {0, 0.2f}, {0.25f, -0.4f}, 1, 0}, {0.5f, {0, 0.8f}, {0.8f, 0}, {0, 0}, 1, 0}}},
    {{0, 0, 0.95f, _, _, _, _, _, -1.0f, 0.4f, 0.1f, 66, -1, -1, -1},
     {{0.33f, {-0.1f, 1}, {1, 0.1f}, {0.32f, -1}, 1, 10}, {1.3f, {1, -0.3f}, {0.3f, 1}, {0, 0}, 2, 1}}},
    {{0, 0, 0.9f, 1.5f, 0, 1.5f, _, 0.14f, 1.45f, 0, 0.1f, 66, -1, -1, 5},
     {{0.3333f, {0.5f, 0}, {0, 0.5f}, {-0.566f, 0.4f}, 0.4f, 2},
      {0.3333f, {0.5f, 0}, {0, 0.5f}, {0.566f, 0.4f}, 0.4f, 2},
      {0.3333f, {0.5f, 0}, {0, 0.5f}, {0, -0.551f}, 0.4f, 2}}},
};

// Sentinel values that no preset writes, so an unchanged setting is seen as unchanged.
void fillSentinels() {
    // The value 9 is repeated in expectSetting and in the three level checks, so it must be
    // changed in all these places together.
    texparams = {9, 9, 9, 9};
    tune = {9, 9, 9, 9};
    bias = exposure = colorAmount = initGrey = initSize = 9;
    firstLevel = lastLevel = iterPerLevel = 9;
}

void expectSetting(float got, float want, const char* what) {
    // For preset 0 the table has NAN for tune.x, so 9 is expected there, while its exposure must
    // be exactly -1.6f.
    EXPECT_EQ(got, std::isnan(want) ? 9.0f : want) << what;
}

} // namespace

TEST(Presets, SettingsAndMapsOfAllSeven) {
    for (int index = 0; index < presetCount; index++) {
        SCOPED_TRACE("preset " + std::to_string(index));
        const Preset& want = presets[index];
        fillSentinels();
        presetIndex = index;
        std::vector<xForm> maps = buildPreset();

        const Settings& s = want.s;
        expectSetting(texparams.x, s.texX, "tex X");
        expectSetting(texparams.y, s.texY, "tex Y");
        expectSetting(texparams.z, s.texZ, "texscale");
        // No preset may touch this component, so it has no column in the table.
        expectSetting(texparams.w, _, "texparams.w");
        expectSetting(tune.x, s.tuneX, "*");
        expectSetting(tune.y, s.tuneY, "+");
        expectSetting(tune.z, s.tuneZ, "gamma");
        expectSetting(tune.w, s.tuneW, "initoff");
        expectSetting(bias, s.biasValue, "bias");
        expectSetting(exposure, s.exposureValue, "exposure");
        expectSetting(colorAmount, s.color, "color");
        expectSetting(initGrey, s.grey, "init grey");
        expectSetting(initSize, s.size, "init size");
        EXPECT_EQ(firstLevel, s.first < 0 ? 9 : s.first);
        EXPECT_EQ(lastLevel, s.last < 0 ? 9 : s.last);
        EXPECT_EQ(iterPerLevel, s.iterations < 0 ? 9 : s.iterations);

        // A wrong size has to end the test here, because the loop indexes want.maps with positions
        // taken from maps.
        ASSERT_EQ(maps.size(), want.maps.size());
        for (size_t i = 0; i < maps.size(); i++) {
            SCOPED_TRACE("map " + std::to_string(i));
            const Map& w = want.maps[i];
            const xForm& m = maps[i];
            EXPECT_EQ(m.weight, w.weight);
            EXPECT_EQ(m.X.x, w.x.x);
            EXPECT_EQ(m.X.y, w.x.y);
            EXPECT_EQ(m.Y.x, w.y.x);
            EXPECT_EQ(m.Y.y, w.y.y);
            EXPECT_EQ(m.O.x, w.o.x);
            EXPECT_EQ(m.O.y, w.o.y);
            EXPECT_EQ(m.wvar, w.wvar);
            EXPECT_EQ(m.variationIndex, w.variation);
            // The last preset takes its names from a running counter instead of the position, so
            // the next test covers them.
            if (index < 6) {
                EXPECT_EQ(m.name, std::to_string(i));
            }
        }
    }
}

TEST(Presets, SixGetsNewNamesEveryBuild) {
    presetIndex = 6;
    std::vector<xForm> a = buildPreset(), b = buildPreset();
    for (int i = 0; i < 3; i++) {
        // Only the difference is checked, as earlier builds in the same process may have advanced
        // the counter. If the first build gives 7, 8 and 9, the second gives 10, 11 and 12.
        EXPECT_EQ(std::stoi(b[i].name), std::stoi(a[i].name) + 3);
        EXPECT_EQ(a[i].O.x, b[i].O.x);
    }
    EXPECT_NE(a[0].name, a[1].name);
}
