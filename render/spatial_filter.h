// The field's spatial filter in the final output: its renderers blur each pixel's log density (and its
// colour times that) by a Gaussian of sigma filter / 2 pixels before the tone, so a bright curve lights
// its neighbours faintly (at gamma 4 a neighbour 3e-4 as bright shows as byte 40).
#pragma once
#include <GL/glew.h>

// GLSL: vec4 spatiallyFiltered(sampler2D s, vec3 w), the filtered log density of the pixel whose plane
// point is w, from pixelLogDensity(s, p) at the plane points of it and its neighbours (their offsets
// from the derivatives of w). Declares pixelLogDensity, which the output's text defines, and the
// uniforms filterSigma and filterReach.
extern const char* const spatialFilterText;

// The widest reach the picture reads, in pixels (the kernel of a filter up to 2 is whole): every pixel
// reads (2 reach + 1)^2 footprints, and at the field's largest filter, 20, a reach of 30 would take
// minutes a picture on llvmpipe. A wider filter keeps its sigma and is cut there.
constexpr int maxFilterReach = 3;

// The reach, in pixels, of the field's kernel for a filter radius: ceil(3 sigma), sigma = filter / 2.
int fieldFilterReach(double filter);

// Sets the filter of the current program, a final output of the conserving storage: the design's when
// it carries the field's look and tone, else none (the pixel alone).
void uploadSpatialFilter(GLhandleARB program);
