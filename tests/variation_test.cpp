#include "ifs/variation.h"
#include "ifs/xform.h"
#include <gtest/gtest.h>
#include <cmath>
#include <random>
#include <vector>

namespace {

// The sampler records the points it is asked for and returns a marker, so tests see both the calls and
// that the variation adds the sampler's values unchanged.
std::vector<vec2> visited;
vec4 record(const vec2& q) {
    visited.push_back(q);
    return {1.0f, 2.0f, 0.5f, 0.25f};
}
std::vector<vec2> preimages(const variation& v, vec2 p) {
    visited.clear();
    vec4 sum = v.sampleInverse(p, record);
    float n = float(visited.size());
    EXPECT_FLOAT_EQ(sum.x, n);
    EXPECT_FLOAT_EQ(sum.y, 2 * n);
    EXPECT_FLOAT_EQ(sum.w, 0.25f * n);
    return visited;
}

const char* const names[variationCount] = {"linear",     "sinusoidal",   "spherical", "swirl", "horseshoe",
                                           "polar",      "handkerchief", "heart",     "disc",  "spiral",
                                           "hyperbolic", "diamond",      "ex",        "julia", "bent",
                                           "fisheye",    "exponential",  "power",     "cosine"};
const bool invertible[variationCount] = {1, 1, 1, 1, 1, 1, 0, 1, 0, 0, 1, 0, 0, 1, 1, 1, 1, 1, 0};

} // namespace

TEST(VariationTable, OrderNamesInversesAndLookup) {
    EXPECT_EQ(variationTable[variationCount], nullptr);
    for (int i = 0; i < variationCount; i++) {
        SCOPED_TRACE(i);
        const variation& v = *variationTable[i];
        EXPECT_EQ(v.getName(), names[i]);
        EXPECT_EQ(v.hasInverse(), invertible[i]);
        EXPECT_EQ(v.getInverseCode().empty(), !invertible[i]);
        EXPECT_EQ(findVariation(&v), i);
    }
    EXPECT_EQ(findVariation(&linearVariation), 0);
    EXPECT_EQ(findVariation(&cosineVariation), 18);
}

TEST(VariationTable, ObjectOutsideTheTableIsReported) {
    xForm m("7");
    testing::internal::CaptureStdout();
    EXPECT_EQ(findVariation(&m), -1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "ERROR: Could not locate variation xForm7!\n");
}

TEST(VariationInverse, NonInvertibleNeverCallTheSampler) {
    for (int i = 0; i < variationCount; i++) {
        if (invertible[i]) continue;
        SCOPED_TRACE(names[i]);
        visited.clear();
        vec4 sum = variationTable[i]->sampleInverse({0.3f, 0.4f}, record);
        EXPECT_TRUE(visited.empty());
        EXPECT_EQ(sum.x + sum.y + sum.z + sum.w, 0.0f);
    }
}

