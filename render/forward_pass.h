// One map pushed forward: a mesh over the source texture moved vertex by vertex through the map, each
// triangle carrying the texels it covers, added into the target.
#pragma once
#include "ifs/vectors.h"
#include <vector>

void renderForwardMap(int i);

// The N x N cell mesh as one triangle strip: rows joined by doubled first and last vertices.
std::vector<vec2> forwardMesh(int n);

// Tiny triangles cost llvmpipe about a microsecond each, so a frame draws at most this many: at the
// panel's 2000 vertices a frame once took five minutes. Below it, vertexCount is used as it is.
constexpr double maxForwardTrianglesPerFrame = 2e6;

// The mesh side a frame uses: vertexCount, or less when the frame's forward maps and iterations would
// draw more triangles than maxForwardTrianglesPerFrame.
int forwardMeshSide();
