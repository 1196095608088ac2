// A camera's axes, and the pose a design carries: where the eye is and where it looks.
#pragma once
#include "ifs/vectors.h"

// Three axes: X to the right of the view, Y up, Z backwards (the camera looks along -Z).
struct orientation {
    vec3 X, Y, Z;
    void rotate(double a, double b);
    void orthonormalize();
};

struct cameraPose {
    vec3 position;
    orientation target; // turned by drags
    orientation view;   // what is shown: follows the target with exponential smoothing
};
