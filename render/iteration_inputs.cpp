#include "render/iteration_inputs.h"
#include <algorithm>

bool sameIteration(const design& a, const design& b) {
    return std::equal(a.maps.begin(), a.maps.end(), b.maps.begin(), b.maps.end(), identicalMaps) &&
           sameSettings(a.settings, b.settings, true);
}
