// The free-flying camera: drags turn it, held keys move it. The pose itself is a process-wide setting
// (app/settings.h); this file only moves it.
#pragma once
#include "app/settings.h"

extern unsigned char keyState[256];
extern int keysDown, buttonsDown;

void mouseCallback(int button, int state, int x, int y);
void motionCallback(int x, int y);
// A key that flies the camera went down over the picture (app/commands.cpp gives it the others).
void holdKey(unsigned char key);
void keyboardUpCallback(unsigned char key, int x, int y);
// When the window loses the pointer or the keyboard its releases go elsewhere, so every held key and
// button is let go.
void releaseHeldInput();
// The start-up camera, settled: its position and a view straight down ("r", "Reset view").
void resetCamera();
// The wheel over the picture: the eye moves along the view direction, a tenth of its height a notch.
void wheelCallback(int wheel, int direction, int x, int y);
void entryCallback(int state);

// Moves the eye for the keys held (one unit per second times factor), levels cameraOrient and lets
// viewOrient follow it; dt in seconds.
void stepCamera(float dt, float factor);
// Once a frame, before anything is drawn: the time step since the last frame, then stepCamera. The
// process's first step shows the target as it is, so that the first picture never depends on how
// long the start took.
void updateCamera(float factor);
