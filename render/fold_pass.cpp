/*
 * Draws the symmetry fold with a shader generated from the fold itself: one summed term for each
 * of its weights, the isometry's coefficients written in as constants. Whether a map is left to
 * the fold, and the shader's text, both follow iterationFold, so that must be set before a pass
 * asks or draws. The scratch textures are kept between calls, one a level.
 */
#include "render/fold_pass.h"
#include "app/settings.h"
#include "render/conserving_iteration.h"
#include "render/inverse_pass.h"
#include "render/render_ifs.h"
#include "render/render_target.h"
#include "shaders/glsl_prelude.h"
#include "shaders/program.h"
#include <cstdio>
#include <string>

symmetryFold iterationFold;

// A position past the end of the flags counts as not folded, so the flags may be shorter than the
// map list.
bool foldedMap(size_t i) {
    return iterationFold.active() && i < iterationFold.folded.size() && iterationFold.folded[i];
}

GLuint foldScratch(int k, GLenum format) {
    static GLuint textures[levelCount];
    static GLenum formats[levelCount];
    if (!textures[k]) glGenTextures(1, &textures[k]);
    // Formats start at 0, so a level's first call allocates too; a later change of format discards
    // the texture's contents. Only this branch binds the texture.
    if (formats[k] != format) {
        formats[k] = format;
        glBindTexture(GL_TEXTURE_2D, textures[k]);
        glTexImage2D(GL_TEXTURE_2D, 0, format, 1 << k, 1 << k, 0, GL_LUMINANCE, GL_FLOAT, nullptr);
        // The default minifying filter needs mipmaps, without which the texture would be
        // incomplete.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    }
    return textures[k];
}

// The fold's text in the inverse pass's classic form, which forDensityStorage turns into the storage's:
// an isometry keeps the density, so a texel sums the source at each element's preimage (the transpose
// of its linear part), times the element's weight.
static std::string foldText(const symmetryFold& fold) {
    std::string sum;
    char term[200];
    for (size_t k = 0; k < fold.weights.size(); k++) {
        // For a quarter turn, X = (0, 1) and Y = (-1, 0), the term reads the source at (p.y,
        // -p.x).
        std::snprintf(term, sizeof term, "\tsum+=%.9g*density(vec2(%.9g*p.x+%.9g*p.y,%.9g*p.x+%.9g*p.y));\n",
                      fold.weights[k], fold.X[k].x, fold.X[k].y, fold.Y[k].x, fold.Y[k].y);
        sum += term;
    }
    return "varying vec2 destcoords; uniform sampler2D tex;\n" + glslPrelude +
           "\nvec4 density(vec2 p) { return exp2(texture2D(tex,TXfmPL(p))*20.0)-1.0; }\nvec4 folded(vec2 p) "
           "{\n\tvec4 sum=vec4(0.0);\n" +
           sum +
           "\treturn log2(sum+1.0)*(1.0/20.0);\n}\nvoid main(void) { gl_FragColor = "
           "folded(PLfmTX(destcoords)); }";
}

void drawFold(GLuint source) {
    static GLhandleARB program = 0;
    static std::string built;
    const std::string text = forDensityStorage(foldText(iterationFold), densityText::inversePass);
    if (!program || text != built) {
        // Built before the old program is deleted, and recorded only afterwards.
        GLhandleARB made = buildProgram(inverseVertexText, printShaderCode("symmetry fold", text).c_str());
        if (program) glDeleteObjectARB(program);
        program = made;
        built = text;
    }
    glBindTexture(GL_TEXTURE_2D, source);
    glEnable(GL_TEXTURE_2D);
    // The shader has already summed the elements, so its result replaces the target's texels.
    glDisable(GL_BLEND);
    glUseProgramObjectARB(program);
    glUniform1iARB(glGetUniformLocationARB(program, "tex"), 0);
    uploadTexparams(program);
    drawTexturedRect(mat4(1.0f), {0, 0, 0.5f}, {1, 1, 0.5f});
    glUseProgramObjectARB(0);
    // Blending is left on, whatever it was at entry.
    glEnable(GL_BLEND);
}
