// A design's symmetry maps, folded: maps that only turn or mirror the plane about its origin, keeping
// the colour (the field's generator adds them for a design's symmetry, at weight 1 each). The orbit's
// density mu is mu = (1 - p) T mu + p R mu, T the other maps (their weights summing to one), R the
// symmetry maps' weighted mean and p their share of the weight. An isometry keeps any shape, so the
// iteration forgets its start only by p a pass (0.75 for three rotations among maps of weight 1 in
// all). The same density is the fixed point of A T, A = (1 - p)(I - p R)^-1: a fixed mix over the group
// the symmetry maps generate, drawn after the other maps in each pass, which forgets at T's rate.
#pragma once
#include "ifs/vectors.h"
#include "ifs/xform.h"
#include <vector>

struct symmetryFold {
    std::vector<bool> folded; // per list position: a symmetry map, drawn by the fold
    // The group's elements, the identity first, each as the images of the unit vectors, and A's
    // weight of each (summing to one).
    std::vector<vec2> X, Y;
    std::vector<double> weights;
    bool active() const { return !weights.empty(); }
};

// The fold of maps: inactive unless some maps are symmetries and some are not, every map has opacity 1
// (the last pass plots each map's share of the orbit), and the group has at most maxFoldGroup elements.
symmetryFold symmetryFoldOf(const std::vector<xForm>& maps);
constexpr int maxFoldGroup = 48;
