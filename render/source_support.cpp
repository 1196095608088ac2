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
    const int n = blockCount, blockSize = size / blockCount;
    // Lit blocks counted over every rectangle from the origin, so that any rectangle is tested at once.
    std::vector<int> below(size_t(n + 1) * (n + 1), 0);
    for (int by = 0; by < n; by++)
        for (int bx = 0; bx < n; bx++)
            below[size_t(by + 1) * (n + 1) + bx + 1] =
                (blocks[size_t(by) * n + bx] != 0) + below[size_t(by) * (n + 1) + bx + 1] +
                below[size_t(by + 1) * (n + 1) + bx] - below[size_t(by) * (n + 1) + bx];
    auto lit = [&](int x0, int x1, int y0, int y1) { // blocks [x0, x1] x [y0, y1]
        return below[size_t(y1 + 1) * (n + 1) + x1 + 1] - below[size_t(y0) * (n + 1) + x1 + 1] -
                   below[size_t(y1 + 1) * (n + 1) + x0] + below[size_t(y0) * (n + 1) + x0] >
               0;
    };
    // The texels cell c reaches: bilinear sampling at u in [c, c + 1] / side uses texels floor(u size -
    // 0.5) and the next; two texels more on each side cover rounding of the interpolated coordinates.
    // As block intervals, wrapping as the sampler repeats: one, or two when the reach crosses an edge.
    struct span {
        int count, lo[2], hi[2];
    };
    auto reach = [&](int c) {
        int lo = int(std::floor(double(c) * size / side - 0.5)) - 2;
        int hi = int(std::floor(double(c + 1) * size / side - 0.5)) + 3;
        if (hi - lo + 1 >= size) return span{1, {0, 0}, {n - 1, 0}};
        int wlo = (lo % size + size) % size, whi = (hi % size + size) % size;
        if (wlo <= whi) return span{1, {wlo / blockSize, 0}, {whi / blockSize, 0}};
        return span{2, {0, wlo / blockSize}, {whi / blockSize, n - 1}};
    };
    std::vector<span> spans(side);
    for (int c = 0; c < side; c++) spans[c] = reach(c);
    std::vector<uint8_t> cells(size_t(side) * side, 0);
    for (int cy = 0; cy < side; cy++)
        for (int cx = 0; cx < side; cx++) {
            const span &x = spans[cx], &y = spans[cy];
            bool any = false;
            for (int j = 0; j < y.count && !any; j++)
                for (int i = 0; i < x.count && !any; i++) any = lit(x.lo[i], x.hi[i], y.lo[j], y.hi[j]);
            cells[size_t(cy) * side + cx] = any;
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
