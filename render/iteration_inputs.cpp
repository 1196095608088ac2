/*
 * Compares two designs input by input, cheap short-circuit tests joined so that the first
 * difference settles it.
 */
#include "render/iteration_inputs.h"
#include <algorithm>

static bool colourOf(const design& d) { return carriesFieldColour(d.settings, d.hasLook, d.look); }

bool sameIteration(const design& a, const design& b) {
    // Maps must match in order and number; final maps are compared only if both designs have one,
    // palettes only if both carry the field's colour.
    return std::equal(a.maps.begin(), a.maps.end(), b.maps.begin(), b.maps.end(), identicalMaps) &&
           a.hasFinal == b.hasFinal && (!a.hasFinal || identicalMaps(a.finalMap, b.finalMap)) &&
           sameSettings(a.settings, b.settings, true) && colourOf(a) == colourOf(b) &&
           (!colourOf(a) || a.look.palette.colours == b.look.palette.colours);
}
