// The small GL toolkit every pass shares: fatal exits, the output target, and textured rectangles.
#pragma once
#include "ifs/vectors.h"
#include <GL/glew.h>
#include <vector>

// Sixteen floats in OpenGL's column-major order: row i, column j at 4j + i.
struct mat4 {
    float m[16] = {};
    explicit mat4(float s) { m[0] = m[5] = m[10] = m[15] = s; }
};

vec4 transform(const mat4& m, const vec4& v);

[[noreturn]] void fatalError(const char* where, const char* reason);
[[noreturn]] void reportFramebufferStatus(GLenum status);
const char* framebufferStatusReason(GLenum status);

// Makes the output target exactly width x height and leaves its framebuffer bound.
void bindOutputTarget(int width, int height);
extern GLuint outputTexture, outputFramebuffer;

// The rectangle with lower-left corner (x, y) of the bound framebuffer's read buffer as RGB bytes, bottom
// row first as GL gives them, or top row first (as the PPM and PNG files hold them).
std::vector<unsigned char> readRgb(int x, int y, int width, int height, bool topRowFirst = false);

// One textured rectangle at depth lo.z, corners transformed by m; the caller sets all other state.
void drawTexturedRect(mat4 m, vec3 lo, vec3 hi);
