// The work the renderer skips must not change a single byte: forward meshes drawn only over occupied
// cells against whole meshes, inverse passes scissored to the maps' reach against whole passes, the frame
// loop's reuse of an unchanged iteration against iterating again, and the measured picture copied to the
// window against drawing it there.
#include "app/frame_loop.h"
#include "app/settings.h"
#include "ifs/ifs_list.h"
#include "ifs/presets.h"
#include "ifs/variation.h"
#include "measure/reference.h"
#include "render/final_output.h"
#include "render/forward_pass.h"
#include "render/inverse_reach.h"
#include "render/render_ifs.h"
#include "render/render_target.h"
#include "render/source_support.h"
#include "gl_test.h"
#include <GL/freeglut.h>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using Restricted = GlTest;

namespace {

// Red, green and blue: what the final output and the saved images show. Alpha reaches no picture, and
// skipped cells over a cleared target (alpha 1) leave it lower.
std::vector<unsigned char> textureBytes(GLuint texture) {
    GLint size = 0;
    glBindTexture(GL_TEXTURE_2D, texture);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &size);
    std::vector<unsigned char> rgb(size_t(size) * size * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    return rgb;
}

std::vector<unsigned char> renderedWith(bool restrict) {
    cullEmptyCells = restrictInversePasses = restrict;
    GLuint t = renderIfs();
    cullEmptyCells = restrictInversePasses = true;
    return textureBytes(t);
}

size_t differingBytes(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b) {
    size_t n = a.size() == b.size() ? 0 : std::max(a.size(), b.size());
    for (size_t i = 0; i < std::min(a.size(), b.size()); i++) n += a[i] != b[i];
    return n;
}

// One to four maps; the first of the given variation when one is given.
std::vector<xForm> randomMaps(std::mt19937& rng, int firstVariation = -1) {
    std::uniform_real_distribution<float> coefficient(-1, 1), weight(0.1f, 1), scale(0.5f, 1.5f);
    std::uniform_int_distribution<int> count(1, 4), variationIndex(0, variationCount - 1);
    std::vector<xForm> maps;
    for (int i = count(rng); i > 0; i--) {
        int v = variationIndex(rng);
        if (maps.empty() && firstVariation >= 0) v = firstVariation;
        maps.push_back(makeMap(std::to_string(maps.size()), weight(rng), {coefficient(rng), coefficient(rng)},
                               {coefficient(rng), coefficient(rng)}, {coefficient(rng), coefficient(rng)},
                               scale(rng), *variationTable[v]));
    }
    return maps;
}

struct savedSettings {
    int first = firstLevel, last = lastLevel, iterations = iterPerLevel, vertex = perVertex, snr = saveSnr;
    float mapBias = bias, seedSize = initSize;
    vec4 frame = texparams;
    ~savedSettings() {
        bias = mapBias;
        initSize = seedSize;
        texparams = frame;
        firstLevel = first;
        lastLevel = last;
        iterPerLevel = iterations;
        perVertex = vertex;
        saveSnr = snr;
    }
};

} // namespace

TEST_F(Restricted, RestrictedPassesDrawEveryPresetExactly) {
    savedSettings keep;
    for (int vertex : {0, 1})
        for (int preset = 0; preset < presetCount; preset++) {
            SCOPED_TRACE("preset " + std::to_string(preset) + (vertex ? " -vertex" : ""));
            perVertex = vertex;
            presetIndex = preset;
            xFormList = buildPreset();
            firstLevel = 4;
            lastLevel = 8;
            iterPerLevel = 2;
            unsigned long long skipped = forwardCellsSkipped + inverseTexelsSkipped;
            EXPECT_EQ(differingBytes(renderedWith(false), renderedWith(true)), 0u);
            if (preset == 3) {
                EXPECT_GT(forwardCellsSkipped + inverseTexelsSkipped, skipped) << "nothing was left out";
            }
        }
}

// Every variation leads a random list once per mode, so each inverse's reach is checked.
TEST_F(Restricted, RestrictedPassesDrawRandomMapsExactly) {
    savedSettings keep;
    std::mt19937 rng(20261221);
    int restricted = 0;
    bias = 0;     // a bias lights every texel: the passes stay whole
    initSize = 2; // a seed over the whole plane reaches the rim, where nothing can be bounded
    texparams = {0, 0, 0.5f, 2};
    for (int trial = 0; trial < 2 * variationCount; trial++) {
        SCOPED_TRACE("trial " + std::to_string(trial));
        perVertex = trial % 2;
        xFormList = randomMaps(rng, trial / 2);
        firstLevel = 3;
        lastLevel =
            perVertex ? 7 : 9; // the inverse passes' margins are a few texels: fine levels show a loss
        iterPerLevel = 2;
        vertexCount = 10 + 4 * trial;
        unsigned long long skipped = inverseTexelsSkipped;
        EXPECT_EQ(differingBytes(renderedWith(false), renderedWith(true)), 0u);
        restricted += inverseTexelsSkipped > skipped;
    }
    vertexCount = 50;
    EXPECT_GE(restricted, variationCount / 3) << "too few lists had their inverse passes restricted";
}

