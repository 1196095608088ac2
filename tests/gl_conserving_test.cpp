// The iteration that conserves mass, against what the maps do exactly.
#include "app/fitted_settings.h"
#include "app/settings.h"
#include "ifs/design.h"
#include "ifs/flame_file.h"
#include "ifs/field_variations.h"
#include "ifs/ifs_list.h"
#include "ifs/presets.h"
#include "ifs/variation.h"
#include "measure/chaos_game.h"
#include "ifs/field_flame.h"
#include "measure/field_tone.h"
#include "render/conserving_iteration.h"
#include "render/spatial_filter.h"
#include "render/final_output.h"
#include "render/forward_pass.h"
#include "render/inverse_pass.h"
#include "render/render_ifs.h"
#include "shaders/glsl_prelude.h"
#include "gl_test.h"
#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace {

class ConservingIteration : public GlTest {
  protected:
    void SetUp() override {
        GlTest::SetUp();
        conserveMass = 1;
        perVertex = 0;
        saveImage = 0;
        bias = 0;
        exposure = 1;
        colorAmount = 0;
        texparams = {0, 0, 0.5f, 2};
    }
    void TearDown() override {
        conserveMass = 0;
        perVertex = 0;
        splatContractions = 0;
        settlingIterations = savedSettling;
        vertexCount = savedVertexCount;
        GlTest::TearDown();
    }
    const int savedSettling = settlingIterations;
    const int savedVertexCount = vertexCount;
};

// Density per texture area, red channel, row by row from texture coordinate 0.
std::vector<float> storedDensity(GLuint texture, int level) {
    std::vector<float> d(size_t(1) << (2 * level));
    glBindTexture(GL_TEXTURE_2D, texture);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RED, GL_FLOAT, d.data());
    return d;
}

double massOf(const std::vector<float>& d) {
    double sum = 0;
    for (float v : d) sum += v;
    return sum / double(d.size()); // the texture's area is 1
}

std::vector<float> render(int level, int iterations) {
    firstLevel = lastLevel = level;
    iterPerLevel = iterations;
    return storedDensity(renderIfs(), level);
}

} // namespace

// Every rewrite finds its pattern in the text it is for, for every preset's maps, and leaves none of
// them behind: an edit of a pass's GLSL that moved a pattern would otherwise drop its rewrite unseen.
TEST(ConservingRewrites, FindTheirPatternsInEveryText) {
    using strings = std::vector<std::string>;
    const int savedPreset = presetIndex;
    conserveMass = 1;
    auto check = [](const std::string& text, densityText kind, const std::string& what) {
        EXPECT_EQ(missingPatterns(text, kind), strings()) << what;
        strings all = missingPatterns("", kind);
        EXPECT_FALSE(all.empty()) << what;
        EXPECT_EQ(missingPatterns(forDensityStorage(text, kind), kind), all) << what << " keeps a pattern";
    };
    check(finalOutputFragmentText(), densityText::finalOutput, "final output");
    for (presetIndex = 0; presetIndex < presetCount; presetIndex++) {
        std::vector<xForm> maps = buildPreset();
        check(inverseFragmentText(maps), densityText::inversePass, "preset " + std::to_string(presetIndex));
        // With the splat points every inverted map leaves its contractions to them.
        splatContractions = 1;
        const std::string text = forDensityStorage(inverseFragmentText(maps), densityText::inversePass);
        splatContractions = 0;
        size_t inverted = 0, left = 0;
        for (const xForm& m : maps) inverted += m.hasInverse();
        for (size_t at = 0; (at = text.find("? vec4(0.0) : areaScale * g", at)) != std::string::npos; at++)
            left++;
        EXPECT_EQ(left, inverted) << "preset " << presetIndex;
        for (const xForm& m : maps)
            check(forwardVertexText(m), densityText::forwardMesh,
                  "preset " + std::to_string(presetIndex) + ", map " + m.name);
    }
    conserveMass = 0;
    presetIndex = savedPreset;
}

// One pass of a map that turns the plane a quarter and shrinks it to 0.9 against the exact operator:
// the seed square's image, with the seed's plane density over 0.81, and all of its mass, in both modes.
TEST_F(ConservingIteration, OnePassIsTheExactOperatorOnASimpleMap) {
    settlingIterations = 0;
    xFormList = {makeMap("0", 1, {0, 0.9f}, {-0.9f, 0}, {0.3f, -0.2f}, 1, linearVariation)};
    initSize = 4; // the square of about +-2 plane units around the centre
    const int level = 8, n = 1 << level;
    std::vector<float> seed = render(level, 1);
    // The seed is uniform per texture area; per plane area it is that times the texture's scale.
    const float seedStored = seed[size_t(n / 2) * n + n / 2];
    ASSERT_GT(seedStored, 0);
    EXPECT_NEAR(massOf(seed), seedMass, 0.02 * seedMass);
    const double half = 0.9 * 2 * 0.95; // well inside the image of the seed square
    for (int vertex : {0, 1}) {
        SCOPED_TRACE(vertex ? "-vertex" : "per-pixel");
        perVertex = vertex;
        std::vector<float> once = render(level, 2);
        EXPECT_NEAR(massOf(once) / massOf(seed), 1.0, 0.02);
        int checked = 0;
        for (int k = 0; k < n; k++)
            for (int j = 0; j < n; j++) {
                double x = planeFromTexture((j + 0.5) / n, 0), y = planeFromTexture((k + 0.5) / n, 0);
                double dx = x - 0.3, dy = y + 0.2; // from the image's centre
                if (std::fabs(dx) > half || std::fabs(dy) > half) continue;
                // The preimage of (x, y): turned back and grown by 1 / 0.9.
                double qx = dy / 0.9, qy = -dx / 0.9;
                double exact = seedStored * textureDensityScale({float(qx), float(qy)}) / 0.81 /
                               textureDensityScale({float(x), float(y)});
                ASSERT_NEAR(once[size_t(k) * n + j], exact, 0.03 * exact) << j << "," << k;
                checked++;
            }
        EXPECT_GT(checked, n * n / 20);
    }
}

