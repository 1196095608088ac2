#pragma once
#include "ifs/vectors.h"
#include <GL/glew.h>
#include <string>

// Constants for the variations' texts and the plane <-> texture mapping driven by `texparams`.
extern const std::string glslPrelude;

// Sets texparams.w to 1 / texparams.z and loads the setting into the program's "texparams".
void uploadTexparams(GLhandleARB program);

// The same mapping on the CPU, in double, for one axis (centre texparams.x or .y).
double planeFromTexture(double s, double centre);
double textureFromPlane(double x, double centre);
// Both axes, as the prelude's vec2 forms, rounded to floats: the plane point at texture coordinates
// (s, t), and the texture coordinates of plane point p.
vec2 planePoint(double s, double t);
vec2 texturePoint(vec2 p);
