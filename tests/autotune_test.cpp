/*
 * Checks the coordinate search, the parameter table of the autotuner and the rows of the
 * benchmark. The search tests run minimize on small made-up functions and compare both the point
 * it ends at and the exact number of evaluations, which pins down the order of its trials. The
 * other tests work through global settings: they set or read the tuning values and the level
 * range, and leave them changed when they finish.
 */
#include "app/benchmark.h"
#include "app/settings.h"
#include "measure/autotune.h"
#include <gtest/gtest.h>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

// An objective given by a function, recording every point it is asked about.
struct Fake : vantu::Objective {
    int n;
    std::function<double(const double*)> f;
    std::vector<std::vector<double>> asked;
    Fake(int dims, std::function<double(const double*)> fn) : n(dims), f(std::move(fn)) {}
    int dimension() override { return n; }
    double evaluate(const double* x) override {
        // Copies the point, since the caller may change x in place between evaluations.
        asked.emplace_back(x, x + n);
        return f(x);
    }
};

} // namespace

// The start costs one evaluation, then each coordinate is tried a step up and a step down: 1 + 2 *
// 3 = 7. The fourth point has 1 in front again, so a refused coordinate is put back before the
// next one moves.
TEST(Minimize, ConstantObjectiveCostsTwoEvaluationsPerCoordinate) {
    Fake f(3, [](const double*) { return 5.0; });
    double x[3] = {1, 2, 3}, steps[3] = {0.1, 0.2, 0.3};
    minimize(f, x, steps);
    ASSERT_EQ(f.asked.size(), 1u + 2 * 3);
    EXPECT_EQ(f.asked[1], (std::vector<double>{1.1, 2, 3}));
    EXPECT_EQ(f.asked[2], (std::vector<double>{0.9, 2, 3}));
    EXPECT_EQ(f.asked[3], (std::vector<double>{1, 2.2, 3}));
    EXPECT_EQ(x[0], 1);
}

TEST(Minimize, WalksByWholeStepsToTheMinimumAndUsesEarlierCoordinates) {
    // Minimum at (0.7, -0.4), steps 0.1: the first coordinate walks up, the second down.
    Fake f(2, [](const double* x) { return std::pow(x[0] - 0.7, 2) + std::pow(x[1] + 0.4, 2); });
    double x[2] = {0, 0}, steps[2] = {0.1, 0.1};
    minimize(f, x, steps);
    // Adding 0.1 seven times does not give exactly 0.7 in binary, hence the tolerance.
    EXPECT_NEAR(x[0], 0.7, 1e-9);
    EXPECT_NEAR(x[1], -0.4, 1e-9);
    // First sweep: coordinate 0 up 7 accepted + 1 refused; coordinate 1: one refused up, 4 down + 1 refused.
    // Second sweep: no improvement, two evaluations per coordinate.
    EXPECT_EQ(f.asked.size(), 1u + 8 + 1 + 5 + 4);
    // Point 0 is the start and points 1 to 8 are the first coordinate's trials, so 9 is the second
    // coordinate's first.
    EXPECT_NEAR(f.asked[9][0], 0.7, 1e-9); // the second coordinate starts from the first one's best
}

TEST(Minimize, OnlyStrictImprovementsAreTaken) {
    // Flat after the first step: the second step is equal, not better, so it is refused.
    Fake f(1, [](const double* x) { return x[0] > 0.05 ? 1.0 : 2.0; });
    // The values run 2 at 0, 1 at 0.1 and 1 again at 0.2, so the walk ends at 0.1.
    double x[1] = {0}, steps[1] = {0.1};
    minimize(f, x, steps);
    EXPECT_NEAR(x[0], 0.1, 1e-12);
}

TEST(Minimize, NanIsNeverAcceptedAndANonFiniteStartStopsAtOnce) {
    Fake nan(1, [](const double* x) { return x[0] == 0 ? 1.0 : NAN; });
    double x[1] = {0}, steps[1] = {0.1};
    minimize(nan, x, steps);
    EXPECT_EQ(x[0], 0);
    // The start, one refused step up and one refused step down.
    EXPECT_EQ(nan.asked.size(), 3u);

    // 1e300 is finite, yet the search is expected to give up on it just as on the infinities.
    for (double start : std::vector<double>{INFINITY, -INFINITY, NAN, 1e300}) {
        Fake f(2, [start](const double*) { return start; });
        double y[2] = {1, 1}, s[2] = {1, 1};
        minimize(f, y, s);
        EXPECT_EQ(f.asked.size(), 1u) << start;
    }
}