// A seed over the whole plane under three maps that halve it towards the corners of a triangle: after
// the first level's settling no mass is left outside the triangle (the attractor lies in it), while
// the level's own three iterations (two passes) leave the seed shrunk only to a quarter.
TEST_F(ConservingIteration, LeavesNoResidueOfTheSeed) {
    const vec2 corners[3] = {{-1.5f, -1.2f}, {1.5f, -1.2f}, {0, 1.4f}};
    xFormList.clear();
    for (int i = 0; i < 3; i++)
        xFormList.push_back(makeMap(std::to_string(i), 1, {0.5f, 0}, {0, 0.5f},
                                    {corners[i].x / 2, corners[i].y / 2}, 1, linearVariation));
    initSize = 66;
    auto outsideShare = [&](const std::vector<float>& d, int level) {
        const int n = 1 << level;
        const double margin = 3.0 / (n * texparams.z / 2); // three texels at the centre
        double outside = 0, total = 0;
        for (int k = 0; k < n; k++)
            for (int j = 0; j < n; j++) {
                double x = planeFromTexture((j + 0.5) / n, 0), y = planeFromTexture((k + 0.5) / n, 0);
                // Inside the triangle widened by the margin: above the base and on the inner side of both
                // sides.
                double left = (x - corners[0].x) * (corners[2].y - corners[0].y) -
                              (y - corners[0].y) * (corners[2].x - corners[0].x);
                double right = (corners[2].x - corners[1].x) * (y - corners[1].y) -
                               (corners[2].y - corners[1].y) * (x - corners[1].x);
                double sides = std::hypot(corners[2].x - corners[0].x, corners[2].y - corners[0].y);
                bool inside = y > corners[0].y - margin && left > -margin * sides && right > -margin * sides;
                double v = d[size_t(k) * n + j];
                total += v;
                if (!inside) outside += v;
            }
        return outside / total;
    };
    firstLevel = lastLevel = 8; // one level: its own iterations are all there is
    iterPerLevel = 3;
    EXPECT_LT(outsideShare(storedDensity(renderIfs(), 8), 8), 1e-3);
    settlingIterations = 0;
    EXPECT_GT(outsideShare(storedDensity(renderIfs(), 8), 8), 0.01);
}

// A sum that is not a number (here a NaN background; in the presets, fisheye's inverse on the circle it
// sends infinity to, which a texel centre can hit exactly) stores nothing: kept as a large value it
// took over the whole mass, and the picture went blank.
TEST_F(ConservingIteration, ASumThatIsNotANumberStoresNothing) {
    xFormList = {makeMap("0", 1, {0.5f, 0}, {0, 0.5f}, {0, 0}, 1, linearVariation)};
    initSize = 2;
    bias = NAN;
    for (float v : render(6, 2)) ASSERT_EQ(v, 0.0f);
    bias = 0;
}