// How many preimages each inverse visits, at the points where its exclusion rules switch.
TEST(VariationInverse, SampleCountsAndExclusions) {
    struct Case {
        const variation& v;
        vec2 p;
        size_t samples;
    } cases[] = {
        {linearVariation, {0.3f, 0.4f}, 1},
        {sinusoidalVariation, {1.0f, 0.0f}, 100},
        {sinusoidalVariation, {1.5f, 0.0f}, 0},
        {sinusoidalVariation, {0.0f, -1.01f}, 0},
        {sphericalVariation, {0.3f, 0.4f}, 1},
        {swirlVariation, {1.0f, 3.0f}, 1}, // squared length exactly 10 is still sampled
        {swirlVariation, {1.0f, 3.1f}, 0},
        {horseshoeVariation, {0.3f, 0.4f}, 2},
        {polarVariation, {-1.0f, 0.0f}, 1},
        {polarVariation, {1.0f, 0.0f}, 1},
        {polarVariation, {1.001f, 0.0f}, 0},
        {polarVariation, {0.0f, -1.0f}, 0},
        {heartVariation, {0.0f, -1.0f}, 1},
        {heartVariation, {0.0f, -3.5f}, 3},
        {heartVariation, {3.5f, 0.0f}, 4},
        {heartVariation, {0.0f, 0.0f}, 0},
        {heartVariation, {900.0f, 0.0f}, 900},
        {heartVariation, {5000.0f, 0.0f}, 0}, // more windings than the cap
        {heartVariation, {1.0e9f, 0.0f}, 0},  // where a float counter could no longer advance
        {hyperbolicVariation, {0.2f, 0.5f}, 2},
        {hyperbolicVariation, {1.0f, 1.0f}, 0},
        {juliaVariation, {0.0f, 0.5f}, 1},
        {juliaVariation, {-0.001f, 0.5f}, 0},
        {bentVariation, {-2.0f, -0.5f}, 1},
        {fisheyeVariation, {1.0f, 0.5f}, 1},
        {fisheyeVariation, {2.1f, 0.0f}, 0},
        {exponentialVariation, {0.3f, 0.4f}, 1},
        {powerVariation, {0.3f, 0.4f}, 1},
        {powerVariation, {0.0f, 0.0f}, 0},   // radius 0
        {powerVariation, {3.0f, 0.001f}, 0}, // radius too large to change when 1 is added
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.v.getName() + " at " + std::to_string(c.p.x) + "," + std::to_string(c.p.y));
        EXPECT_EQ(preimages(c.v, c.p).size(), c.samples);
    }
}

TEST(VariationInverse, KnownPreimages) {
    std::vector<vec2> q = preimages(heartVariation, {0.0f, -1.0f});
    EXPECT_NEAR(q[0].x, 0.0f, 1e-6);
    EXPECT_NEAR(q[0].y, 1.0f, 1e-6);
    q = preimages(bentVariation, {-2.0f, -0.5f});
    EXPECT_FLOAT_EQ(q[0].x, -1.0f);
    EXPECT_FLOAT_EQ(q[0].y, -1.0f);
    q = preimages(horseshoeVariation, {0.3f, 0.4f}); // the second preimage is the first turned by pi
    EXPECT_FLOAT_EQ(q[0].x, -q[1].x);
    EXPECT_FLOAT_EQ(q[0].y, -q[1].y);
}

TEST(VariationForward, KnownImagesAndFactors) {
    vec2 p = bentVariation.apply({-1.0f, -1.0f});
    EXPECT_FLOAT_EQ(p.x, -2.0f);
    EXPECT_FLOAT_EQ(p.y, -0.5f);
    p = fisheyeVariation.apply({1.0f, 0.0f});
    EXPECT_FLOAT_EQ(p.x, 0.0f);
    EXPECT_FLOAT_EQ(p.y, 1.0f);
    EXPECT_FLOAT_EQ(bentVariation.getArea({-1, -1}), 1.0f);
    EXPECT_FLOAT_EQ(bentVariation.getArea({-1, 1}), 2.0f);
    EXPECT_FLOAT_EQ(bentVariation.getArea({1, -1}), 0.5f);
    EXPECT_FLOAT_EQ(exponentialVariation.getArea({1, 0}), 3.14159265f);
    EXPECT_FLOAT_EQ(cosineVariation.getArea({0, 0}), 0.0f);
    EXPECT_FLOAT_EQ(horseshoeVariation.getArea({0.7f, -3}), 2.0f);
}

