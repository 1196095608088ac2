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

inline vec3 addScaled(vec3 a, vec3 b, float s) { return {a.x + s * b.x, a.y + s * b.y, a.z + s * b.z}; }
inline vec3 cross(vec3 a, vec3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

inline vec4 operator+(const vec4& a, const vec4& b) { return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w}; }
inline vec4& operator+=(vec4& a, const vec4& b) { return a = a + b; }
inline vec4 operator*(const vec4& a, float k) { return {a.x * k, a.y * k, a.z * k, a.w * k}; }

// The CPU counterpart of the GLSL sampler `f` that inverse texts call.
using sampleFunction = vec4 (*)(const vec2&);