// A field's map with a singularity in the seed (spherical, sending the centre off to the plane's rim):
// the cells whose images are too large for triangles move their mass as points, so one pass keeps the
// seed's mass, and the mass lands where the map sends it, spread over the image (the image of the seed
// square's middle lies beyond the square's rim, r > 1 / r for r < 1).
TEST_F(ConservingIteration, AFieldMapsUnsoundCellsKeepTheirMass) {
    settlingIterations = 0;
    perVertex = 1;    // the forward mesh, though spherical alone has an inverse
    vertexCount = 16; // cells as coarse as a frame of many realisations draws
    xForm m = makeMap("0", 1, {1, 0}, {0, 1}, {0, 0}, 1, linearVariation);
    m.terms = {{findFieldVariation("spherical"), 1, {}}};
    xFormList = {m};
    initSize = 4;
    const int level = 8;
    double seed = massOf(render(level, 1));
    std::vector<float> once = render(level, 2);
    EXPECT_NEAR(massOf(once) / seed, 1.0, 0.03);
    double outside = 0;    // beyond 10 plane units: the images of points within 0.1 of the centre
    int ring = 0, lit = 0; // texels between 10 and 20 units, and those of them that hold mass
    const int n = 1 << level;
    for (int k = 0; k < n; k++)
        for (int j = 0; j < n; j++) {
            double x = planeFromTexture((j + 0.5) / n, 0), y = planeFromTexture((k + 0.5) / n, 0);
            const float v = once[size_t(k) * n + j];
            if (std::hypot(x, y) > 10) outside += v;
            if (std::hypot(x, y) > 10 && std::hypot(x, y) < 20) ring++, lit += v > 0;
        }
    outside /= double(once.size());

    // The exact share: the seed's density over the disc of radius 0.1, a sixteenth of the square's area.
    EXPECT_NEAR(outside / seed, 0.1 * 0.1 * M_PI / 16, 0.0006);
    // Spread as the map spreads it, not piled up in a few texels (points of one texel lit 12 % of the
    // ring; points as large as their images 57 %).
    EXPECT_GT(lit, ring / 3);

    // And where: this was the plotting pass, whose points are the picture. Against the exact inverse
    // pass of the same map, in blocks of 8 x 8 texels, the share of the ring's mass they misplace (0.39
    // with a point a source square, as the other passes draw them; 0.29 split 4 x 4).
    perVertex = 0;
    std::vector<float> exact = render(level, 2);
    double misplaced = 0, total = 0;
    const int block = 8;
    for (int bk = 0; bk < n / block; bk++)
        for (int bj = 0; bj < n / block; bj++) {
            double x = planeFromTexture((bj + 0.5) * block / n, 0),
                   y = planeFromTexture((bk + 0.5) * block / n, 0);
            if (std::hypot(x, y) < 10 || std::hypot(x, y) > 20) continue;
            double a = 0, b = 0;
            for (int k = bk * block; k < (bk + 1) * block; k++)
                for (int j = bj * block; j < (bj + 1) * block; j++)
                    a += once[size_t(k) * n + j], b += exact[size_t(k) * n + j];
            misplaced += std::fabs(a - b);
            total += b;
        }
    ASSERT_GT(total, 0);
    EXPECT_LT(misplaced / total, 0.34);
}

// A map of opacity 0 moves the orbit but plots nothing: the last pass draws only the other map's image,
// with the plotted share of the mass (two maps of equal weight halving towards x = -0.75 and 0.75).
TEST_F(ConservingIteration, AnInvisibleMapPlotsNothing) {
    xFormList = {makeMap("0", 1, {0.5f, 0}, {0, 0.5f}, {-0.75f, 0}, 1, linearVariation),
                 makeMap("1", 1, {0.5f, 0}, {0, 0.5f}, {0.75f, 0}, 1, linearVariation)};
    initSize = 4;
    const int level = 8, n = 1 << level;
    auto leftShare = [&](const std::vector<float>& d) {
        double left = 0, total = 0;
        for (int k = 0; k < n; k++)
            for (int j = 0; j < n; j++) {
                total += d[size_t(k) * n + j];
                if (planeFromTexture((j + 0.5) / n, 0) < -0.05) left += d[size_t(k) * n + j];
            }
        return left / total;
    };
    std::vector<float> d = render(level, 4);
    EXPECT_NEAR(leftShare(d), 0.5, 0.02);
    const double opaque = massOf(d) * shownMassScale.x; // the mass the final output shows
    xFormList[0].opacity = 0;
    d = render(level, 4);
    EXPECT_LT(leftShare(d), 0.01);
    EXPECT_NEAR(massOf(d) * shownMassScale.x / opaque, 0.5, 0.02);
    xFormList[0].opacity = 0.5f; // visibility 0.5^log2(10) = 0.1
    EXPECT_NEAR(leftShare(render(level, 4)), 0.1 / 1.1, 0.02);
}

// Four maps that shrink the plane to a tenth towards four corners, placed off the texture's symmetry:
// each pass samples the last one's fine dust ten texels apart, so point samples would hit or miss it
// by where each map's grid falls. Read through the mipmaps, every map's image keeps its share of the
// mass, a quarter: in the inverse pass, and in a field map's forward mesh.
TEST_F(ConservingIteration, AStrongContractionKeepsEachMapsShareOfTheMass) {
    const vec2 corners[4] = {{0.81f, 0.79f}, {-0.77f, 0.83f}, {0.84f, -0.76f}, {-0.79f, -0.82f}};
    for (bool forward : {false, true}) {
        SCOPED_TRACE(forward ? "forward meshes" : "inverse pass");
        perVertex = forward;
        xFormList.clear();
        for (int i = 0; i < 4; i++) {
            xForm m = makeMap(std::to_string(i), 1, {0.1f, 0}, {0, 0.1f}, corners[i], 1, linearVariation);
            if (forward) m.terms = {{findFieldVariation("linear"), 1, {}}};
            xFormList.push_back(m);
        }
        initSize = 3;
        const int level = 9, n = 1 << level;
        std::vector<float> d = render(level, 4);
        double quadrant[4] = {0, 0, 0, 0}, total = 0;
        for (int k = 0; k < n; k++)
            for (int j = 0; j < n; j++) {
                const double x = planeFromTexture((j + 0.5) / n, 0), y = planeFromTexture((k + 0.5) / n, 0);
                const float v = d[size_t(k) * n + j];
                quadrant[(x < 0) + 2 * (y < 0)] += v;
                total += v;
            }
        ASSERT_GT(total, 0);
        for (int q = 0; q < 4; q++) EXPECT_NEAR(quadrant[q] / total, 0.25, 0.02) << "quadrant " << q;
    }
}

