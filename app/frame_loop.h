#pragma once
#include "ifs/xform.h"
#include "shaders/program.h"
#include <string>
#include <vector>

// The display callback: one frame of preset switch, panel and animation, render, measure, save, show.
void displayFrame();

// Seconds of the texture iteration's passes a frame draws before it shows the picture and takes input;
// a longer run goes on in the next frames (0.3 s: shorter runs finish within their frame).
extern double iterationSlice;

// While the texture iteration of a new design goes on over frames, where it is ("drawing: level 9,
// pass 20/31, 1.2 s"); empty when the picture is complete. The panel shows it in place of what is on
// screen.
std::string iterationProgress();
// Why the view level (when it is on) shows the plane's texture instead: "" when it draws.
const std::string& viewLevelNote();

// What a frame does when the driver cannot build the design's GLSL: the window says so on the panel and
// the console and goes back to the last design whose iteration completed; with none it ends (status 1).
void carryOnAfterFailedBuild(const shaderBuildError& failure);

// ESC: the next frame, outside any evaluation, stops a tuning run, or with none running ends the program.
void requestStop();

// After a resize llvmpipe's first frame still has the old buffer size: the frame after it is drawn too.
void redrawTwice();

// Whether a preset switch waits for the next frame to build it.
bool presetPending();
// Counts the current preset as built, so that the frame loop keeps the slots as they are.
void markPresetServed();

// Puts maps on screen as the panel's slots, in place of the preset the frame loop would build.
void showDesign(const std::vector<xForm>& maps);
// Whether the design on screen came from a file rather than the preset the "Preset" field names.
extern bool openedDesignShown;

// Turns the linear part of map i by (i * 0.1234 + 1) * 0.0002 * elapsedMs radians.
void rotateMaps(std::vector<xForm>& list, double elapsedMs);