// The inverse applied to the forward image of t visits t itself, over many points of the region where
// each variation's enumeration holds.
TEST(VariationInverse, PreimageOfImageContainsThePoint) {
    struct Case {
        const variation& v;
        float lo, hi;     // square the points come from
        double tolerance; // relative; spherical and horseshoe carry an EPS in the forward map only
    } cases[] = {
        {linearVariation, -3, 3, 1e-6},    {sinusoidalVariation, -14, 17, 1e-5},
        {sphericalVariation, -2, 2, 1e-3}, {swirlVariation, -2.2f, 2.2f, 1e-4},
        {horseshoeVariation, -2, 2, 1e-3}, {polarVariation, -3, 3, 1e-5},
        {heartVariation, -4, 4, 1e-4},     {hyperbolicVariation, -2, 2, 1e-4},
        {juliaVariation, -3, 3, 1e-5},     {bentVariation, -3, 3, 1e-6},
        {fisheyeVariation, -3, 3, 1e-5},   {exponentialVariation, -2, 2, 1e-5},
        {powerVariation, -3, 3, 1e-3},
    };
    std::mt19937 rng(7);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.v.getName());
        std::uniform_real_distribution<float> coordinate(c.lo, c.hi);
        for (int n = 0; n < 500; n++) {
            vec2 t = {coordinate(rng), coordinate(rng)};
            double r = std::hypot(t.x, t.y);
            if (r < 0.2) continue; // the origin is singular for most of them
            if (&c.v == &swirlVariation && r * r > 10.0) continue;
            if (&c.v == &exponentialVariation && !(t.y > -1 && t.y <= 1)) continue;
            if (&c.v == &powerVariation && (std::fabs(t.x / r) < 0.3 || r > 2.5)) continue; // 1/sin blows up
            // Hyperbolic's two preimages meet where |x| = |y|; the root there is ill-conditioned.
            if (&c.v == &hyperbolicVariation && std::fabs(t.x * t.x - t.y * t.y) < 0.1 * r * r) continue;
            vec2 p = c.v.apply(t);
            double best = 1e30;
            for (const vec2& q : preimages(c.v, p))
                best = std::min(best, double(std::hypot(q.x - t.x, q.y - t.y)));
            ASSERT_LT(best, c.tolerance * (1 + r)) << "t = " << t.x << ", " << t.y;
        }
    }
}

// The area factor is |det| of the forward map's Jacobian for every variation but spiral and ex, whose
// classic factors are deliberately not the true ones (spiral divides by r2 once, ex takes x*y once).
TEST(VariationArea, MatchesNumericalJacobian) {
    const vec2 points[] = {{0.3f, 0.7f}, {-0.8f, 0.4f}, {1.1f, -0.6f}, {-0.5f, -1.3f}, {0.2f, -0.25f}};
    for (int i = 0; i < variationCount; i++) {
        const variation& v = *variationTable[i];
        if (&v == &spiralVariation || &v == &exVariation) continue;
        SCOPED_TRACE(v.getName());
        for (vec2 t : points) {
            const double h = 1e-3;
            auto at = [&](double dx, double dy) { return v.apply({float(t.x + dx), float(t.y + dy)}); };
            vec2 a = at(h, 0), b = at(-h, 0), c = at(0, h), d = at(0, -h);
            double det = ((a.x - b.x) * (c.y - d.y) - (c.x - d.x) * (a.y - b.y)) / (4 * h * h);
            EXPECT_NEAR(std::fabs(v.getArea(t)), std::fabs(det), 2e-3 * (1 + std::fabs(det)));
        }
    }
}

TEST(VariationText, SamplerCallsAreTheOnlyFParen) {
    for (int i = 0; i < variationCount; i++) {
        const variation& v = *variationTable[i];
        SCOPED_TRACE(v.getName());
        EXPECT_EQ(v.getMapCode().find("f("), std::string::npos);
        EXPECT_EQ(v.getAreaCode().find("f("), std::string::npos);
        if (v.hasInverse()) {
            EXPECT_NE(v.getInverseCode().find("f("), std::string::npos);
        }
    }
    // The heart text's bound is the CPU's.
    EXPECT_NE(
        heartVariation.getInverseCode().find("if (pihi-pilo>=" + std::to_string(heartMaxSamples) + ".0)"),
        std::string::npos);
}
