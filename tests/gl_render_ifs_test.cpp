#include "app/settings.h"
#include "ifs/ifs_list.h"
#include "ifs/presets.h"
#include "render/render_ifs.h"
#include "render/final_output.h"
#include "render/render_target.h"
#include <algorithm>
#include "gl_test.h"
#include <gtest/gtest.h>
#include <vector>

using RenderIfs = GlTest;

namespace {

void useLevels(int first, int last, int iterations) {
    presetIndex = 3;
    xFormList = buildPreset();
    firstLevel = first;
    lastLevel = last;
    iterPerLevel = iterations;
    perVertex = 0;
    saveImage = 0;
}

std::vector<unsigned char> redChannel(GLuint texture, int level) {
    std::vector<unsigned char> red(size_t(1) << (2 * level));
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RED, GL_UNSIGNED_BYTE, red.data());
    return red;
}

GLint boundFramebuffer() {
    GLint bound = -1;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &bound);
    return bound;
}

} // namespace

TEST_F(RenderIfs, WhichTextureComesBack) {
    struct {
        int first, last, iterations, pair; // pair -1: no texture (0)
    } cases[] = {
        {7, 6, 3, -1},               // first level above the last: nothing is drawn
        {5, 6, 0, 1},                // no iterations: the never-drawn partner of the first level
        {5, 6, -2, 1}, {6, 6, 1, 0}, // the seed alone
        {4, 6, 1, 0},                // every higher level applies the operator once
        {4, 6, 2, 1},                // even counts end in the partner
        {4, 6, 3, 0},                // odd counts in the first texture
        {4, 6, 4, 1},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.first) + ".." + std::to_string(c.last) + " x" +
                     std::to_string(c.iterations));
        useLevels(c.first, c.last, c.iterations);
        GLuint got = renderIfs();
        if (c.pair < 0)
            EXPECT_EQ(got, 0u);
        else
            EXPECT_EQ(got, c.iterations > 0 ? levelTextures[c.last][c.pair] : levelTextures[c.first][1]);
        EXPECT_EQ(boundFramebuffer(), 0);
    }
}

TEST_F(RenderIfs, SeedIsACentredSquareOfTwiceTheGrey) {
    useLevels(6, 6, 1);
    texparams.z = 0.25f;
    initSize = 2;
    initGrey = 0.25f;
    EXPECT_NEAR(seedEdge(2, 0.25f), 0.2425f, 1e-4);
    std::vector<unsigned char> seed = redChannel(renderIfs(), 6);
    // Edge 0.2425 of 64 texels: 15.5 texels around the centre (32).
    int lit = 0, litRows = 0;
    for (int j = 0; j < 64; j++) {
        int inRow = 0;
        for (int i = 0; i < 64; i++) {
            unsigned char v = seed[j * 64 + i];
            bool inside = std::abs(i + 0.5 - 32) < 7.2 && std::abs(j + 0.5 - 32) < 7.2;
            bool outside = std::abs(i + 0.5 - 32) > 8.3 || std::abs(j + 0.5 - 32) > 8.3;
            if (inside) {
                EXPECT_NEAR(v, 128, 1) << i << "," << j; // both cube faces add 0.25
            }
            if (outside) {
                EXPECT_EQ(v, 0) << i << "," << j;
            }
            inRow += v > 64;
        }
        lit += inRow;
        litRows += inRow > 0;
    }
    EXPECT_NEAR(litRows, 15.5, 1);
    EXPECT_NEAR(lit, 15.5 * 15.5, 32);
}

TEST_F(RenderIfs, BothPassesDrawTheAttractor) {
    for (int vertex : {0, 1}) {
        useLevels(4, 7, 3);
        perVertex = vertex;
        std::vector<unsigned char> result = redChannel(renderIfs(), 7);
        int lit = 0;
        for (unsigned char v : result) lit += v > 40;
        // The three half-size maps fill a sparse set: neither empty nor the whole texture.
        EXPECT_GT(lit, 200) << "perVertex " << vertex;
        EXPECT_LT(lit, 128 * 128 / 3) << "perVertex " << vertex;
    }
    perVertex = 0;
}

// Preset 6 once drew a flat grey of two levels (its tone numbers left nothing of the density); its
// picture now spans most of the grey range.
TEST_F(RenderIfs, PresetSixShowsItsAttractor) {
    presetIndex = 6;
    xFormList = buildPreset();
    firstLevel = 4;
    lastLevel = 9;
    viewOrient = cameraOrient; // looking straight down, as the window settles
    std::vector<unsigned char> rgb = drawToOutputTarget(renderIfs(), 100, 80);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    auto [lo, hi] = std::minmax_element(rgb.begin(), rgb.end());
    EXPECT_GT(*hi - *lo, 150) << int(*lo) << ".." << int(*hi);
}
