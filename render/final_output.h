#pragma once
#include <GL/glew.h>
#include <string>
#include <vector>

// The final output's vertex shader: plane points through the camera, their world coordinates passed on.
extern const char* const finalOutputVertexText;

// The final output's fragment shader as written for the classic iteration.
std::string finalOutputFragmentText();

// Shows a finished level texture on the bound framebuffer (width x height) through the camera pose and
// the tone curve as they are; negative exposure draws the negative picture. It changes no setting. With
// fieldTone the conserving iteration's shown density is that of a unit mass, so that the tone curve
// (x t)^z x + y of t = log2(1 + rho) / 20 is the field's (c ln(1 + rho))^(1 / gamma) for
// x = c'^(z / (1 + z)), z = 1 / gamma, c' = 20 ln 2 c (see app/fitted_settings.h).
void drawFinalOutput(GLuint texture, int width, int height);

// Draws it into the output target at width x height and reads it back: RGB bytes, bottom row first.
// The output target keeps the picture.
std::vector<unsigned char> drawToOutputTarget(GLuint texture, int width, int height);
