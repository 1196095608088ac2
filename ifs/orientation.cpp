/*
 * Tilts X and Y towards Z, then makes the three axes perpendicular unit vectors again.
 */
#include "ifs/orientation.h"
#include <cmath>

static vec3 normalized(vec3 v) {
    float n = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return {v.x / n, v.y / n, v.z / n};
}

void orientation::rotate(double a, double b) {
    X = addScaled(X, Z, float(a));
    Y = addScaled(Y, Z, float(b));
    orthonormalize();
}

void orientation::orthonormalize() {
    // Y keeps its direction and the others are rebuilt around it, so X must not be parallel to Y.
    Y = normalized(Y);
    Z = normalized(cross(X, Y));
    X = normalized(cross(Y, Z));
}
