// Where one iteration can put density: a destination texel is lit only when some map's preimage of it
// samples a lit source texel, that is, only over the maps' images of the lit source. Outside that box
// the inverse pass writes exact zeros, so it is scissored to the box over a cleared target. The lit
// cells are carried from iteration to iteration on the CPU, so the GPU is asked (occupiedCells) only
// for the seed and whenever the carried cells stop being bounded.
#pragma once
#include <cstdint>
#include <vector>

// Scissoring the inverse passes; off draws them over the whole target, for comparison.
extern bool restrictInversePasses;

// The side of the cell grid the reach is carried on.
constexpr int reachCells = 64;

// Half-open texel rectangle [x0, x1) x [y0, y1) of a target.
struct texelBox {
    int x0, y0, x1, y1;
};

struct iterationReach {
    bool bounded = false; // false: the maps' images could not be bounded (density may be anywhere)
    std::vector<uint8_t>
        cells; // reachCells^2, row by row from texture coordinate 0: where any map can put density
    texelBox box = {0, 0, 0, 0}; // the texels of a size x size target the maps with an inverse can light
};

// What the maps of xFormList reach from the lit cells of their source (reachCells^2, each marking
// every texel its sampling reaches, as occupiedCells gives them). Unbounded when a lit cell lies on the
// texture's rim (the plane's far outside) or an image is not finite.
iterationReach reachOf(const std::vector<uint8_t>& lit, int size);

// The cells widened by the texels that bilinear sampling of a size x size texture (and the shaders'
// rounding) reaches around them, wrapping as the sampler repeats: a carried reach as a source's lit cells.
// With texels, by that many instead of three.
std::vector<uint8_t> widenedForSampling(const std::vector<uint8_t>& cells, int size, int texels = 3);

// The maps' images of the cells are kept for a frame; a new frame (maps or texture frame changed) drops them.
void forgetMapImages();
