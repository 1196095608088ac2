#include "app/settings.h"
#include "ifs/ifs_list.h"
#include "render/forward_pass.h"
#include "render/inverse_pass.h"
#include "render/render_ifs.h"
#include "shaders/glsl_prelude.h"
#include "gl_test.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <vector>

using ForwardPass = GlTest;
using InversePass = GlTest;
using RenderPrograms = GlTest;

namespace {

const int n = 64; // texels a side of the small targets

// A source texture and a target attached to a framebuffer, with the transforms the driver sets up for
// its passes: the unit square fills the target.
struct Pass {
    GLuint source = 0, target = 0, framebuffer = 0;
    std::vector<unsigned char> sourceTexels; // RGBA, bottom row first

    explicit Pass(float (*encoded)(float, float)) {
        sourceTexels.resize(n * n * 4);
        for (int j = 0; j < n; j++)
            for (int i = 0; i < n; i++) {
                float e = encoded((i + 0.5f) / n, (j + 0.5f) / n);
                std::fill_n(&sourceTexels[(j * n + i) * 4], 4, (unsigned char)std::lround(255 * e));
            }
        glGenTextures(1, &source);
        glBindTexture(GL_TEXTURE_2D, source);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, n, n, 0, GL_RGBA, GL_UNSIGNED_BYTE, sourceTexels.data());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glGenTextures(1, &target);
        glBindTexture(GL_TEXTURE_2D, target);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, n, n, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glGenFramebuffersEXT(1, &framebuffer);
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, framebuffer);
        glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, target, 0);
        glViewport(0, 0, n, n);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glScalef(1, 1, 0.01f);
        glScalef(2, 2, 1);
        glTranslatef(-0.5f, -0.5f, 0);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glBindTexture(GL_TEXTURE_2D, source);
        glEnable(GL_TEXTURE_2D);
    }
    ~Pass() {
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
        glDeleteFramebuffersEXT(1, &framebuffer);
        glDeleteTextures(1, &target);
        glDeleteTextures(1, &source);
    }
    void inverse() {
        glDisable(GL_BLEND);
        renderInverseMaps();
    }
    void forward() {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE);
        for (size_t j = 0; j < xFormList.size(); j++) renderForwardMap(int(j));
    }
    std::vector<unsigned char> read() const {
        std::vector<unsigned char> rgba(n * n * 4);
        glReadPixels(0, 0, n, n, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        return rgba;
    }
    // Bilinear, clamped, as GL samples the source: one channel, as a value in [0, 1].
    double sample(float s, float t) const {
        auto texel = [&](int i, int j) {
            i = std::clamp(i, 0, n - 1);
            j = std::clamp(j, 0, n - 1);
            return sourceTexels[(j * n + i) * 4] / 255.0;
        };
        double x = s * n - 0.5, y = t * n - 0.5;
        int i = int(std::floor(x)), j = int(std::floor(y));
        double fx = x - i, fy = y - j;
        return (texel(i, j) * (1 - fx) + texel(i + 1, j) * fx) * (1 - fy) +
               (texel(i, j + 1) * (1 - fx) + texel(i + 1, j + 1) * fx) * fy;
    }
};

float blob(float s, float t) {
    return 0.6f * std::exp(-((s - 0.45f) * (s - 0.45f) + (t - 0.55f) * (t - 0.55f)) / 0.03f);
}

xForm map(const variation& v, vec2 x, vec2 y, vec2 o, float wvar) {
    return makeMap("0", 0.7f, x, y, o, wvar, v);
}

void setPassSettings() {
    texparams = {0.1f, -0.2f, 0.5f, 2.0f};
    colorAmount = 0.3f;
    exposure = 1.2f;
    bias = 0.05f;
    perVertex = 0;
    vertexCount = 50;
}

// The CPU side of the inverse pass for one map: the state its sampler needs.
const Pass* cpuPass;
std::array<vec2, 3> cpuInverse;
float cpuAffineArea;
const variation* cpuVariation;

vec4 cpuSampler(const vec2& q) {
    vec2 x = {q.x * cpuInverse[0].x + q.y * cpuInverse[1].x + cpuInverse[2].x,
              q.x * cpuInverse[0].y + q.y * cpuInverse[1].y + cpuInverse[2].y};
    double e = cpuPass->sample(texturePoint(x).x, texturePoint(x).y);
    float d = float((std::exp2(20 * e) - 1) / (0.01 + std::fabs(cpuAffineArea * cpuVariation->getArea(q))));
    return {d, d, d, d};
}

} // namespace

