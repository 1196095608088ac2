// Where the bound source texture holds density, at the resolution of the forward meshes: a mesh cell
// whose texels (and the texels bilinear sampling reaches around them) are all zero adds exactly zero to
// red, green and blue, so it need not be drawn. Most of a forward mesh lies over empty texture.
#pragma once
#include <GL/glew.h>
#include <cstdint>
#include <vector>

// Drawing only the occupied cells; off draws every cell, for comparison.
extern bool cullEmptyCells;

// For the texture bound to GL_TEXTURE_2D, one byte per cell of a side x side grid over it, row by row
// from texture coordinate 0: 1 where the cell's bilinear footprint (the cell widened by two texels on
// every side, wrapping as the sampler does) holds a texel with non-zero red, green or blue. Leaves the
// caller's framebuffer, viewport, texture, program and blending as they were.
std::vector<uint8_t> occupiedCells(int side);

// The cell grid from a grid of blocks (blocks x blocks, row by row, 1 where a block of size / blocks
// texels holds a non-zero texel) of a texture of size x size texels: the part that needs no GL.
std::vector<uint8_t> cellsFromBlocks(const std::vector<uint8_t>& blocks, int blockCount, int size, int side);
