// One application of the IFS operator per destination pixel, for every map that has an inverse.
#pragma once
#include "ifs/vectors.h"

void renderInverseMaps();

// The RGBA weight of the map at position i of xFormList: a tint per position, scaled by |exposure| and
// the map's weight; negative exposure rotates the tints.
vec4 mapColor(int i);
