#include "app/settings.h"
#include "ifs/presets.h"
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

// The picture is spread in bands of rows, at least twice the widest disc's reach, on all cores: a hit
// spreads alike wherever it lies against their edges, wide hits cross several, and every band's hits
// are added once.
TEST(DensityEstimate, SpreadsAlikeAcrossItsBandsOfRows) {
    const int width = 90, height = 300;
    struct {
        densityEstimator e;
        double spp;
        int inside;             // a row within a band
        std::vector<int> edges; // rows on either side of band edges
    } cases[] = {
        {{9, 0.6}, 2000, 100, {71, 72, 143, 144}}, // one hit spreads 36 rows: bands of 72
        {{3, 0.6}, 200, 100, {15, 16, 31, 32}},    // 3 rows: bands of 16
    };
    for (const auto& c : cases) {
        auto spreadAt = [&](int row) {
            std::vector<uint64_t> counts(size_t(width) * height, 0);
            counts[size_t(row) * width + 45] = 1;
            return estimateDensity(counts, width, height, c.spp, c.e);
        };
        const std::vector<double> inside = spreadAt(c.inside);
        for (int row : c.edges) {
            std::vector<double> there = spreadAt(row);
            for (int dy = -40; dy <= 40; dy++)
                for (int x = 0; x < width; x++)
                    if (row + dy >= 0) {
                        ASSERT_EQ(there[size_t(row + dy) * width + x],
                                  inside[size_t(c.inside + dy) * width + x])
                            << "radius " << c.e.radius << ", row " << row << ", " << dy
                            << " rows off, column " << x;
                    }
        }
        // One hit a pixel spread is one a pixel again, away from the picture's edges.
        const std::vector<uint64_t> even(size_t(width) * height, 1);
        const std::vector<double> spread = estimateDensity(even, width, height, c.spp, c.e);
        for (int y = 40; y < height - 40; y++)
            ASSERT_NEAR(spread[size_t(y) * width + 45], 1, 1e-9) << "radius " << c.e.radius << ", row " << y;
    }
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

// Each candidate's ceiling grows to the truth's halves at the rate it grew, held to 0..3 dB a doubling
// (2 or more: 3).
TEST(DensityEstimate, ForeseesTheTruthsChoiceFromHowTheCeilingsGrow) {
    struct {
        std::vector<double> before, now; // halves of 16 and 32 samples a pixel (no before: not measured)
        double radius;
    } cases[] = {
        {{}, {26, 25, 24, 23}, 0},                 // 3 dB a doubling from 26 passes 35 in under five
        {{27, 25, 24, 23}, {27.5, 27, 28, 29}, 3}, // no estimate grows too slowly, radius 3 fast enough
        {{20, 20, 22, 24}, {21, 22.3, 25, 27}, 3}, // 2.3 dB a doubling is noise's 3 (held to 2.3: radius 6)
        {{37, 30, 30, 30}, {36, 30, 30, 30}, 0},   // a falling ceiling stays where it is
        {{10, 10, 10, 10}, {19, 19, 19, 28}, 9},   // growth past 3 dB a doubling is noise, not a trend
        {{20, 20, 20, 20}, {21, 21, 21, 21}, 9},   // none passes: the widest
    };
    for (const auto& c : cases) {
        halvesCeilings before{16, c.before}, now{32, c.now};
        EXPECT_EQ(foreseenEstimator(now, before).radius, c.radius) << "ceilings from " << c.now[0];
    }
    // At the truth's own halves nothing is foreseen: the choice is the truth's.
    halvesCeilings atTruth{groundTruthSamplesPerPixel / 2, {34, 35.5, 36, 37}};
    EXPECT_EQ(foreseenEstimator(atTruth, {}).radius, 3);
}

// From halves of 8 and 16 samples a pixel, a crisp design (preset 3) and a hazy one (preset 4) foresee
// the estimate their ground truth's halves of 1000 choose; the halves' own choice at 16 is the widest
// for both, which for the crisp one converges to a blur.
TEST(DensityEstimate, AShortRunForeseesTheGroundTruthsEstimate) {
    const int width = 250, height = 200;
    for (int preset : {3, 4}) {
        presetIndex = preset;
        std::vector<xForm> maps = buildPreset();
        chaosOptions options;
        options.width = width;
        options.height = height;
        options.threads = 4;
        std::vector<uint64_t> a(size_t(width) * height, 0), b = a;
        halvesCeilings earlier, latest;
        double each = 0;
        for (double upTo : {8.0, 16.0, groundTruthSamplesPerPixel / 2}) {
            options.samplesPerPixel = upTo - each;
            for (auto* half : {&a, &b}) {
                options.seed = uint64_t(upTo) * 2 + (half == &b);
                chaosResult r = runChaosGame(maps, options);
                for (size_t i = 0; i < half->size(); i++) (*half)[i] += r.counts[i];
            }
            each = upTo;
            if (each > 16) break;
            earlier = latest;
            latest = measureHalves(a, b, width, height, each, 4, exposure < 0);
        }
        ASSERT_EQ(latest.samplesEach, 16);
        for (double db : latest.db)
            EXPECT_LT(db, wantedNoiseCeilingDb) << "the halves' own choice is not the widest";
        double truth = chooseEstimator(a, b, width, height, each, 4, exposure < 0).estimator.radius;
        EXPECT_EQ(truth, preset == 3 ? 0 : 9);
        EXPECT_EQ(foreseenEstimator(latest, earlier).radius, truth) << "preset " << preset;
    }
}
