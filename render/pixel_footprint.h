// How the picture reads the mass-conserving texture: each pixel shows the mean of the density over its
// footprint, as the chaos game bins every point that falls in the pixel. The anisotropic filter does
// not do that on llvmpipe: it spreads a texel over several pixels (a chaos game's own density, binned
// into the texture and drawn through it, came out mean dE 11.5 from the chaos game's picture; through
// this mean, 4.6), and it draws the same bytes with a nearest filter as with a linear one.
#pragma once
#include <GL/glew.h>

// GLSL: vec4 footprintMean(sampler2D s, vec2 t), the mean of s over the footprint of the pixel that
// reads texture point t: up to 8 x 8 nearest-texel reads spread over it, at the finest mipmap level
// that keeps them at most a texel apart (half a texel where the footprint spans up to 4 of its
// texels); where a pixel is smaller than a texel, the bilinear mix of the four nearest texels. Declares
// "uniform float footprintSide".
extern const char* const footprintMeanText;

// Binds texture to the active unit with the sampling footprintMean needs (nearest texels and mipmaps,
// one probe) and sets footprintSide of the current program to its side.
void sampleForFootprints(GLhandleARB program, GLuint texture);
