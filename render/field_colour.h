// The field's colour through the texture iteration (see fieldColourInTexture): red holds the density D,
// green D c, blue D c^2 and alpha D c^3 of the orbits' colour coordinate c. A map's colour update c' =
// s c_m + (1 - s) c is affine in c, so each channel of the image is a linear mix of the source's
// channels, and sums, mipmaps and bilinear lookups keep them consistent. The picture is the grey one of
// D, tinted at each pixel by the palette at the two coordinates, and with the two weights, whose first
// four moments are the pixel's: exact for any mix of two coordinates and for a palette cubic in c.
// (The mean plus and minus the spread, equally weighted, matched three moments: the corpus flames'
// colour differences from the chaos game were up to 2.0 larger; bench/field_flames.sh.)
#pragma once
#include "ifs/vectors.h"
#include "ifs/xform.h"
#include <GL/glew.h>

// What a pass mixes the source's channels by for map m: (s c_m, 1 - s, 1), or (0, 1, 0) without colour.
vec3 colourMixOf(const xForm& m);

// GLSL: vec4 mixColour(vec3 m, vec4 s), the channels of source s after the colour update m
// (colourMixOf): D, s c_m D + (1 - s) D c, and the square's and the cube's expansions for D c^2 and
// D c^3; s itself when m.z is 0.
extern const char* const colourMixText;

// The seed square's colour: orbits start with c uniform in [0, 1), so D, D / 2, D / 3 and D / 4.
vec4 seedColour(float grey);

// A mass scale of the density's own for every channel: the colour channels are not masses.
vec4 densityMassScale(vec4 scale);

// Tints the picture just drawn (the grey one of red, drawn through the camera as drawFinalOutput draws)
// by the design's palette.
void tintWithPalette(GLuint texture);
