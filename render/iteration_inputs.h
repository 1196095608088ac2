// Everything the iterated texture depends on. A frame whose inputs are those of the last iteration can
// show the texture it left instead of iterating again: flying, turning and the tone curve then cost one
// final output.
#pragma once
#include "ifs/xform.h"
#include <vector>

struct iterationInputs {
    std::vector<xForm> maps;
    int firstLevel = 0, lastLevel = -1, iterPerLevel = 0, perVertex = 0, vertexCount = 0;
    float initGrey = 0, initSize = 0, bias = 0, exposure = 0, colorAmount = 0; // the last three tint the maps
    vec2 texCentre;
    float texScale = 0;
};

// The current settings and xFormList.
iterationInputs currentIterationInputs();

// Whether two iterations would write the same texture. Every field counts, every map's every field.
bool sameIteration(const iterationInputs& a, const iterationInputs& b);