// Two maps of equal weight, one shrinking areas a hundredfold and one fourfold, towards opposite corners:
// each image holds half the mass. The inverse pass's density is the source's over the map's area factor
// with 1/100 added to keep it finite; added to the whole factor, it halved the first map's density and
// its image held a third.
TEST_F(ConservingIteration, AMapThatShrinksAreasAHundredfoldKeepsItsShare) {
    xFormList = {makeMap("0", 1, {0.1f, 0}, {0, 0.1f}, {0.83f, 0.79f}, 1, linearVariation),
                 makeMap("1", 1, {0.5f, 0}, {0, 0.5f}, {-0.81f, -0.77f}, 1, linearVariation)};
    initSize = 3;
    const int level = 9, n = 1 << level;
    std::vector<float> d = render(level, 4);
    double first = 0, total = 0;
    for (int k = 0; k < n; k++)
        for (int j = 0; j < n; j++) {
            const double x = planeFromTexture((j + 0.5) / n, 0), y = planeFromTexture((k + 0.5) / n, 0);
            const float v = d[size_t(k) * n + j];
            if (x > 0 && y > 0) first += v;
            total += v;
        }
    ASSERT_GT(total, 0);
    EXPECT_NEAR(first / total, 0.5, 0.03);
}

// The splat points take a map's mass where it shrinks a source texel below a target texel, the inverse
// pass or the field's forward mesh the rest. One pass of the map that turns the plane a quarter and
// shrinks it to 0.9 has both: the texture's squeeze makes its texel factor 0.3 to 3 over the seed
// square. Together they move all of the mass, each part once, to where the exact operator puts it
// (in blocks of 16 x 16 texels: a point lands in one texel, so single texels are noisy). With the
// inverse pass's factor regularised as its density is, the two took a band of it twice.
TEST_F(ConservingIteration, SplatPointsAndTheGatherShareAPassExactly) {
    settlingIterations = 0;
    splatContractions = 1;
    initSize = 4;
    const int level = 8, n = 1 << level, block = 16;
    for (bool forward : {false, true}) {
        SCOPED_TRACE(forward ? "field forward mesh" : "inverse pass");
        perVertex = forward;
        xForm m = makeMap("0", 1, {0, 0.9f}, {-0.9f, 0}, {0.3f, -0.2f}, 1, linearVariation);
        if (forward) m.terms = {{findFieldVariation("linear"), 1, {}}};
        xFormList = {m};
        std::vector<float> seed = render(level, 1), once = render(level, 2);
        EXPECT_NEAR(massOf(once) / massOf(seed), 1.0, 0.015);
        const float seedStored = seed[size_t(n / 2) * n + n / 2];
        double misplaced = 0, total = 0;
        int splatted = 0, gathered = 0; // blocks whose texels' preimages are more, or less, than a texel
        for (int bk = 0; bk < n / block; bk++)
            for (int bj = 0; bj < n / block; bj++) {
                double got = 0, exact = 0;
                bool inside = true;
                for (int k = bk * block; k < (bk + 1) * block; k++)
                    for (int j = bj * block; j < (bj + 1) * block; j++) {
                        const double x = planeFromTexture((j + 0.5) / n, 0),
                                     y = planeFromTexture((k + 0.5) / n, 0);
                        const double qx = (y + 0.2) / 0.9, qy = -(x - 0.3) / 0.9; // the preimage
                        inside = inside && std::fabs(qx) < 1.9 && std::fabs(qy) < 1.9;
                        const double scale = textureDensityScale({float(qx), float(qy)}) /
                                             textureDensityScale({float(x), float(y)});
                        got += once[size_t(k) * n + j];
                        exact += seedStored * scale / 0.81;
                        if (j == bj * block && k == bk * block) (scale / 0.81 > 1 ? splatted : gathered)++;
                    }
                if (!inside) continue; // the seed square's edge runs through the block
                misplaced += std::fabs(got - exact);
                total += exact;
            }
        EXPECT_GT(splatted, 20);
        EXPECT_GT(gathered, 20);
        ASSERT_GT(total, 0);
        EXPECT_LT(misplaced / total, 0.02);
    }
}

// Where a map turns much within a source texel, the points must judge the texel's image by the map's
// own area factor there, as the inverse pass judges which part is theirs, not by the differences of
// its images a texel apart: swirl turns the plane by r^2, so at radius 3 in a coarse frame a texel's
// far side lands many texels round from its near side, and those differences drew a sliver of the
// wrong area. A texel then went to neither side, or to both: one pass of these two swirl maps (two of
// corpus seed 8's five) over a seed of +-2 plane units kept 0.60 and 0.92 of its mass, and the flame's
// outer rings came out faint. Now each keeps it to 0.3 %.
TEST_F(ConservingIteration, SplatPointsJudgeATurningTexelAsTheGatherDoes) {
    settlingIterations = 0;
    splatContractions = 1;
    texparams = {0, 0, 0.25f, 4};
    initSize = 4;
    const struct {
        vec2 x, y, o;
    } maps[] = {{{0.1649f, 0.8452f}, {0.8252f, -0.9441f}, {-0.0487f, -0.569f}},
                {{-0.3842f, -0.2333f}, {-0.9301f, -0.4302f}, {-0.1317f, 0.6482f}}};
    for (const auto& m : maps) {
        xFormList = {makeMap("0", 1, m.x, m.y, m.o, 1, swirlVariation)};
        const int level = 9;
        std::vector<float> seed = render(level, 1), once = render(level, 2);
        EXPECT_NEAR(massOf(once) / massOf(seed), 1.0, 0.003)
            << "the map of x column " << m.x.x << " " << m.x.y;
    }
}