TEST_F(RenderPrograms, EveryVariationBuildsInBothPasses) {
    setPassSettings();
    Pass pass(blob);
    for (int v = 0; v < variationCount; v++) {
        SCOPED_TRACE(variationTable[v]->getName());
        xFormList = {map(*variationTable[v], {0.9f, 0.2f}, {-0.1f, 0.8f}, {0.1f, -0.05f}, 1.1f)};
        xFormList[0].name = std::to_string(v);
        if (xFormList[0].hasInverse()) pass.inverse(); // a failed build ends the process
        pass.forward();
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }
}

// One iteration of the GPU inverse pass against the same sum formed on the CPU from sampleInverse and
// the area factors: decode, weight, sum, encode.
TEST_F(InversePass, AgreesWithTheCpuForEveryInvertibleVariation) {
    setPassSettings();
    Pass pass(blob);
    for (int v = 0; v < variationCount; v++) {
        const variation& var = *variationTable[v];
        if (!var.hasInverse()) continue;
        SCOPED_TRACE(var.getName());
        xForm m = map(var, {0.9f, 0.2f}, {-0.1f, 0.8f}, {0.1f, -0.05f}, 1.1f);
        xFormList = {m};
        pass.inverse();
        std::vector<unsigned char> gpu = pass.read();

        cpuPass = &pass;
        cpuInverse = m.inverseAffine();
        cpuAffineArea = m.uniformValues()[7].x;
        cpuVariation = &var;
        vec4 color = mapColor(0);
        int close = 0, total = 0;
        double worst = 0;
        for (int j = 1; j < n - 1; j++)
            for (int i = 1; i < n - 1; i++) {
                vec2 p = planePoint((i + 0.5) / n, (j + 0.5) / n);
                vec4 s = var.sampleInverse({p.x * (1 / m.wvar), p.y * (1 / m.wvar)}, cpuSampler);
                double expected = std::log2(1 + bias + color.x * s.x) / 20;
                double got = gpu[(j * n + i) * 4] / 255.0;
                double error = std::fabs(std::min(expected, 1.0) - got);
                worst = std::max(worst, error);
                close += error <= 2.5 / 255;
                total++;
            }
        // The encoding keeps 8 bits and the source was quantised to 8 bits too, so one to two steps of
        // 1/255 are rounding; the few texels beyond sit where a preimage enters or leaves an excluded
        // region between neighbouring texels (float on the GPU, double here) or at singular points
        // (measured: at most 23 of 3844 texels, for power; none to 14 for the others).
        EXPECT_GE(close, total * 99 / 100) << "worst " << worst;
    }
}

// The field's maps the per-pixel pass draws (one of Quorrin's variations before a post transform, linear
// terms with or without one) against the same sum on the CPU, from the map's own sampleInverse and its
// whole area factor.
const xForm* cpuMap;
vec4 cpuFieldSampler(const vec2& x) {
    double e = cpuPass->sample(texturePoint(x).x, texturePoint(x).y);
    float d = float((std::exp2(20 * e) - 1) / (0.01 + cpuMap->getArea(x)));
    return {d, d, d, d};
}

TEST_F(InversePass, AgreesWithTheCpuForTheFieldsInvertibleMaps) {
    setPassSettings();
    Pass pass(blob);
    const std::pair<std::vector<std::pair<const char*, double>>, bool> cases[] = {
        {{{"heart", 0.7}}, true},
        {{{"spherical", 1.1}}, true},
        {{{"linear", 0.5}, {"linear", 0.6}}, true},
        {{{"swirl", 0.9}}, false}};
    for (const auto& [terms, post] : cases) {
        xForm m = map(linearVariation, {0.9f, 0.2f}, {-0.1f, 0.8f}, {0.1f, -0.05f}, 1);
        for (auto& [name, weight] : terms) m.terms.push_back({findFieldVariation(name), weight, {}});
        m.hasPost = post;
        m.post = {0.7f, 0.3f, -0.4f, 0.8f, 0.1f, -0.2f};
        SCOPED_TRACE(std::string(terms[0].first) + (post ? " with post" : ""));
        ASSERT_TRUE(m.hasInverse());
        xFormList = {m};
        pass.inverse();
        std::vector<unsigned char> gpu = pass.read();
        cpuPass = &pass;
        cpuMap = &m;
        vec4 color = mapColor(0);
        int close = 0, total = 0;
        for (int j = 1; j < n - 1; j++)
            for (int i = 1; i < n - 1; i++) {
                vec4 s = m.sampleInverse(planePoint((i + 0.5) / n, (j + 0.5) / n), cpuFieldSampler);
                double expected = std::min(std::log2(1.0 + bias + color.x * s.x) / 20, 1.0);
                close += std::fabs(expected - gpu[(j * n + i) * 4] / 255.0) <= 2.5 / 255;
                total++;
            }
        EXPECT_GE(close, total * 99 / 100);
    }
}

