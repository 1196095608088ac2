// The reference picture that renderings are measured against, and the SNR of a rendering.
#pragma once
#include "ifs/xform.h"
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
// Prints the one line that says the reference is missing and how to make one, and returns it.
std::string reportMissingReference(const char* whatStops);

// Where quorrin-reference keeps the text of the design a reference picture was drawn for.
std::string referenceDesignPath(const std::string& picture);
// Whether the loaded reference was drawn for these maps: 1 yes, 0 for other maps (name: that design's
// name), -1 not known (no reference, or no design file beside it).
int referenceIsFor(const std::vector<xForm>& maps, std::string& name);

// Draws the final output at the reference's size, reads red back and prints "SNR=%.3f dB".
double measureSnr(GLuint texture);
