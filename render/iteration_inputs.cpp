#include "render/iteration_inputs.h"
#include <algorithm>

bool sameIteration(const design& a, const design& b) {
    return std::equal(a.maps.begin(), a.maps.end(), b.maps.begin(), b.maps.end(), identicalMaps) &&
           a.firstLevel == b.firstLevel && a.lastLevel == b.lastLevel && a.iterPerLevel == b.iterPerLevel &&
           a.perVertex == b.perVertex && a.vertexCount == b.vertexCount && a.initGrey == b.initGrey &&
           a.initSize == b.initSize && a.bias == b.bias && a.exposure == b.exposure &&
           a.colorAmount == b.colorAmount && a.texparams.x == b.texparams.x &&
           a.texparams.y == b.texparams.y && a.texparams.z == b.texparams.z;
}