// A random map's points take fresh draws, as the chaos game does: the field's blur sends every point to
// a random point of the unit disc, a map of zero area factor that the points alone move. Its image of
// a seed is then the disc, with the density of a radius drawn evenly (half the mass within 1/2), not
// as many dots as the fixed realisations a mesh draws.
TEST_F(ConservingIteration, SplatPointsTakeFreshDrawsOfARandomMap) {
    settlingIterations = 0;
    splatContractions = 1;
    initSize = 4;
    xForm m = makeMap("0", 1, {1, 0}, {0, 1}, {0, 0}, 1, linearVariation);
    m.terms = {{findFieldVariation("blur"), 1, {}}};
    xFormList = {m};
    const int level = 8, n = 1 << level;
    const double seed = massOf(render(level, 1));
    std::vector<float> once = render(level, 2);
    EXPECT_NEAR(massOf(once) / seed, 1.0, 0.02);
    double inner = 0, total = 0;
    int ring = 0, lit = 0; // texels between radius 0.3 and 0.9, and those of them that hold mass
    for (int k = 0; k < n; k++)
        for (int j = 0; j < n; j++) {
            const double r =
                std::hypot(planeFromTexture((j + 0.5) / n, 0), planeFromTexture((k + 0.5) / n, 0));
            const float v = once[size_t(k) * n + j];
            total += v;
            if (r < 0.5) inner += v;
            if (r > 0.3 && r < 0.9) ring++, lit += v > 0;
        }
    ASSERT_GT(total, 0);
    EXPECT_NEAR(inner / total, 0.5, 0.05);
    EXPECT_GT(lit, ring * 6 / 10);
}

// A field's map that bends the plane (sinusoidal), on a mesh as coarse as a frame of many maps draws:
// its triangles cut the image's curves as chords. Cells are split where they stray by more than a
// texel, so the mesh puts the mass where the exact per-pixel pass of the same map does (the share of
// the mass misplaced: 0.17 with whole cells, 0.085 split).
TEST_F(ConservingIteration, AFieldMapsCurvedCellsFollowTheMap) {
    settlingIterations = 0;
    vertexCount = 16;
    xForm m = makeMap("0", 1, {1, 0}, {0, 1}, {0.2f, 0.1f}, 1, linearVariation);
    m.terms = {{findFieldVariation("sinusoidal"), 1, {}}};
    xFormList = {m};
    initSize = 4;
    const int level = 9;
    ASSERT_TRUE(xFormList[0].hasInverse());
    std::vector<float> exact = render(level, 2);
    perVertex = 1;
    std::vector<float> mesh = render(level, 2);
    double misplaced = 0, total = 0;
    for (size_t t = 0; t < exact.size(); t++) {
        misplaced += std::fabs(double(mesh[t]) - exact[t]);
        total += exact[t];
    }
    ASSERT_GT(total, 0);
    EXPECT_LT(misplaced / total, 0.12);
}

// On a mesh as coarse as a frame of many maps draws, the forward triangles, the points of their lost
// mass and the splat points share a field map's mass: each part goes to one of them, by the one
// judgement of the map's exact area factor. Judged by a triangle's own factor (its mean over a cell many
// texels wide) or by a lost point's square, parts went to neither or to two (a pass kept 1.012 of the
// mass of the swirl sum, 1.005 of the spherical).
TEST_F(ConservingIteration, TheMeshAndThePointsShareAFieldMapsMassWhole) {
    settlingIterations = 0;
    splatContractions = 1;
    vertexCount = 16;
    initSize = 4;
    const struct {
        vec2 x, y, o;
        const char* second;
    } maps[] = {{{1.6f, 0.3f}, {-0.2f, 1.4f}, {0.2f, 0.1f}, "sinusoidal"},
                {{0.9f, -0.8f}, {0.7f, 0.9f}, {-0.1f, 0.3f}, "swirl"},
                {{1.3f, 0.0f}, {0.0f, 1.3f}, {0.0f, 0.0f}, "spherical"}};
    for (const auto& c : maps) {
        xForm m = makeMap("0", 1, c.x, c.y, c.o, 1, linearVariation);
        m.terms = {{findFieldVariation("linear"), 0.5, {}}, {findFieldVariation(c.second), 0.5, {}}};
        xFormList = {m};
        ASSERT_FALSE(xFormList[0].hasInverse());
        const int level = 9;
        const double seed = massOf(render(level, 1)), once = massOf(render(level, 2));
        EXPECT_NEAR(once / seed, 1.0, 0.002) << "linear and " << c.second;
    }
}

// The final output through the camera straight down at the start-up height, the shown mass 1 and the
// tone given. All are process-wide: the tests after get theirs back, whichever way one ends.
struct straightDownOutput {
    vec3 pos = cameraPos;
    orientation orient = cameraOrient, view = viewOrient;
    vec4 mass = shownMassScale, tone = tune;
    explicit straightDownOutput(vec4 shownTone) {
        cameraPos = {0, 0, 2.5f};
        cameraOrient = viewOrient = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
        shownMassScale = {1, 1, 1, 1};
        tune = shownTone;
    }
    ~straightDownOutput() {
        cameraPos = pos;
        cameraOrient = orient;
        viewOrient = view;
        shownMassScale = mass;
        tune = tone;
    }
};

