// The small value types shared by the model, the renderer and the camera.
#pragma once

struct vec2 {
    float x = 0, y = 0;
};

struct vec3 {
    float x = 0, y = 0, z = 0;
};

// An RGBA value; sums are taken component by component in 32-bit floats.
struct vec4 {
    float x = 0, y = 0, z = 0, w = 0;
};

inline vec4 operator+(const vec4& a, const vec4& b) { return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w}; }
inline vec4& operator+=(vec4& a, const vec4& b) { return a = a + b; }

// The CPU counterpart of the GLSL sampler `f` that inverse texts call.
using sampleFunction = vec4 (*)(const vec2&);
