#include "render/source_support.h"
#include "render/render_target.h"
#include "shaders/program.h"
#include <algorithm>
#include <cmath>
#include <string>

bool cullEmptyCells = true;

// Each fragment of the block grid looks at its own block of texels, so no fragment loops long.
static constexpr int maxBlocks = 256;
static GLuint blockTexture = 0, blockFramebuffer = 0;
static GLhandleARB blockProgram = 0;

std::vector<uint8_t> cellsFromBlocks(const std::vector<uint8_t>& blocks, int blockCount, int size, int side) {
    std::vector<uint8_t> cells(size_t(side) * side, 0);
    const int blockSize = size / blockCount;
    // The texels cell c reaches: bilinear sampling at u in [c, c + 1] / side uses texels floor(u size -
    // 0.5) and the next; two texels more on each side cover rounding of the interpolated coordinates.
    auto reach = [&](int c, int& lo, int& hi) {
        lo = int(std::floor(double(c) * size / side - 0.5)) - 2;
        hi = int(std::floor(double(c + 1) * size / side - 0.5)) + 3;
    };
    auto blockOf = [&](int texel) { return ((texel % size + size) % size) / blockSize; };
    std::vector<uint8_t> columns(blockCount), rows(blockCount);
    for (int cy = 0; cy < side; cy++) {
        int ylo, yhi;
        reach(cy, ylo, yhi);
        std::fill(rows.begin(), rows.end(), 0);
        for (int y = ylo; y <= yhi && y - ylo < size; y++) rows[blockOf(y)] = 1;
        for (int cx = 0; cx < side; cx++) {
            int xlo, xhi;
            reach(cx, xlo, xhi);
            std::fill(columns.begin(), columns.end(), 0);
            for (int x = xlo; x <= xhi && x - xlo < size; x++) columns[blockOf(x)] = 1;
            bool any = false;
            for (int by = 0; by < blockCount && !any; by++) {
                if (!rows[by]) continue;
                for (int bx = 0; bx < blockCount && !any; bx++)
                    any = columns[bx] && blocks[size_t(by) * blockCount + bx];
            }
            cells[size_t(cy) * side + cx] = any;
        }
    }
    return cells;
}

static void buildBlockProgram() {
    // Texel centres are exact in binary fractions, so each fetch reads one texel unfiltered. Alpha is
    // left out: a cleared target holds alpha 1 everywhere, and alpha never reaches a picture (the final
    // output and the saved images show red, green and blue; each channel is iterated on its own).
    blockProgram = buildProgram(
        "varying vec2 c; void main(void) { c = vec2(gl_Vertex); gl_Position = gl_ProjectionMatrix * "
        "gl_ModelViewMatrix * gl_Vertex; }",
        "uniform sampler2D tex; uniform float texels; uniform float block; varying vec2 c; void main(void) "
        "{ vec2 first = floor(c * texels / block) * block; float found = 0.0; for (float y = 0.0; y < block; "
        "y += 1.0) for (float x = 0.0; x < block; x += 1.0) { vec4 t = texture2D(tex, (first + vec2(x, y) + "
        "0.5) / texels); found = max(found, max(t.r, max(t.g, t.b))); } gl_FragColor = vec4(found > 0.0 ? "
        "1.0 : 0.0); }");
}

std::vector<uint8_t> occupiedCells(int side) {
    GLint size = 0, framebuffer = 0, viewport[4], program = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &size);
    glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &framebuffer);
    glGetIntegerv(GL_VIEWPORT, viewport);
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    GLboolean blend = glIsEnabled(GL_BLEND);
    if (size <= 0) return std::vector<uint8_t>(size_t(side) * side, 1);
    int blocks = std::min(size, maxBlocks);

    if (!blockProgram) buildBlockProgram();
    if (!blockTexture) {
        glGenFramebuffersEXT(1, &blockFramebuffer);
        GLint source = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &source);
        glGenTextures(1, &blockTexture);
        glBindTexture(GL_TEXTURE_2D, blockTexture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, maxBlocks, maxBlocks, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glBindTexture(GL_TEXTURE_2D, GLuint(source));
    }
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, blockFramebuffer);
    glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, blockTexture, 0);
    GLenum status = glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT);
    if (status != GL_FRAMEBUFFER_COMPLETE_EXT) reportFramebufferStatus(status);
    glViewport(0, 0, blocks, blocks);
    glDisable(GL_BLEND);
    glUseProgramObjectARB(blockProgram);
    glUniform1iARB(glGetUniformLocationARB(blockProgram, "tex"), 0);
    glUniform1fARB(glGetUniformLocationARB(blockProgram, "texels"), float(size));
    glUniform1fARB(glGetUniformLocationARB(blockProgram, "block"), float(size / blocks));
    drawTexturedRect(mat4(1.0f), {0, 0, 0.5f}, {1, 1, 0.5f});

    std::vector<uint8_t> occupied(size_t(blocks) * blocks);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, blocks, blocks, GL_RED, GL_UNSIGNED_BYTE, occupied.data());
    for (uint8_t& b : occupied) b = b != 0;

    glUseProgramObjectARB(GLhandleARB(program));
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, GLuint(framebuffer));
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    if (blend) glEnable(GL_BLEND);
    return cellsFromBlocks(occupied, blocks, size, side);
}
