#include "render/iteration_inputs.h"
#include "app/settings.h"
#include "ifs/ifs_list.h"
#include <algorithm>

iterationInputs currentIterationInputs() {
    iterationInputs in;
    in.maps = xFormList;
    in.firstLevel = firstLevel;
    in.lastLevel = lastLevel;
    in.iterPerLevel = iterPerLevel;
    in.perVertex = perVertex;
    in.vertexCount = vertexCount;
    in.initGrey = initGrey;
    in.initSize = initSize;
    in.bias = bias;
    in.exposure = exposure;
    in.colorAmount = colorAmount;
    in.texCentre = {texparams.x, texparams.y};
    in.texScale = texparams.z;
    return in;
}

bool sameIteration(const iterationInputs& a, const iterationInputs& b) {
    return std::equal(a.maps.begin(), a.maps.end(), b.maps.begin(), b.maps.end(), identicalMaps) &&
           a.firstLevel == b.firstLevel && a.lastLevel == b.lastLevel && a.iterPerLevel == b.iterPerLevel &&
           a.perVertex == b.perVertex && a.vertexCount == b.vertexCount && a.initGrey == b.initGrey &&
           a.initSize == b.initSize && a.bias == b.bias && a.exposure == b.exposure &&
           a.colorAmount == b.colorAmount && a.texCentre.x == b.texCentre.x &&
           a.texCentre.y == b.texCentre.y && a.texScale == b.texScale;
}
