// A picture that converges: while neither the design nor the camera changes, the chaos game of the
// design runs through the camera on background threads, and once it has enough samples its picture
// (toned as quorrin-reference tones the ground truth) is shown in place of the texture iteration's and
// keeps sharpening. The texture iteration stays what the SNR, the tuner, Save Image and -bench measure.
#pragma once
#include <GL/glew.h>
#include <string>

// The panel's "Refine when still" (on unless --no-refine is given).
extern int refineWhenStill;

// Called once a frame with whether the view is still and the window's size: starts a run once it has
// been still for a moment, stops one at once when it is not (the thread is left to finish its chunk
// unseen). Returns the texture to show instead of the texture iteration's picture, or 0.
GLuint refinedPicture(bool still, int width, int height);

// What is on screen, for the panel: "texture iteration", or the refined picture's samples.
std::string refinementStatus();

// Takes "--no-refine" out of the arguments (it may stand anywhere) and turns refinement off.
void takeNoRefineOption(int& argc, char** argv);
