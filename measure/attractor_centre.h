// Where the attractor's mass is, for placing the texture's finest texels on it ("Fit texture").
#pragma once
#include "ifs/vectors.h"
#include "ifs/xform.h"
#include <vector>

// The component-wise median of a random orbit of the maps, chosen by weight as in the chaos game; the
// same orbit every call. The median, not the mean or the middle of the extent: hazy attractors reach
// far out thinly, and the texels that matter are where most of the mass is. False, and centre
// untouched, when the orbit finds no finite point (no maps, no weight, or every orbit diverges).
bool attractorCentre(const std::vector<xForm>& maps, vec2& centre);

// The points of that orbit (samples of them, after each start's first images); empty when there are
// none. With colours, each point's colour coordinate too, as the field's maps update it; with steps, where
// each point came from.
struct orbitStep {
    vec2 from;            // the point before
    float fromColour = 0; // its colour coordinate
    size_t map = 0;       // the map between
};
std::vector<vec2> attractorOrbit(const std::vector<xForm>& maps, int samples,
                                 std::vector<float>* colours = nullptr,
                                 std::vector<orbitStep>* steps = nullptr);