// The picture shows each pixel's mean density over its footprint, as the chaos game bins points: one
// lit texel lights the pixel it lies in and no other, whether a pixel holds a few texels (level 9,
// about 6 a side here) or many (level 11, about 26, read through the mipmaps). The anisotropic filter
// spread such a texel over several pixels on llvmpipe.
TEST_F(ConservingIteration, ATexelLightsOnlyThePixelItLiesIn) {
    const int width = 100, height = 80;
    const straightDownOutput restored({1, 0, 1, 1}); // the grey is log2(1 + density) / 20
    GLuint texture = 0;
    glGenTextures(1, &texture);
    for (int level : {9, 11}) {
        const int n = 1 << level;
        // A texel well inside one pixel: its corners' pixels agree.
        vec2 p = {0.53f, -0.31f};
        const int i = int(textureFromPlane(p.x, texparams.x) * n),
                  j = int(textureFromPlane(p.y, texparams.y) * n);
        int column = -1, row = -1;
        for (int corner = 0; corner < 4; corner++) {
            int c, r;
            ASSERT_TRUE(viewPixel(planePoint(double(i + corner % 2) / n, double(j + corner / 2) / n), width,
                                  height, c, r));
            if (corner == 0) column = c, row = r;
            ASSERT_TRUE(c == column && r == row) << "the texel straddles two pixels at level " << level;
        }
        std::vector<float> texels(size_t(n) * n * 4, 0.0f);
        for (int k = 0; k < 4; k++) texels[(size_t(j) * n + size_t(i)) * 4 + size_t(k)] = 1e6f;
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F_ARB, n, n, 0, GL_RGBA, GL_FLOAT, texels.data());
        glGenerateMipmapEXT(GL_TEXTURE_2D);
        std::vector<unsigned char> rgb = drawToOutputTarget(texture, width, height);
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
        const unsigned char background = rgb[0];
        std::vector<int> lit;
        for (int k = 0; k < width * height; k++)
            if (rgb[size_t(k) * 3] > background + 8) lit.push_back(k);
        // readRgb gives the bottom row first; viewPixel counts rows from the top.
        const int expected = (height - 1 - row) * width + column;
        EXPECT_EQ(lit, std::vector<int>{expected})
            << "level " << level << ", " << lit.size() << " pixels lit; background " << int(background)
            << " brightest " << int(*std::max_element(rgb.begin(), rgb.end()));
    }
    glDeleteTextures(1, &texture);
}

// A design from the field is filtered as the field's renderers filter it: each pixel's log density is the
// mean of its own and its neighbours' by a Gaussian of sigma filter / 2 pixels, out to 3 sigma (or the widest
// reach), so one lit texel lights the pixels around its own by the kernel's weights (at the field's usual
// 0.5, 3e-4 beside it: a grey of 33 at the fourth root's tone, as gamma 4 shows it). Without the filter the
// pixels beside a bright curve stayed black: on corpus seed 22, whose curves are a pixel wide, 923 of the
// 2477 pixels flam3-render lights.
TEST_F(ConservingIteration, AFieldDesignIsFilteredAsTheFieldFiltersIt) {
    const int width = 100, height = 80;
    // The grey is the fourth root of the filtered log2(1 + density) / 20.
    const straightDownOutput restored({1, 0, 0.25f, 1});
    struct savedLook {
        bool look = hasDesignLook;
        fieldLook designs = designLook;
        int field = fieldTone;
        ~savedLook() {
            hasDesignLook = look;
            designLook = designs;
            fieldTone = field;
        }
    } restoredLook;
    hasDesignLook = true;
    fieldTone = 1;
    const int n = 1 << 9;
    const vec2 p = {0.53f, -0.31f};
    const int i = int(textureFromPlane(p.x, texparams.x) * n),
              j = int(textureFromPlane(p.y, texparams.y) * n);
    int column = -1, row = -1;
    ASSERT_TRUE(viewPixel(planePoint((i + 0.5) / n, (j + 0.5) / n), width, height, column, row));
    std::vector<float> texels(size_t(n) * n * 4, 0.0f);
    for (int k = 0; k < 4; k++) texels[(size_t(j) * n + size_t(i)) * 4 + size_t(k)] = 1e12f;
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F_ARB, n, n, 0, GL_RGBA, GL_FLOAT, texels.data());
    glGenerateMipmapEXT(GL_TEXTURE_2D);
    auto pixelAt = [&](const std::vector<unsigned char>& rgb, int dx, int dy) {
        // readRgb gives the bottom row first; viewPixel counts rows from the top.
        return int(rgb[3 * (size_t(height - 1 - (row + dy)) * width + size_t(column + dx))]);
    };
    double lit = 0;
    for (double filter : {0.0, 0.5, 1.5, 4.0}) { // 4: sigma 2, cut at the widest reach
        designLook.filter = filter;
        std::vector<unsigned char> rgb = drawToOutputTarget(texture, width, height);
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
        if (filter == 0) {
            lit = pixelAt(rgb, 0, 0);
            ASSERT_GT(lit, 100) << "the lit pixel's grey unfiltered";
            ASSERT_LT(lit, 255) << "the lit pixel's grey unfiltered";
        }
        const double sigma = filter / 2;
        const int reach = std::min(int(std::ceil(3 * sigma)), maxFilterReach);
        auto weight = [&](int d) {
            return d == 0 ? 1.0 : std::abs(d) > reach ? 0.0 : std::exp(-0.5 * d * d / (sigma * sigma));
        };
        double total = 0;
        for (int d = -reach; d <= reach; d++) total += weight(d);
        for (int dy = -4; dy <= 4; dy++)
            for (int dx = -4; dx <= 4; dx++)
                EXPECT_NEAR(pixelAt(rgb, dx, dy),
                            lit * std::pow(weight(dx) * weight(dy) / (total * total), 0.25), 1.0)
                    << "filter " << filter << ", the pixel " << dx << ", " << dy << " from the lit one";
    }
    glDeleteTextures(1, &texture);
}

