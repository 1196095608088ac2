#include "app/settings.h"
#include "ifs/ifs_list.h"
#include "ifs/variation.h"
#include "render/forward_pass.h"
#include <gtest/gtest.h>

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
        double passes = double(c.last - c.first + 1) * c.iterations;
        EXPECT_LE(2.0 * side * side * c.maps * passes,
                  std::max(maxForwardTrianglesPerFrame, 2.0 * c.maps * passes));
    }
    xFormList.clear();
    vertexCount = savedVertices;
    firstLevel = savedFirst;
    lastLevel = savedLast;
    iterPerLevel = savedIterations;
    perVertex = savedPerVertex;
}
