// Settings for a design from another program, which brings none of Quorrin's: the texture frame on the
// attractor, the iteration that conserves mass, and a tone that spans its densities.
#pragma once
#include <string>

// Fits the process-wide settings to xFormList, finalMap and the camera as they are, with the tone of
// the file's brightness and gamma, and says what it chose. Levels and iterations keep the start-up
// values, which converge for any contracting design.
std::string fitSettingsToDesign(double brightness, double gamma);