// A field's flame (its maps and palette, in a 100 x 80 view of the square about the origin) drawn by
// the texture iteration with the settings fitted to it, in the colour form given (bins, or moments
// without blur): the picture's bytes, bottom row first. The design on screen comes back after.
std::vector<unsigned char> drawnInColour(const std::string& flame, bool bins, int width, int height,
                                         const std::string& attributes = "") {
    const design before = currentDesign();
    flameRead read = readFlameText("<flames><flame size=\"100 80\" center=\"0 0\" scale=\"35\" " +
                                       attributes + ">" + flame + "</flame></flames>",
                                   before);
    EXPECT_TRUE(read.ok) << read.error;
    xFormList = applyDesign(read.d);
    fitSettingsToDesign(read.brightness, read.gamma);
    colourBins = bins;
    colourBlur = 0;
    lastLevel = std::min(lastLevel, 9);
    std::vector<unsigned char> rgb = drawToOutputTarget(renderIfs(), width, height);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    xFormList = applyDesign(before);
    return rgb;
}

// The bins form draws a palette that changes within a bin: the pass that plots the picture (the final
// map's, when there is one) tints each bin's image under its map's colour update. Four maps of colour
// speed 1/2 fill the square, the left two of colour 0, the right two of colour 1, so each point's
// coordinate is (x + 1) / 2; a palette of eight stripes, red and blue, then shows eight stripes across
// the square, and four through a final map that halves the coordinate. Tinted by the four bins' means
// instead, every pixel was purple.
TEST_F(ConservingIteration, TheBinsDrawAPaletteFinerThanTheirBins) {
    std::string maps, palette;
    const char* corners[] = {"-0.5 -0.5", "-0.5 0.5", "0.5 -0.5", "0.5 0.5"};
    for (int i = 0; i < 4; i++)
        maps += "<xform weight=\"1\" coefs=\"0.5 0 0 0.5 " + std::string(corners[i]) +
                "\" linear=\"1\" color=\"" + std::to_string(i / 2) + "\" color_speed=\"0.5\"/>";
    for (int e = 0; e < 256; e++)
        palette += "<color index=\"" + std::to_string(e) + "\" rgb=\"" +
                   (e / 32 % 2 ? "0 0 255" : "255 0 0") + "\"/>";
    const struct {
        const char* finalMap;
        int stripes;
    } cases[] = {{"", 8},
                 {"<finalxform coefs=\"1 0 0 1 0 0\" linear=\"1\" color=\"0\" color_speed=\"0.5\"/>", 4}};
    for (const auto& c : cases) {
        const int width = 100, height = 80;
        std::vector<unsigned char> rgb = drawnInColour(maps + c.finalMap + palette, true, width, height);
        int red = 0, blue = 0, purple = 0, changes = 0;
        for (int y = 0; y < height; y++) {
            int last = 0; // the row's last stripe colour, 1 red, 2 blue
            for (int x = 0; x < width; x++) {
                const unsigned char* p = &rgb[3 * (size_t(y) * width + x)];
                if (p[0] + p[2] < 60) continue; // off the square
                const int kind = p[0] > 3 * p[2] ? 1 : p[2] > 3 * p[0] ? 2 : 0;
                red += kind == 1, blue += kind == 2, purple += kind == 0;
                if (y == height / 2 && kind && last && kind != last) changes++;
                if (kind) last = kind;
            }
        }
        const std::string what = c.stripes == 8 ? "without a final map" : "through a final map";
        EXPECT_GT(red, 1000) << what;
        EXPECT_GT(blue, 1000) << what;
        EXPECT_LT(purple, (red + blue) / 5) << what << ": " << red << " red, " << blue << " blue pixels";
        EXPECT_EQ(changes, c.stripes - 1) << what << ": the middle row's stripes";
    }
}