// For maps whose density factor is 1 (a pure move: colour equal to the area guard plus the affine area)
// the per-pixel pass writes the source value moved through the map, and so must the mesh of the
// per-vertex pass, up to the forward pass's own area guard (1.0e-3 against 1.0e-2: 3.6% more here).
TEST_F(ForwardPass, AgreesWithTheInversePassForPureMoves) {
    setPassSettings();
    colorAmount = 0;
    bias = 0;
    exposure = 1;
    vertexCount = 200; // fine enough that the mesh's straight edges follow the swirl to a tenth of a texel
    Pass pass(blob);
    const xForm maps[] = {map(linearVariation, {0.5f, 0}, {0, 0.5f}, {0.3f, -0.2f}, 1),
                          map(linearVariation, {0.4f, 0.3f}, {-0.3f, 0.4f}, {-0.2f, 0.1f}, 1),
                          map(swirlVariation, {0, 0.5f}, {0.5f, 0}, {0, 0}, 1)};
    for (xForm m : maps) {
        SCOPED_TRACE(m.selected().getName());
        m.weight = 0.01f + m.uniformValues()[7].x; // density factor 1 in the per-pixel pass
        xFormList = {m};
        pass.inverse();
        std::vector<unsigned char> inverse = pass.read();
        pass.forward();
        std::vector<unsigned char> forward = pass.read();
        double massInverse = 0, massForward = 0, cxI = 0, cxF = 0, cyI = 0, cyF = 0;
        int far = 0;
        for (int j = 0; j < n; j++)
            for (int i = 0; i < n; i++) {
                double a = inverse[(j * n + i) * 4], b = forward[(j * n + i) * 4];
                massInverse += a;
                massForward += b;
                cxI += a * i, cyI += a * j, cxF += b * i, cyF += b * j;
                far += std::fabs(a * 1.036 - b) > 4 + 0.05 * a;
            }
        EXPECT_NEAR(massForward / massInverse, 1.036, 0.03);
        EXPECT_NEAR(cxF / massForward, cxI / massInverse, 0.1);
        EXPECT_NEAR(cyF / massForward, cyI / massInverse, 0.1);
        EXPECT_LE(far, n * n / 100); // texels cut by the mesh at the image's rim
    }
}

// The per-vertex pass alone, for a map with a strongly varying area factor: each destination texel
// must hold the source value at its preimage divided by the factor at that preimage's plane point.
TEST_F(ForwardPass, DensityFactorIsTakenAtThePlanePoint) {
    setPassSettings();
    colorAmount = 0;
    exposure = 1;
    vertexCount = 200;
    Pass pass(blob);
    xForm m = map(sphericalVariation, {0.9f, 0.2f}, {-0.1f, 0.8f}, {0.6f, -0.4f}, 1.1f);
    m.weight = 0.5f;
    xFormList = {m};
    pass.forward();
    std::vector<unsigned char> gpu = pass.read();
    std::array<vec2, 3> inv = m.inverseAffine();
    float area = m.uniformValues()[7].x, c = mapColor(0).x;
    int close = 0, total = 0;
    for (int j = 2; j < n - 2; j++)
        for (int i = 2; i < n - 2; i++) {
            vec2 p = planePoint((i + 0.5) / n, (j + 0.5) / n);
            double r2 = (p.x * p.x + p.y * p.y) / (double(m.wvar) * m.wvar);
            vec2 q = {float(p.x / m.wvar / r2), float(p.y / m.wvar / r2)}; // spherical is its own inverse
            vec2 x = {q.x * inv[0].x + q.y * inv[1].x + inv[2].x, q.x * inv[0].y + q.y * inv[1].y + inv[2].y};
            double e = pass.sample(texturePoint(x).x, texturePoint(x).y);
            double expected =
                std::min(1.0, c * e / (0.001 + std::fabs(area * sphericalVariation.getArea(q))));
            if (expected < 0.02) continue; // only where there is something to compare
            total++;
            close += std::fabs(gpu[(j * n + i) * 4] / 255.0 - expected) < 0.03 + 0.1 * expected;
        }
    ASSERT_GT(total, 100);
    EXPECT_GE(close, total * 9 / 10);
}
