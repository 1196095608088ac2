// One application of the IFS operator per destination pixel, for every map that has an inverse.
#pragma once
#include "ifs/xform.h"
#include <string>
#include <vector>

void renderInverseMaps();

// The fragment shader that sums the inverses of the maps that have one, as written for the classic
// iteration.
std::string inverseFragmentText(const std::vector<xForm>& maps);
// Its vertex shader: the unit square's points, the target's texture coordinates, as destcoords.
extern const char* const inverseVertexText;

// The same sum over another domain or source: declarations after the shader's own (head), functions
// after the prelude, the body of each map's sampler g (which reads the density at plane point p) and
// main, which calls sum_inverses.
struct inverseSampling {
    std::string head, functions, sampleBody, main;
};
std::string inverseFragmentText(const std::vector<xForm>& maps, const inverseSampling& sampling);

// Whether two lists give the same inverse text: the program sums the maps that have an inverse, so a
// map that gains or loses one changes it.
bool sameInverseText(const std::vector<xForm>& a, const std::vector<xForm>& b);

// The uniforms of such a program (bound) for xFormList as it is: the source texture on unit 0, the
// texture frame, the bias, each inverted map's array and colour.
void uploadInverseUniforms(GLhandleARB program);

// The RGBA weight of the map at position i of xFormList: a tint per position, scaled by |exposure| and
// the map's weight; negative exposure rotates the tints. In the plotting pass also by its visibility.
vec4 mapColor(int i);

// Whether the pass being drawn is the iteration's last, whose picture is what the chaos game plots:
// there each map's share is times its visibility, as the field plots an orbit's points (opacity^log2 10).
extern bool plottingPass;
float visibility(const xForm& m);
// The share of the orbit's points that are plotted: the maps' visibilities averaged by weight.
float plottedShare();