// The block grid marks a cell when any texel its bilinear footprint reaches is lit, wrapping at the
// edges as the sampler repeats.
TEST(SourceSupport, CellsFromBlocks) {
    const int size = 64, blocks = 16; // blocks of 4 texels
    struct {
        int blockX, blockY;
        std::vector<int> cells; // of a 4 x 4 cell grid (16 texels a cell), row by row
    } cases[] = {
        {5, 5, {5}},              // inside cell (1, 1): its own cell only
        {4, 4, {0, 1, 4, 5}},     // on the corner of four cells: bilinear reach marks all four
        {0, 8, {4, 7, 8, 11}},    // the left edge: the right edge's cells too, through the wrap
        {15, 15, {0, 3, 12, 15}}, // the far corner wraps to the near one
    };
    for (auto& c : cases) {
        std::vector<uint8_t> grid(blocks * blocks, 0);
        grid[c.blockY * blocks + c.blockX] = 1;
        std::vector<uint8_t> cells = cellsFromBlocks(grid, blocks, size, 4);
        std::vector<int> lit;
        for (int i = 0; i < 16; i++)
            if (cells[i]) lit.push_back(i);
        EXPECT_EQ(lit, c.cells) << "block " << c.blockX << "," << c.blockY;
    }
}

std::vector<unsigned char> shownFrame() {
    testing::internal::CaptureStdout();
    displayFrame();
    testing::internal::GetCapturedStdout();
    int w = glutGet(GLUT_WINDOW_WIDTH), h = glutGet(GLUT_WINDOW_HEIGHT);
    glReadBuffer(GL_FRONT);
    std::vector<unsigned char> rgb = readRgb(0, 0, w, h);
    glReadBuffer(GL_BACK);
    return rgb;
}

// With "Save SNR" on and a reference of the window's size, the measured picture is copied to the window
// instead of drawn a second time: the window shows the same bytes as a frame that draws it.
TEST_F(Restricted, TheMeasuredPictureIsThePictureShown) {
    savedSettings keep;
    std::string folder = testing::TempDir() + "quorrin_one_output";
    mkdir(folder.c_str(), 0755);
    ASSERT_EQ(chdir(folder.c_str()), 0);
    int w = glutGet(GLUT_WINDOW_WIDTH), h = glutGet(GLUT_WINDOW_HEIGHT);
    std::vector<uint8_t> grey(size_t(w) * h * 3, 128);
    std::string error;
    ASSERT_TRUE(writeReference("reference.ppm", w, h, grey.data(), error)) << error;
    presetIndex = 3;
    saveSnr = 0;
    std::vector<unsigned char> drawn = shownFrame();
    saveSnr = 1;
    std::vector<unsigned char> copied = shownFrame();
    EXPECT_EQ(saveSnr, 1) << "the reference was not found";
    EXPECT_EQ(differingBytes(drawn, copied), 0u);
}

// A frame with only the tone changed shows the last iteration; iterating again gives the same bytes.
TEST_F(Restricted, AFrameThatReusesTheIterationShowsWhatIteratingShows) {
    savedSettings keep;
    presetIndex = 3;
    saveSnr = 0;
    firstLevel = 4;
    lastLevel = 7;
    auto frameBytes = shownFrame;
    frameBytes();
    unsigned before = renderCount;
    tune.x *= 1.5f; // the tone curve alone
    std::vector<unsigned char> reused = frameBytes();
    EXPECT_EQ(renderCount, before) << "a tone change iterated";
    renderIfs(); // somebody else rendered: the frame must iterate again
    std::vector<unsigned char> iterated = frameBytes();
    EXPECT_EQ(renderCount, before + 2);
    EXPECT_EQ(differingBytes(reused, iterated), 0u);
    exposure *= 1.1f; // tints the maps: an input of the iteration
    frameBytes();
    EXPECT_EQ(renderCount, before + 3);
    exposure /= 1.1f;
    tune.x /= 1.5f;
}
