// One map pushed forward: a mesh over the source texture moved vertex by vertex through the map, each
// triangle carrying the texels it covers, added into the target.
#pragma once
#include "ifs/vectors.h"
#include <vector>

void renderForwardMap(int i);

// The N x N cell mesh as one triangle strip: rows joined by doubled first and last vertices.
std::vector<vec2> forwardMesh(int n);
