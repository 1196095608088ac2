#include "app/settings.h"
#include "ifs/field_variations.h"
#include "ifs/ifs_list.h"
#include "ifs/variation.h"
#include "render/conserving_iteration.h"
#include "render/forward_pass.h"
#include <cmath>
#include <gtest/gtest.h>
#include <utility>
#include <vector>

// The forward meshes of one frame stay within their triangle budget, and below it vertexCount is what
// is drawn.
TEST(ForwardMeshSide, VertexCountUntilTheFrameWouldDrawTooMuch) {
    struct {
        int vertices, maps, first, last, iterations, side;
    } cases[] = {
        {50, 3, 5, 11, 3, 50},      // the start-up settings in -vertex mode: as asked
        {2000, 3, 5, 11, 3, 125},   // once five minutes a frame
        {2000, 10, 0, 13, 40, 13},  // the worst the panel accepts
        {2000, 1, 11, 11, 1, 1000}, // one map, one pass
        {1, 10, 0, 13, 40, 1},      // never below one cell
    };
    int savedVertices = vertexCount, savedFirst = firstLevel, savedLast = lastLevel,
        savedIterations = iterPerLevel, savedPerVertex = perVertex;
    perVertex = 1;
    for (auto& c : cases) {
        xFormList.assign(c.maps, xForm("m"));
        vertexCount = c.vertices;
        firstLevel = c.first;
        lastLevel = c.last;
        iterPerLevel = c.iterations;
        int side = forwardMeshSide();
        EXPECT_EQ(side, c.side) << c.vertices << " vertices, " << c.maps << " maps";
        double triangles = 0; // each level's passes at its own side, never above the top's
        for (int k = c.first; k <= c.last; k++) {
            int n = forwardMeshSide(k);
            EXPECT_LE(n, side);
            EXPECT_GE(n, std::min(side, 64));
            triangles += 2.0 * n * n * c.maps * c.iterations;
        }
        EXPECT_LE(triangles, std::max(maxForwardTrianglesPerFrame,
                                      2.0 * c.maps * c.iterations * (c.last - c.first + 1)));
    }
    // The field's maps spend the budget at the top level: lower levels take a share of its side, and the
    // frame stays within the budget.
    xForm field("m");
    for (const char* name : {"sinusoidal", "swirl"})
        field.terms.push_back({findFieldVariation(name), 0.5, {}});
    ASSERT_FALSE(field.hasInverse());
    xFormList.assign(4, field);
    vertexCount = 2000;
    firstLevel = 5;
    lastLevel = 11;
    iterPerLevel = 3;
    const int top = forwardMeshSide();
    double triangles = 0;
    for (int k = firstLevel; k <= lastLevel; k++) {
        const int n = forwardMeshSide(k);
        if (k < lastLevel) {
            EXPECT_LT(n, top / 2) << "level " << k;
        }
        triangles += 2.0 * n * n * xFormList.size() * (k == firstLevel ? firstLevelIterations(3) : 3);
    }
    EXPECT_LE(triangles, maxForwardTrianglesPerFrame);
    EXPECT_GT(triangles, 0.9 * maxForwardTrianglesPerFrame);

    xFormList.clear();
    vertexCount = savedVertices;
    firstLevel = savedFirst;
    lastLevel = savedLast;
    iterPerLevel = savedIterations;
    perVertex = savedPerVertex;
}

// Forward cells whose image a fold or a singularity runs through are found (the conserving iteration
// leaves them out); cells a smooth map moves are not, except on the rim, which stands for the plane's
// far outside and whose texture scale changes without bound across one cell.
TEST(ForwardCells, FoldsAndSingularitiesAreNotSound) {
    vec4 savedTexparams = texparams;
    texparams = {0, 0, 0.25f, 4};
    const int side = 50;
    auto onRim = [&](int j, int k) { return j == 0 || k == 0 || j == side - 1 || k == side - 1; };
    auto unsound = [&](const xForm& m) {
        std::vector<std::pair<int, int>> cells;
        for (int k = 0; k < side; k++)
            for (int j = 0; j < side; j++)
                if (!onRim(j, k) && !cellImageIsSound(m, side, j, k)) cells.push_back({j, k});
        return cells;
    };
    EXPECT_TRUE(unsound(makeMap("0", 1, {0.5f, 0.2f}, {-0.2f, 0.5f}, {1, -1}, 1, linearVariation)).empty());

    // Spherical maps the origin (the texture's centre, a corner of cells 24 and 25) to infinity.
    auto spherical = unsound(makeMap("0", 1, {1, 0}, {0, 1}, {0, 0}, 1, sphericalVariation));
    ASSERT_FALSE(spherical.empty());
    for (auto [j, k] : spherical) {
        EXPECT_LE(std::abs(j - 24.5), 3) << j << "," << k;
        EXPECT_LE(std::abs(k - 24.5), 3) << j << "," << k;
    }

    // Sinusoidal folds the plane along x = pi / 2 (and every pi beyond): the cells the fold line
    // crosses are left out, a cell between the folds is drawn.
    xForm sine = makeMap("0", 1, {1, 0}, {0, 1}, {0, 0}, 1, sinusoidalVariation);
    auto sinusoidal = unsound(sine);
    EXPECT_TRUE(cellImageIsSound(sine, side, 25, 28));
    double u = texparams.z * M_PI / 2;
    int foldColumn = int((0.5 + 0.5 * u / std::sqrt(1 + u * u)) * side);
    bool foldFound = false;
    for (auto [j, k] : sinusoidal) foldFound = foldFound || (j == foldColumn && k == side / 2 + 3);
    EXPECT_TRUE(foldFound) << "column " << foldColumn;
    texparams = savedTexparams;
}