// The moments form tints each map's image of a sample's two nodes in the pass that plots the picture,
// so a pixel that three maps of colours 0, 1/2 and 1 (colour speed 1) reach in equal shares shows their
// palette colours' mean, red, green and blue alike: nine maps, three at each corner of a triangle that
// they halve the plane towards. Tinted by the pixel's own four moments, whose two nodes lie near 0.09
// and 0.91, it had half as much green as red or blue.
TEST_F(ConservingIteration, TheMomentsTintEachMapsImage) {
    std::string maps;
    for (const char* corner : {"-0.5 -0.3", "0.5 -0.3", "0 0.5"})
        for (const char* colour : {"0", "0.5", "1"})
            maps += "<xform weight=\"1\" coefs=\"0.5 0 0 0.5 " + std::string(corner) +
                    "\" linear=\"1\" color=\"" + colour + "\" color_speed=\"1\"/>";
    const std::string palette = "<color index=\"0\" rgb=\"255 0 0\"/><color index=\"128\" rgb=\"0 255 "
                                "0\"/><color index=\"255\" rgb=\"0 0 255\"/>";
    const int width = 100, height = 80;
    std::vector<unsigned char> rgb = drawnInColour(maps + palette, false, width, height);
    double sum[3] = {0, 0, 0};
    int lit = 0;
    for (size_t k = 0; k < rgb.size(); k += 3) {
        if (rgb[k] + rgb[k + 1] + rgb[k + 2] < 30) continue;
        lit++;
        for (size_t c = 0; c < 3; c++) sum[c] += rgb[k + c];
    }
    EXPECT_GT(lit, 300);
    EXPECT_NEAR(sum[1] / sum[0], 1, 0.15) << "red, green, blue " << sum[0] << " " << sum[1] << " " << sum[2];
    EXPECT_NEAR(sum[2] / sum[0], 1, 0.15) << "red, green, blue " << sum[0] << " " << sum[1] << " " << sum[2];
}

// In colour the final output tones each channel as the field does: the palette's colour times the
// density's alpha, with the file's vibrancy, highlight power and background, as the chaos game's tone
// gives it for the same density. Four maps fill the square [-1, 1]^2 evenly, rho = 1/4, the left two of
// colour 0 and the right two of colour 1 (speed 1), so each half shows one palette entry. Tinting the
// finished grey picture, clamped at white, drew a half whose alpha passes 1 as its palette entry: the
// brightest curves of the corpus flames came out 16 to 38 L* too dark.
TEST_F(ConservingIteration, TheColourPictureTonesEachChannelAsTheFieldDoes) {
    std::string maps;
    const char* corners[] = {"-0.5 -0.5", "-0.5 0.5", "0.5 -0.5", "0.5 0.5"};
    for (int i = 0; i < 4; i++)
        maps += "<xform weight=\"1\" coefs=\"0.5 0 0 0.5 " + std::string(corners[i]) +
                "\" linear=\"1\" color=\"" + std::to_string(i / 2) + "\" color_speed=\"1\"/>";
    const double entries[2][3] = {{100, 50, 25}, {40, 80, 120}};
    const std::string palette = "<color index=\"0\" rgb=\"100 50 25\"/><color index=\"127\" rgb=\"100 50 "
                                "25\"/><color index=\"128\" rgb=\"40 80 120\"/><color index=\"255\" "
                                "rgb=\"40 80 120\"/>";
    const struct {
        double brightness, gamma, highlight, vibrancy, background[3];
    } cases[] = {{0.3, 4, -1, 1, {0, 0, 0}},
                 {40, 4, -1, 1, {0, 0, 0}},
                 {300, 4, -1, 1, {0, 0, 0}},
                 {300, 4, 1, 1, {0, 0, 0}},
                 {40, 2.5, -0.5, 0.6, {0.2, 0.1, 0}}};
    const int width = 100, height = 80;
    for (size_t n = 0; n < std::size(cases); n++) {
        const auto& c = cases[n];
        // The chaos game's tone of one pixel of that density: 1000 hits at 4000 samples a pixel, a pixel
        // a world unit.
        fieldFlame f;
        f.brightness = c.brightness, f.gamma = c.gamma, f.highlightPower = c.highlight,
        f.vibrancy = c.vibrancy;
        std::copy(c.background, c.background + 3, f.background);
        f.estimatorRadius = 0, f.filter = 0;
        f.view.scale = 1, f.view.height = 1;
        char attributes[200];
        std::snprintf(attributes, sizeof attributes,
                      "brightness=\"%g\" gamma=\"%g\" highlight_power=\"%g\" vibrancy=\"%g\" "
                      "background=\"%g %g %g\"",
                      c.brightness, c.gamma, c.highlight, c.vibrancy, c.background[0], c.background[1],
                      c.background[2]);
        std::vector<unsigned char> rgb = drawnInColour(maps + palette, n % 2 == 0, width, height, attributes);
        for (int half = 0; half < 2; half++) {
            std::vector<uint64_t> colour;
            for (double e : entries[half]) colour.push_back(uint64_t(1000 * e / 255 * colourUnit));
            std::vector<uint8_t> field = toneFieldBuckets({1000}, colour, 1, 1, 4000, f);
            // The middle of each half: columns 25 to 44 or 56 to 75 of rows 25 to 54.
            for (int k = 0; k < 3; k++) {
                std::vector<int> values;
                for (int y = 25; y < 55; y++)
                    for (int x = 25; x < 45; x++)
                        values.push_back(rgb[3 * (size_t(y) * width + size_t(x + 31 * half)) + size_t(k)]);
                std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
                EXPECT_NEAR(values[values.size() / 2], field[size_t(k)], 1 + 0.04 * field[size_t(k)])
                    << "case " << n << " (brightness " << c.brightness << "), half " << half << ", channel "
                    << k;
            }
        }
    }
}
