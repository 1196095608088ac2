#include "render/inverse_pass.h"
#include "app/settings.h"
#include "ifs/design.h"
#include "ifs/ifs_list.h"
#include "render/conserving_iteration.h"
#include "render/field_colour.h"
#include "render/fold_pass.h"
#include "render/render_target.h"
#include "render/splat_pass.h"
#include "shaders/glsl_prelude.h"
#include "shaders/program.h"
#include <algorithm>
#include <cmath>

// The program of the iteration's passes, and that of the pass that plots the moments, whose colour mix
// is another text: each kept for its own pass.
struct inverseProgram {
    GLhandleARB program = 0;
    std::vector<xForm> list;
    int storage = 0;
};
static inverseProgram cachedPrograms[2];

static vec4 classicMapColor(int i) {
    float c[3] = {1, 1, 1};
    if (!fieldColourInTexture()) c[i % 3] = 1 - colorAmount; // the field's colour is in the channels
    if (exposure < 0) {
        float r = c[0];
        c[0] = c[1];
        c[1] = c[2];
        c[2] = r;
    }
    float k = std::fabs(exposure) * xFormList[i].weight;
    return {k * c[0], k * c[1], k * c[2], 1.0f};
}

bool plottingPass = false;

float visibility(const xForm& m) {
    return float(std::pow(std::clamp(double(m.opacity), 0.0, 1.0), std::log2(10.0)));
}

float plottedShare() {
    double sum = 0, plotted = 0;
    for (const xForm& m : xFormList) {
        sum += m.weight;
        plotted += m.weight * visibility(m);
    }
    return sum > 0 ? float(plotted / sum) : 1.0f;
}

static vec4 unplotted(int i) {
    if (!conserveMass) return classicMapColor(i);
    // The symmetry fold draws its maps itself; the others' shares sum to one without them.
    if (foldedMap(size_t(i))) return {0, 0, 0, 0};
    vec4 sum = {0, 0, 0, 0};
    for (size_t j = 0; j < xFormList.size(); j++)
        if (!foldedMap(j)) sum += classicMapColor(int(j));
    vec4 c = conservingColor(classicMapColor(i), sum);
    if (fieldColourInTexture()) c.w = c.x; // all four channels are moments of the one density
    return c;
}

vec4 mapColor(int i) {
    vec4 c = unplotted(i);
    if (!plottingPass) return c;
    return c * visibility(xFormList[size_t(i)]);
}

// The program sums the maps that have an inverse, so a map that gains or loses one changes its text.
bool sameInverseText(const std::vector<xForm>& a, const std::vector<xForm>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const xForm& p, const xForm& q) {
        return sameShaderText(p, q) && p.hasInverse() == q.hasInverse();
    });
}

std::string inverseFragmentText(const std::vector<xForm>& maps, const inverseSampling& sampling) {
    // With the field's colour each map's sum is mixed by its colour update, as the forward meshes mix it.
    const bool colour = fieldColourInTexture();
    std::string declarations = colour ? colourMixText() : "", sums;
    for (const xForm& m : maps) {
        if (!m.hasInverse()) continue;
        const std::string& n = m.name;
        declarations += "/*------------------- w" + n + " -----------------*/\nuniform vec4 color" + n +
                        ";\nvec4 g" + n + "(vec2 p) {\n" + sampling.sampleBody + "}\n" + m.getInverseCode();
        const std::string image = "nonlinear_inverse" + n + "(p)";
        if (colour) declarations += "uniform vec4 colourMix" + n + "[3];\n";
        sums += "\tsum+=color" + n + "*" + (colour ? "mixColour(colourMix" + n + "," + image + ")" : image) +
                ";\n";
    }
    return "varying vec2 destcoords;\nuniform vec4 map_bias;\nuniform sampler2D tex;\n" + sampling.head +
           glslPrelude + "\n" + sampling.functions + declarations +
           "/* Combined inverse-sampling function */\nvec4 sum_inverses(vec2 p) {\n\tvec4 "
           "sum=map_bias;\n" +
           sums + "\n\treturn log2(sum+1.0)*(1.0/20.0);\n}\n" + sampling.main;
}

std::string inverseFragmentText(const std::vector<xForm>& maps) {
    return inverseFragmentText(maps,
                               {"", "", "\treturn exp2(texture2D(tex,TXfmPL(p))*20.0)-1.0;\n",
                                "void main(void) { gl_FragColor = sum_inverses(PLfmTX(destcoords)); }"});
}

const char* const inverseVertexText =
    "varying vec2 destcoords; void main(void) { destcoords = vec2(gl_Vertex); gl_Position = "
    "gl_ProjectionMatrix * gl_ModelViewMatrix * gl_Vertex; }";

static GLhandleARB buildInverseProgram() {
    std::string fragment = inverseFragmentText(xFormList);
    std::string printed =
        printShaderCode("per-pixel inverse", forDensityStorage(fragment, densityText::inversePass));
    return buildProgram(inverseVertexText, printed.c_str());
}

void uploadInverseUniforms(GLhandleARB program) {
    glUniform1iARB(glGetUniformLocationARB(program, "tex"), 0);
    uploadTexparams(program);
    const float mapBias[4] = {bias, bias, bias, 0.0f};
    glUniform4fvARB(glGetUniformLocationARB(program, "map_bias"), 1, mapBias);
    for (size_t i = 0; i < xFormList.size(); i++) {
        const xForm& m = xFormList[i];
        if (!m.hasInverse()) continue;
        m.setUniforms(program);
        vec4 color = mapColor(int(i));
        glUniform4fvARB(glGetUniformLocationARB(program, ("color" + m.name).c_str()), 1, &color.x);
        GLint mix = glGetUniformLocationARB(program, ("colourMix" + m.name).c_str());
        uploadColourMix(mix, colourMixOf(m));
    }
}

void renderInverseMaps() {
    // The colour mixes in the text, and the splat points leave their samples out of it.
    const int storage = conserveMass + 2 * fieldColourInTexture() + 4 * splattingContractions();
    inverseProgram& cached = cachedPrograms[plottingMoments() ? 1 : 0];
    if (!cached.program || !sameInverseText(xFormList, cached.list) || cached.storage != storage) {
        GLhandleARB built = buildInverseProgram(); // a failed build leaves the cache as it was
        if (cached.program) glDeleteObjectARB(cached.program);
        cached = {built, xFormList, storage};
    }
    GLhandleARB program = cached.program;
    glUseProgramObjectARB(program);
    uploadInverseUniforms(program);
    uploadSourceTexels(program);
    drawTexturedRect(mat4(1.0f), {0, 0, 0.5f}, {1, 1, 0.5f});
    glUseProgramObjectARB(0);
}
