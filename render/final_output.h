#pragma once
#include <GL/glew.h>
#include <string>
#include <vector>

// The final output's fragment shader as written for the classic iteration.
std::string finalOutputFragmentText();

// Shows a finished level texture on the bound framebuffer (width x height) through the camera pose and
// the tone curve as they are; negative exposure draws the negative picture. It changes no setting.
void drawFinalOutput(GLuint texture, int width, int height);

// Draws it into the output target at width x height and reads it back: RGB bytes, bottom row first.
// The output target keeps the picture.
std::vector<unsigned char> drawToOutputTarget(GLuint texture, int width, int height);
