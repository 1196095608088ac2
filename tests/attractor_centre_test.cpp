#include "measure/attractor_centre.h"
#include <gtest/gtest.h>

namespace {
xForm halving(vec2 towards) { // a linear map halving the distance to a point
    xForm m("0");
    m.weight = 1;
    m.X = {0.5f, 0};
    m.Y = {0, 0.5f};
    m.O = {0.5f * towards.x, 0.5f * towards.y};
    return m;
}
} // namespace

TEST(AttractorCentre, IsWhereTheMassIs) {
    vec2 c{};
    ASSERT_TRUE(attractorCentre({halving({0.6f, -0.4f})}, c)); // a one-point attractor
    EXPECT_NEAR(c.x, 0.6f, 1e-5);
    EXPECT_NEAR(c.y, -0.4f, 1e-5);

    // Four corners of the square [1, 3] x [-4, -2]: the attractor is the whole square, evenly.
    std::vector<xForm> square;
    for (vec2 corner : {vec2{1, -4}, vec2{3, -4}, vec2{1, -2}, vec2{3, -2}})
        square.push_back(halving(corner));
    ASSERT_TRUE(attractorCentre(square, c));
    EXPECT_NEAR(c.x, 2, 0.02);
    EXPECT_NEAR(c.y, -3, 0.02);

    // A faint far-off part pulls the mean (11, 11), not the median: 99 parts in 100 near (1, 1).
    std::vector<xForm> lopsided = {halving({1, 1}), halving({1000, 1000})};
    lopsided[0].weight = 99;
    ASSERT_TRUE(attractorCentre(lopsided, c));
    EXPECT_NEAR(c.x, 1, 0.01);
    EXPECT_NEAR(c.y, 1, 0.01);
}

TEST(AttractorCentre, NoFinitePointLeavesTheCentre) {
    xForm blowUp("0");
    blowUp.weight = 1;
    blowUp.X = {1e30f, 0};
    blowUp.Y = {0, 1e30f};
    xForm unweighted = halving({1, 1});
    unweighted.weight = 0;
    for (const std::vector<xForm>& maps : {std::vector<xForm>{}, {blowUp}, {unweighted}}) {
        vec2 c{7, 8};
        EXPECT_FALSE(attractorCentre(maps, c));
        EXPECT_EQ(c.x, 7);
        EXPECT_EQ(c.y, 8);
    }
}
