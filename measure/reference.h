// The reference picture that renderings are measured against, and the SNR of a rendering.
#pragma once
#include "measure/reference_file.h"
#include <GL/glew.h>
#include <cstdint>
#include <string>
#include <vector>

// Loads "reference.ppm" once; false while there is none (a later call tries again). A file that is there
// but cannot be used (a bad header, a folder, unreadable, far shorter than declared) ends the program.
bool referenceAvailable();
// The loaded reference's size; 0 before it is loaded.
int referenceWidth();
int referenceHeight();
// The one line that says the reference is missing and how to make one.
void reportMissingReference(const char* whatStops);

// Draws the final output at the reference's size, reads red back and prints "SNR=%.3f dB".
double measureSnr(GLuint texture);