TEST(Minimize, AnInfinitySearchesOneMoreSweep) {
    // From 0.2 on the values are equal, and minus infinity is not below itself, so nothing after
    // that step is accepted and the second sweep is the last.
    Fake f(2, [](const double* x) { return x[0] > 0.15 ? -INFINITY : -x[0]; });
    double x[2] = {0, 0}, steps[2] = {0.1, 0.1};
    minimize(f, x, steps);
    EXPECT_NEAR(x[0], 0.2, 1e-12);
    // Sweep 1: 0.1, 0.2 (-inf), 0.3 refused; coordinate 1 twice. Sweep 2: two per coordinate.
    EXPECT_EQ(f.asked.size(), 1u + 3 + 2 + 4);
}

// The nine values are four of tune, three of texparams, then bias and exposure; texparams.w is not
// among them, as the value after texparams.z goes to bias. Distinct numbers make any swap show.
TEST(Autotuner, ParametersInTableOrder) {
    double x[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    autotuner::applyParameters(x);
    EXPECT_EQ(tune.x, 1);
    EXPECT_EQ(tune.w, 4);
    EXPECT_EQ(texparams.x, 5);
    EXPECT_EQ(texparams.z, 7);
    EXPECT_EQ(bias, 8);
    EXPECT_EQ(exposure, 9);
    double back[9];
    autotuner::currentParameters(back);
    for (int i = 0; i < 9; i++) EXPECT_EQ(back[i], x[i]);
    EXPECT_EQ(autotuner(autotuner::renderedSnr).dimension(), 9);
}

namespace {
struct Row {
    std::string label;
    int first, last, iterations;
};
std::vector<Row> rows;
// Receives only the format and the count, so it reads the levels and iterations from the globals
// at the moment of the call.
void recordRow(const char* format, int count) {
    char label[64];
    std::snprintf(label, sizeof label, format, count);
    rows.push_back({label, firstLevel, lastLevel, iterPerLevel});
}
} // namespace

TEST(Benchmark, RowsInOrder) {
    firstLevel = 4;
    lastLevel = 11;
    iterPerLevel = 3;
    rows.clear();
    runBenchmarkRows(recordRow);
    // One default row, 8 single levels of 40 rows, 40 rows of mg10-11, 20 each of mg8-11 and
    // mg8-12, and 10 each of the three mg4 ranges: 1 + 320 + 40 + 40 + 30 = 431.
    ASSERT_EQ(rows.size(), 431u);
    EXPECT_EQ(rows[0].label, "defaults\t0");
    EXPECT_EQ(rows[0].first, 4);
    EXPECT_EQ(rows[0].iterations, 3);
    EXPECT_EQ(rows[1].label, "single6\t1");
    EXPECT_EQ(rows[40].label, "single6\t40");
    EXPECT_EQ(rows[41].label, "single7\t1");
    EXPECT_EQ(rows[41].first, 7);
    EXPECT_EQ(rows[41].last, 7);
    EXPECT_EQ(rows[320].label, "single13\t40");
    EXPECT_EQ(rows[321].label, "mg10-11\t2");
    EXPECT_EQ(rows[360].label, "mg10-11\t80");
    EXPECT_EQ(rows[361].label, "mg8-11\t4");
    EXPECT_EQ(rows[381].label, "mg8-12\t5");
    EXPECT_EQ(rows[401].label, "mg4-11\t8");
    EXPECT_EQ(rows[411].label, "mg4-12\t9");
    EXPECT_EQ(rows[430].label, "mg4-13\t100");
    EXPECT_EQ(rows[430].first, 4);
    EXPECT_EQ(rows[430].last, 13);
    EXPECT_EQ(rows[430].iterations, 10);
    // For example, mg4-13 covers 10 levels at 10 iterations, which gives the 100 in its label. The
    // default row is left out because its label says 0.
    for (const Row& r : rows) { // every count is the render's total number of iterations
        if (r.label == "defaults\t0") continue;
        EXPECT_EQ(std::stoi(r.label.substr(r.label.find('\t') + 1)), (r.last - r.first + 1) * r.iterations)
            << r.label;
    }
}
