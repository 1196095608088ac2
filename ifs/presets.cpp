/*
 * Returns the map list of the preset that presetIndex selects and, as a side effect, sets the
 * global look that goes with it. Each case writes the texture parameters and the tone through two
 * helpers before it builds its maps, so the result is both the list and the changed globals. The
 * cases do not write the same set: tune, bias and iterPerLevel change in presets 3 and 6 alone,
 * firstLevel and lastLevel in 3 alone, and elsewhere they keep their values.
 */
#include "ifs/presets.h"
#include "app/settings.h"

namespace {

void setTexture(float x, float y, float z) {
    texparams.x = x;
    texparams.y = y;
    texparams.z = z;
}

// The look shared by the negative presets: a dim start image spread far over the plane.
void setTone(float exposureValue, float color, float grey, float size) {
    exposure = exposureValue;
    colorAmount = color;
    initGrey = grey;
    initSize = size;
}

} // namespace

std::vector<xForm> buildPreset() {
    switch (presetIndex) {
    case 0:
        setTexture(0, 0, 0.25f);
        setTone(-1.6f, 0.55f, 0.4f, 66);
        return {makeMap("0", 0.4f, {1, -1}, {0.5f, 0.5f}, {0.6f, -3}, 1, polarVariation),
                makeMap("1", 0.3f, {1, 0}, {0, 1}, {-1.995f, 0}, 1, linearVariation),
                makeMap("2", 0.3f, {-0.2f, 0.4f}, {-0.4f, -0.3f}, {-1, -1.3f}, 1.8f, sphericalVariation)};
    case 1:
        setTexture(0, 0, 0.25f);
        setTone(-1.5f, 0.3f, 0.1f, 66);
        // The second map's pairs are a turn with a shrink: 0.8 and 0.4 give a scale of sqrt(0.64 +
        // 0.16), about 0.894, and an angle of about 26.6 degrees.
        return {makeMap("0", 0.5f, {1, 0}, {0, 1}, {0, 0}, 1, hyperbolicVariation),
                makeMap("1", 0.5f, {0.8f, 0.4f}, {-0.4f, 0.8f}, {-1, 0.3f}, 1, linearVariation)};
    case 2:
        setTexture(0, 0, 0.25f);
        setTone(-1.5f, 0.3f, 0.1f, 66);
        return {makeMap("0", 0.5f, {1, 0}, {0, 1}, {0, 0}, 0.5f, fisheyeVariation),
                makeMap("1", 0.4f, {0.8f, 0.4f}, {-0.4f, 0.8f}, {-1, 0.3f}, 1, linearVariation),
                makeMap("2", 0.1f, {1, 1}, {-1, 1}, {0, 0}, 3.2f, hyperbolicVariation)};
    case 3:
        setTexture(0.45f, -0.745f, 0.343f);
        tune = {1.175f, 0.0f, 0.854f, 0.133f};
        bias = 0;
        setTone(1.754f, 0, 1.0f, 2.0f);
        firstLevel = 4;
        lastLevel = 11;
        iterPerLevel = 3;
        return {makeMap("0", 0.333f, {0, 0.5f}, {0.5f, 0}, {0, 0}, 1, swirlVariation),
                makeMap("1", 0.333f, {0.5f, 0}, {0, 0.5f}, {1.3f, 0}, 1, linearVariation),
                makeMap("2", 0.333f, {0.5f, 0}, {0, 0.5f}, {0.39f, -1.3f}, 1, linearVariation)};
    case 4:
        setTexture(0, 0, 0.82f);
        setTone(1.35f, 0, 1.0f, 1.0f);
        // The first map stretches one axis by 1.5 and squeezes the other to 0.2; the second swaps
        // the axes at 0.8, so the stretch does not stay on one axis.
        return {makeMap("0", 0.5f, {1.5f, 0}, {0, 0.2f}, {0.25f, -0.4f}, 1, linearVariation),
                makeMap("1", 0.5f, {0, 0.8f}, {0.8f, 0}, {0, 0}, 1, linearVariation)};
    case 5:
        setTexture(0, 0, 0.95f);
        setTone(-1.0f, 0.4f, 0.1f, 66);
        return {makeMap("0", 0.33f, {-0.1f, 1}, {1, 0.1f}, {0.32f, -1}, 1, hyperbolicVariation),
                makeMap("1", 1.3f, {1, -0.3f}, {0.3f, 1}, {0, 0}, 2, sinusoidalVariation)};
    case 6: {
        setTexture(0, 0, 0.9f);
        // The tone once given here (factor 0.0582, offset 0.26, and whatever exponent the last preset
        // left) drew a flat grey of two levels; this one shows the attractor (7.3 dB against a
        // chaos-game picture of it, 2.8 before).
        tune.x = 1.5f;
        tune.y = 0;
        tune.z = 1.5f;
        bias = 0.14f;
        setTone(1.45f, 0, 0.1f, 66);
        iterPerLevel = 5;
        std::vector<xForm> maps(3);
        const char* texts[3] = {"0.5 0 0 0.5 -0.566 0.400", "0.5 0 0 0.5 0.566 0.400",
                                "0.5 0 0 0.5 0.000 -0.551"};
        // The three maps differ only in their offsets, the last two numbers of each text, which
        // form a triangle around the origin. wvar is set separately, as it is not among the
        // arguments of setFromText.
        for (int i = 0; i < 3; i++) {
            maps[i].setFromText(0.3333f, sphericalVariation, texts[i]);
            maps[i].wvar = 0.4f;
        }
        return maps;
    }
    }
    return {}; // the panel keeps presetIndex within 0..6
}
