/*
 * Checks start-up parsing, map animation and the limits on work per frame against fixed expected
 * results. The first two tests feed hand-made arguments and maps to the parser and to the
 * rotation, which changes its list in place. The last two share one cost model, in which a level
 * costs its texel count times its passes, first for the plain limit and then with the settling
 * passes of mass conservation added.
 */
#include "app/frame_loop.h"
#include "app/settings.h"
#include <gtest/gtest.h>
#include <cmath>
#include <vector>

TEST(CommandLine, VertexFirstThenBench) {
    struct {
        std::vector<const char*> args;
        // Position matters: -vertex counts only as the first argument, and -bench only there or
        // directly after it, so "-bench -vertex" sets bench alone.
        bool vertex, bench;
    } cases[] = {
        {{"quorrin"}, false, false},
        {{"quorrin", "-vertex"}, true, false},
        {{"quorrin", "-bench"}, false, true},
        {{"quorrin", "-vertex", "-bench"}, true, true},
        {{"quorrin", "-bench", "-vertex"}, false, true},
        {{"quorrin", "x", "-vertex"}, false, false},
        {{"quorrin", "x", "-bench"}, false, false},
        {{"quorrin", "-Vertex"}, false, false},
        {{"quorrin", "-benchmark"}, false, false},
        {{"quorrin", "-vertex", "-vertex", "-bench"}, true, false},
    };
    for (auto& c : cases) {
        commandLine got = parseCommandLine(int(c.args.size()), c.args.data());
        std::string line;
        for (const char* a : c.args) line += std::string(a) + " ";
        EXPECT_EQ(got.vertex, c.vertex) << line;
        EXPECT_EQ(got.bench, c.bench) << line;
    }
}

TEST(Animation, EachMapTurnsAtItsOwnRateFromThePanelValues) {
    std::vector<xForm> list(3);
    for (xForm& m : list) {
        m.X = {0.5f, 0};
        m.Y = {0, 0.5f};
        m.O = {0.3f, 0.1f};
    }
    rotateMaps(list, 1000.0); // one second
    for (size_t i = 0; i < list.size(); i++) {
        // In radians after one second: 0.2 for map 0, 0.22468 for map 1, 0.24936 for map 2. The
        // signs below make the turn clockwise, and the offset O must stay exactly as it was.
        double angle = 0.2 * (1 + 0.1234 * i);
        EXPECT_NEAR(list[i].X.x, 0.5 * std::cos(angle), 1e-6);
        EXPECT_NEAR(list[i].X.y, -0.5 * std::sin(angle), 1e-6);
        EXPECT_NEAR(list[i].Y.x, 0.5 * std::sin(angle), 1e-6);
        EXPECT_NEAR(list[i].Y.y, 0.5 * std::cos(angle), 1e-6);
        EXPECT_EQ(list[i].O.x, 0.3f);
    }
    std::vector<xForm> none;
    // An empty list must simply return.
    rotateMaps(none, 1000.0);
}

// The panel's iteration limit keeps the worst frame near the start-up levels' 40 iterations.
TEST(Settings, IterationLimitFollowsTheLevels) {
    struct {
        // Level k has 4^k texels and the limit rounds down: 40 x 5592064 texels for 5..11, shared
        // over the 22369280 of 5..12, gives 9.9995, so 9. Cheaper ranges and the empty 6..5 stay
        // capped at 40.
        int first, last, limit;
    } cases[] = {{5, 11, 40}, {4, 11, 39}, {0, 11, 39}, {5, 12, 9},
                 {0, 13, 2},  {13, 13, 3}, {0, 9, 40},  {6, 5, 40}};
    for (auto& c : cases) EXPECT_EQ(iterPerLevelLimit(c.first, c.last), c.limit) << c.first << ".." << c.last;
}

// With "Conserve mass" the first level's settling passes count too: a first level whose settling alone
// is beyond a frame's work is lowered, and the iterations share what the settling leaves.
TEST(Settings, ConservingLimitsCountTheSettlingPasses) {
    auto texels = [](int first, int last) {
        double t = 0;
        for (int k = first; k <= last; k++) t += std::pow(4.0, k);
        return t;
    };
    const double budget = maxIterPerLevel * texels(5, 11);
    EXPECT_EQ(conservingFirstLevelLimit(), 11);
    for (auto [first, last] : {std::pair{5, 11}, {5, 12}, {11, 13}, {9, 12}}) {
        int iterations = iterPerLevelLimit(first, last, true);
        // Settling sets a minimum number of passes on the first level only; later levels run just
        // the iterations.
        double work = texels(first, first) * std::max(iterations, conservingSettlingPasses) +
                      texels(first + 1, last) * iterations;
        EXPECT_LE(work, budget * 1.0001) << first << ".." << last << " x " << iterations;
        EXPECT_GE(iterations, 1);
    }
    renderSettings s;
    s.conserveMass = 1;
    s.firstLevel = s.lastLevel = 13;
    s.iterPerLevel = 40;
    std::vector<std::string> notes = limitSettings(s);
    EXPECT_EQ(s.firstLevel, 11);
    // Stops here on an empty list, since notes[0] is read next.
    ASSERT_FALSE(notes.empty());
    EXPECT_NE(notes[0].find("settling passes"), std::string::npos) << notes[0];
    EXPECT_LE(texels(11, 11) * std::max(s.iterPerLevel, conservingSettlingPasses) +
                  texels(12, 13) * s.iterPerLevel,
              budget * 1.0001);
}
