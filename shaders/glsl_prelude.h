#pragma once
#include <GL/glew.h>
#include <string>

// Constants for the variations' texts and the plane <-> texture mapping driven by `texparams`.
extern const std::string glslPrelude;

// Sets texparams.w to 1 / texparams.z and loads the setting into the program's "texparams".
void uploadTexparams(GLhandleARB program);
