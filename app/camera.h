// The free-flying camera: drags turn it, held keys move it, ESC ends the program.
#pragma once
#include "ifs/vectors.h"

// Three axes: X to the right of the view, Y up, Z backwards (the camera looks along -Z).
struct orientation {
    vec3 X, Y, Z;
    void rotate(double a, double b);
    void orthonormalize();
};

extern orientation cameraOrient; // the target, turned by drags and levelled at every update
extern orientation viewOrient;   // what is shown: follows cameraOrient with exponential smoothing
extern vec3 cameraPos;
extern unsigned char keyState[256];
extern int keysDown, buttonsDown;

void mouseCallback(int button, int state, int x, int y);
void motionCallback(int x, int y);
void keyboardCallback(unsigned char key, int x, int y);
void keyboardUpCallback(unsigned char key, int x, int y);
// When the window loses the pointer or the keyboard its releases go elsewhere, so every held key and
// button is let go.
void releaseHeldInput();
// The start-up camera, settled: its position and a view straight down ("r", "Reset view").
void resetCamera();
// The wheel over the picture: the eye moves along the view direction, a tenth of its height a notch.
void wheelCallback(int wheel, int direction, int x, int y);
void entryCallback(int state);

// Moves the eye for the keys held (one unit per second times factor), ends the program on ESC, levels
// cameraOrient and lets viewOrient follow it; dt in seconds.
void stepCamera(float dt, float factor);
// The time step, then stepCamera, then the look-at transform multiplied onto the current matrix.
void updateCamera(float factor);
