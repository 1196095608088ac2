#include "app/settings.h"
#include "ifs/field_variations.h"
#include "ifs/ifs_list.h"
#include "ifs/xform.h"
#include "render/forward_pass.h"
#include "render/render_ifs.h"
#include "shaders/glsl_prelude.h"
#include "shaders/program.h"
#include "gl_test.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using FieldMapGlsl = GlTest;
using FieldMapRender = GlTest;

namespace {

const int n = 16; // points a side

// The map's GLSL image of each of n x n points over [-1.5, 1.5]^2, read back as floats.
std::vector<float> glslImages(const xForm& m) {
    std::string fragment = glslPrelude + m.getMapCode() +
                           "varying vec2 q; void main(void) { gl_FragColor = "
                           "vec4(applyMap" +
                           m.name + "(q), 0.0, 1.0); }";
    GLhandleARB program = buildProgram("varying vec2 q; void main(void) { q = -1.5 + 3.0 * gl_Vertex.xy; "
                                       "gl_Position = vec4(2.0 * gl_Vertex.xy - 1.0, 0.0, 1.0); }",
                                       fragment.c_str());
    GLuint texture, framebuffer;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F_ARB, n, n, 0, GL_RGBA, GL_FLOAT, nullptr);
    glGenFramebuffersEXT(1, &framebuffer);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, framebuffer);
    glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, texture, 0);
    glViewport(0, 0, n, n);
    glDisable(GL_BLEND);
    glUseProgramObjectARB(program);
    uploadTexparams(program);
    m.setUniforms(program);
    glBegin(GL_QUADS);
    glVertex2f(0, 0);
    glVertex2f(1, 0);
    glVertex2f(1, 1);
    glVertex2f(0, 1);
    glEnd();
    std::vector<float> rgba(size_t(n) * n * 4);
    glReadPixels(0, 0, n, n, GL_RGBA, GL_FLOAT, rgba.data());
    glUseProgramObjectARB(0);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    glDeleteFramebuffersEXT(1, &framebuffer);
    glDeleteTextures(1, &texture);
    glDeleteObjectARB(program);
    return rgba;
}

} // namespace

// Every variation of the field's table, as a map with a post transform and a fixed realisation of its
// draws: the GLSL text the forward meshes use gives the CPU form's image (floats against doubles; the
// variations with steps, floor and fmod may differ at a point that lies on a step).
TEST_F(FieldMapGlsl, EveryVariationAgreesWithItsCpuForm) {
    for (size_t v = 0; v < fieldVariations.size(); v++) {
        const fieldVariation& f = fieldVariations[v];
        SCOPED_TRACE(f.name);
        xForm m = makeMap("7", 1, {0.8f, 0.3f}, {-0.2f, 0.7f}, {0.1f, -0.2f}, 1, linearVariation);
        fieldTerm t{int(v), 0.7, f.defaults};
        for (double& p : t.params) p = p == 0 ? 0.6 : p * 1.1; // parameters that do something
        m.terms = {t, fieldTerm{0, 0.25, {}}};
        m.hasPost = true;
        m.post = {0.9f, 0.2f, -0.1f, 1.1f, 0.05f, -0.1f};
        m.realisation = 5;
        std::vector<float> gpu = glslImages(m);
        int differ = 0, compared = 0;
        for (int j = 0; j < n; j++)
            for (int i = 0; i < n; i++) {
                // The fragment's centre, as the shader's q there.
                vec2 q = {float(-1.5 + 3.0 * (i + 0.5) / n), float(-1.5 + 3.0 * (j + 0.5) / n)};
                vec2 cpu = m.apply(q);
                if (!std::isfinite(cpu.x) || !std::isfinite(cpu.y) ||
                    std::fabs(cpu.x) + std::fabs(cpu.y) > 1e4)
                    continue;
                compared++;
                float gx = gpu[size_t(j * n + i) * 4], gy = gpu[size_t(j * n + i) * 4 + 1];
                double tolerance = 2e-3 * (1 + std::fabs(cpu.x) + std::fabs(cpu.y));
                differ += !(std::fabs(gx - cpu.x) <= tolerance && std::fabs(gy - cpu.y) <= tolerance);
            }
        EXPECT_GE(compared, n * n * 3 / 4);
        EXPECT_LE(differ, 3) << differ << " of " << compared << " points differ";
    }
}
