#include "measure/chaos_game.h"
#include "measure/density_estimate.h"
#include <gtest/gtest.h>
#include <cmath>
#include <numeric>
#include <random>

namespace {

const int side = 61, centre = side * (side / 2) + side / 2;

std::vector<uint64_t> onePixel(uint64_t hits) {
    std::vector<uint64_t> counts(side * side, 0);
    counts[centre] = hits;
    return counts;
}

double total(const std::vector<double>& d) { return std::accumulate(d.begin(), d.end(), 0.0); }

} // namespace

// Thin counts spread, thick ones stay, and nothing is lost inside the picture.
TEST(DensityEstimate, SpreadsThinCountsAndKeepsMass) {
    densityEstimator e{9, 0.6};
    std::vector<double> single = estimateDensity(onePixel(1), side, side, 200, e);
    EXPECT_NEAR(total(single), 1, 1e-9);
    EXPECT_LT(single[centre], 0.05) << "one hit stayed on its pixel";
    EXPECT_GT(single[centre + 5], 0) << "one hit did not reach 5 pixels away";
    EXPECT_EQ(single[centre + 9], 0) << "one hit went past the radius";

    std::vector<double> thick = estimateDensity(onePixel(100000), side, side, 200, e);
    EXPECT_EQ(thick[centre], 100000) << "a well-sampled pixel was spread";
    // The radius follows the density, not the count: 10 times the samples spread 10 times the hits alike.
    std::vector<double> more = estimateDensity(onePixel(10), side, side, 2000, e);
    for (size_t i = 0; i < single.size(); i++) EXPECT_NEAR(more[i], 10 * single[i], 1e-9);
    // Radius 0 is the counts as they are.
    std::vector<uint64_t> three = onePixel(3);
    EXPECT_EQ(estimateDensity(three, side, side, 200, {0, 0.6}),
              std::vector<double>(three.begin(), three.end()));
}

// Scaled to 200 samples per pixel, a run with twice the samples and twice the hits shows the same picture.
TEST(DensityEstimate, ToneConvergesWithSamples) {
    std::vector<double> d = {0, 0.01, 0.5, 3, 40, 900}, twice = d;
    for (double& v : twice) v *= 2;
    EXPECT_EQ(toneDensity(d, 4, false, 1), toneDensity(twice, 4, false, 0.5));
}

// Clean halves get no estimate; halves of a thin haze get one.
TEST(DensityEstimate, ChoosesTheLeastSpreadingThatIsQuietEnough) {
    std::vector<uint64_t> clean(side * side);
    for (size_t i = 0; i < clean.size(); i++) clean[i] = 1000 + i % 7 * 300;
    EXPECT_EQ(chooseEstimator(clean, clean, side, side, 1000, 4, false).estimator.radius, 0);

    std::mt19937 rng(7);
    std::poisson_distribution<int> haze(0.3);
    std::vector<uint64_t> a(side * side), b(side * side);
    for (size_t i = 0; i < a.size(); i++) {
        a[i] = haze(rng);
        b[i] = haze(rng);
    }
    estimatorChoice c = chooseEstimator(a, b, side, side, 1, 4, false);
    EXPECT_GT(c.estimator.radius, 0);
}
