#pragma once
#include <GL/glew.h>

// Shows a finished level texture on the bound framebuffer (width x height) through the camera and the
// tone curve; negative exposure draws the negative picture.
void drawFinalOutput(GLuint texture, int width, int height);
