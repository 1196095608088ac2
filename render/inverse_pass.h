// One application of the IFS operator per destination pixel, for every map that has an inverse.
#pragma once
#include "ifs/xform.h"
#include <string>
#include <vector>

void renderInverseMaps();

// The fragment shader that sums the inverses of the maps that have one, as written for the classic
// iteration.
std::string inverseFragmentText(const std::vector<xForm>& maps);

// The RGBA weight of the map at position i of xFormList: a tint per position, scaled by |exposure| and
// the map's weight; negative exposure rotates the tints.
vec4 mapColor(int i);
