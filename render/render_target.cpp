/*
 * Holds one shared colour texture and framebuffer, plus helpers to draw into and read from
 * whichever framebuffer is bound. The usual order is bindOutputTarget, then drawing, then readRgb,
 * all with a GL context current. A failed framebuffer check ends the process through fatalError.
 */
#include "render/render_target.h"
#include "app/console.h"
#include <algorithm>
#include <cstdio>
#include <cstdlib>

GLuint outputTexture = 0, outputFramebuffer = 0;

// Translation sits in m[12] to m[14] and counts only in proportion to v.w.
vec4 transform(const mat4& m, const vec4& v) {
    float r[4];
    for (int i = 0; i < 4; i++)
        r[i] = ((m.m[i] * v.x + m.m[4 + i] * v.y) + m.m[8 + i] * v.z) + m.m[12 + i] * v.w;
    return {r[0], r[1], r[2], r[3]};
}

// std::exit runs exit handlers and static destructors, but does not unwind the callers' locals.
void fatalError(const char*, const char* reason) {
    errorLine("Fatal error> %s\n", reason);
    std::exit(1);
}

const char* framebufferStatusReason(GLenum status) {
    switch (status) {
    case GL_FRAMEBUFFER_COMPLETE_EXT:
        return "framebuffer is actually OK (?!)";
    case GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT_EXT:
        return "ATTACHMENT_EXT";
    case GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT_EXT:
        return "MISSING_ATTACHMENT_EXT";
    case GL_FRAMEBUFFER_INCOMPLETE_DIMENSIONS_EXT:
        return "DIMENSIONS_EXT";
    case GL_FRAMEBUFFER_INCOMPLETE_FORMATS_EXT:
        return "FORMATS_EXT";
    case GL_FRAMEBUFFER_INCOMPLETE_DRAW_BUFFER_EXT:
        return "DRAW_BUFFER_EXT";
    case GL_FRAMEBUFFER_INCOMPLETE_READ_BUFFER_EXT:
        return "READ_BUFFER_EXT";
    case GL_FRAMEBUFFER_UNSUPPORTED_EXT:
        return "combination of formats is UNSUPPORTED by your card";
    default:
        return "GL_FRAMEBUFFER  logic error";
    }
}

void reportFramebufferStatus(GLenum status) {
    fatalError("oglFramebuffer::bind", framebufferStatusReason(status));
}

// The GL names are made once and reused, but each call redefines the storage, so earlier pixels
// are lost. The viewport is left to the caller.
void bindOutputTarget(int width, int height) {
    if (!outputTexture) glGenTextures(1, &outputTexture);
    glBindTexture(GL_TEXTURE_2D, outputTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_FLOAT, nullptr);
    // GL's default minifying filter reads mipmaps, so without a full chain the texture would be
    // incomplete when sampled.
    glGenerateMipmapEXT(GL_TEXTURE_2D);
    if (!outputFramebuffer) glGenFramebuffersEXT(1, &outputFramebuffer);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, outputFramebuffer);
    glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, outputTexture, 0);
    GLenum status = glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT);
    if (status != GL_FRAMEBUFFER_COMPLETE_EXT) reportFramebufferStatus(status);
}

std::vector<unsigned char> readRgb(int x, int y, int width, int height, bool topRowFirst) {
    const size_t row = size_t(width) * 3;
    std::vector<unsigned char> rgb(row * height);
    // The default alignment of 4 would pad a 5-pixel row from 15 to 16 bytes and overrun the
    // buffer.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, width, height, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    // With height 5, rows 0 and 4 then 1 and 3 swap; row 2 stays.
    if (topRowFirst)
        for (int i = 0, j = height - 1; i < j; i++, j--)
            std::swap_ranges(&rgb[row * i], &rgb[row * i] + row, &rgb[row * j]);
    return rgb;
}

void drawTexturedRect(mat4 m, vec3 lo, vec3 hi) {
    const float corners[4][4] = {
        {0, 0, lo.x, lo.y}, {1, 0, hi.x, lo.y}, {1, 1, hi.x, hi.y}, {0, 1, lo.x, hi.y}};
    glBegin(GL_TRIANGLE_FAN);
    for (const float* c : corners) {
        // Only x, y and z reach GL, with no divide by p.w, so m should be affine.
        vec4 p = transform(m, {c[2], c[3], lo.z, 1});
        glTexCoord2f(c[0], c[1]);
        glVertex3fv(&p.x);
    }
    glEnd();
}
