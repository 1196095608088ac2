#include "ifs/symmetry_fold.h"
#include "ifs/variation.h"
#include <gtest/gtest.h>
#include <cmath>
#include <numeric>
#include <vector>

namespace {

// A linear map of the given weight, colour speed 0 unless told otherwise.
xForm linear(float weight, vec2 x, vec2 y, vec2 o = {0, 0}, float colourSpeed = 0) {
    xForm m = makeMap("0", weight, x, y, o, 1, linearVariation);
    m.colorSpeed = colourSpeed;
    return m;
}

xForm contraction(float weight) { return linear(weight, {0.5f, 0}, {0, 0.5f}, {0.3f, 0.1f}, 0.5f); }

xForm rotation(double turns) {
    const float c = float(std::cos(2 * M_PI * turns)), s = float(std::sin(2 * M_PI * turns));
    return linear(1, {c, s}, {-s, c});
}

} // namespace

// The mix over the group is (1 - p)(I - p R)^-1, p the symmetry maps' share of the weight: three
// quarter turns beside maps of weight 1 give the identity 0.4 and each turn 0.2; one mirror at p = 1/2
// gives 2/3 and 1/3; a mirror and a quarter turn generate the eight elements of the square's group.
TEST(SymmetryFold, MixesTheGroupTheSymmetryMapsGenerate) {
    struct fixture {
        std::vector<xForm> maps;
        std::vector<double> weights; // the identity's first; empty: only the count and sum are checked
        size_t elements;
    };
    const xForm mirror = linear(1, {-1, 0}, {0, 1});
    const std::vector<fixture> table = {
        {{contraction(0.5f), contraction(0.5f), rotation(0.25), rotation(0.5), rotation(0.75)},
         {0.4, 0.2, 0.2, 0.2},
         4},
        {{contraction(1), mirror}, {2.0 / 3, 1.0 / 3}, 2},
        {{contraction(1), mirror, rotation(0.25)}, {}, 8},
    };
    for (const fixture& f : table) {
        symmetryFold fold = symmetryFoldOf(f.maps);
        ASSERT_TRUE(fold.active());
        EXPECT_EQ(fold.weights.size(), f.elements);
        EXPECT_NEAR(std::accumulate(fold.weights.begin(), fold.weights.end(), 0.0), 1, 1e-6);
        EXPECT_EQ(fold.X[0].x, 1);
        EXPECT_EQ(fold.Y[0].y, 1);
        for (size_t k = 0; k < f.weights.size(); k++) EXPECT_NEAR(fold.weights[k], f.weights[k], 1e-6);
        for (size_t i = 0; i < f.maps.size(); i++) EXPECT_EQ(fold.folded[i], f.maps[i].colorSpeed == 0);
    }
}

// Only maps that keep lengths, the origin and the colour fold; a design of symmetries alone, or one
// whose maps do not all plot every point, has no fold.
TEST(SymmetryFold, FoldsOnlyIsometriesThatKeepTheColour) {
    const std::vector<std::vector<xForm>> none = {
        {contraction(1), linear(1, {-1, 0}, {0, 1}, {0.2f, 0})},    // a mirror about another line
        {contraction(1), linear(1, {-1, 0}, {0, 1}, {0, 0}, 0.5f)}, // it changes the colour
        {contraction(1), linear(1, {0.9f, 0}, {0, 0.9f})},          // it shrinks
        {rotation(0.5), rotation(0.25)},                            // nothing but symmetry
    };
    for (const std::vector<xForm>& maps : none) EXPECT_FALSE(symmetryFoldOf(maps).active());
    std::vector<xForm> faint = {contraction(1), rotation(0.5)};
    faint[0].opacity = 0.5f;
    EXPECT_FALSE(symmetryFoldOf(faint).active());
}
