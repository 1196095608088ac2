#pragma once
#include <GL/glew.h>
#include <string>

// Constants for the variations' texts and the plane <-> texture mapping driven by `texparams`.
extern const std::string glslPrelude;

// Sets texparams.w to 1 / texparams.z and loads the setting into the program's "texparams".
void uploadTexparams(GLhandleARB program);

// The same mapping on the CPU, in double, for one axis (centre texparams.x or .y).
double planeFromTexture(double s, double centre);
double textureFromPlane(double x, double centre);
