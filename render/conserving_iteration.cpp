#include "render/conserving_iteration.h"
#include "render/pixel_footprint.h"
#include "render/spatial_filter.h"
#include "render/splat_pass.h"
#include "app/settings.h"
#include "ifs/design.h"
#include "shaders/glsl_prelude.h"
#include <algorithm>
#include <cmath>

int settlingIterations = conservingSettlingPasses;

const char* const logEncodedText = "vec4 logEncoded(vec4 pixel, vec2 p) { return "
                                   "log2(pixel*massScale*textureDensityScale(p)+1.0)*(1.0/20.0); } ";

const char* const pixelLogDensityText =
    "vec4 pixelLogDensity(sampler2D s, vec2 p) { return logEncoded(footprintMean(s,TXfmPL(p)),p); } ";

GLenum levelTextureFormat() { return conserveMass ? GL_RGBA32F_ARB : GL_RGBA8; }

namespace {

// Added after the prelude: the final output's mass scale (see shownMassScale); the inverse pass's source
// texels per target texel (uploadSourceTexels) and the mipmap level its next read takes; and texture
// area per plane area at plane point p, the product of the two axes' ds/dp, s being the prelude's
// plane-to-texture map.
const char* const densityScaleText =
    " uniform vec4 massScale; uniform float sourceTexels; float sampleLod=0.0; "
    "float textureDensityScale(vec2 p) { vec2 u=texparams.z*(p-texparams.xy); vec2 k=1.0+u*u; "
    "return 0.25*texparams.z*texparams.z/(k.x*k.y*sqrt(k.x*k.y)); }";

struct rewrite {
    densityText target;
    const char* classic;
    const char* conserving;
};

const rewrite rewrites[] = {
    // The inverse pass: a read gives the density at p, the write stores it per texture area.
    {densityText::inversePass, "exp2(texture2D(tex,TXfmPL(p))*20.0)-1.0",
     "texture2DLod(tex,TXfmPL(p),sampleLod)*textureDensityScale(p)"},
    // Where the map contracts, a sample stands for the source over the spacing of its neighbours'
    // samples: it reads the source's mipmap whose texels have that area (render_ifs.cpp says why).
    // Spaced in the result, which then no longer holds the pattern.
    {densityText::inversePass, "\treturn areaScale*g",
     "\tsampleLod=0.5*log2(max(areaScale*sourceTexels,1.0));\n\treturn areaScale * g"},
    // Texels of next to no mass are dropped (at most 0.001 of the mass a pass), so that empty texels
    // stay exactly empty and the passes can be restricted to where the mass is. Towards the rim the
    // texture's scale underflows, and where a map's inverse meets its singularity (fisheye's at the
    // circle it sends infinity to) the sum is not a number: such texels store nothing. (A cap kept
    // NaN as 1e30 on llvmpipe, and from there it grew to the whole mass: a blank picture.)
    {densityText::inversePass, "return log2(sum+1.0)*(1.0/20.0);",
     "vec4 stored=sum/max(textureDensityScale(p),1.0e-30); stored=vec4(stored.x<1.0e30?stored.x:0.0,"
     "stored.y<1.0e30?stored.y:0.0,stored.z<1.0e30?stored.z:0.0,stored.w<1.0e30?stored.w:0.0); return "
     "stored*step(1.0e-3,stored);"},
    // The final output tones the density over the pixel it shows (render/pixel_footprint.h), encoded as
    // it always was, through the field's spatial filter (render/spatial_filter.h).
    {densityText::finalOutput, "vec4 t = texture2D(tex,texcoords);",
     "vec4 t = spatiallyFiltered(tex,worldCoords);"},
    // A forward mesh carries density per texture area: the map's own area factor times the ratio of
    // the texture's scales at the two ends.
    {densityText::forwardMesh, "color=getDensity(PLfmTX(texcoords))*gl_Color;",
     "color=getDensity(PLfmTX(texcoords))*gl_Color*textureDensityScale(PLfmTX(texcoords))/"
     "textureDensityScale(PLfmTX(onscreen));"},
};

// An inverse sample's density is the source's over the map's area factor, 1/100 added to keep it finite
// where the variation's factor vanishes. The log storage adds it to the whole map's factor; a map whose
// affine part shrinks areas a hundredfold or more (the field's random flames have them) then had its
// factor swamped by the constant and its density came out nearly uniform over its image: corpus seed
// 22's faint curves glowed. So the mass-conserving storage adds it to the variation's own factor,
// 1 / (|a| (1/100 + |J|)) for 1 / (1/100 + |a J|).
std::string regulariseVariationArea(std::string text) {
    const std::string head = "areaScale=1.0/(1.0e-2+abs(xf", mid = "[7].x*jacobian", tail = "(inv)));";
    for (size_t at = 0; (at = text.find(head, at)) != std::string::npos;) {
        const size_t name = at + head.size(), middle = text.find(mid, name);
        if (middle == std::string::npos) break;
        const std::string n = text.substr(name, middle - name);
        const std::string whole = head + n + mid + n + tail;
        if (text.compare(at, whole.size(), whole) != 0) {
            at = name;
            continue;
        }
        const std::string regularised =
            "areaScale=1.0/(abs(xf" + n + "[7].x)*(1.0e-2+abs(jacobian" + n + "(inv))));";
        text.replace(at, whole.size(), regularised);
        at += regularised.size();
    }
    return text;
}

// With splatContractions the points carry a map's mass where it shrinks a source texel below a target
// texel (render/splat_pass.h), so the inverse pass leaves out a sample whose preimage is more than a
// source texel: its texture area per target texel, the map's area factor times the ratio of the
// texture's scales at the two ends.
std::string leaveContractionsToPoints(std::string text) {
    const std::string sum = "vec4 sum_inverses(vec2 p) {\n", sample = "\treturn areaScale * g";
    if (text.find(sum) == std::string::npos) return text; // not the inverse pass (the fold's text)
    const std::string declared = "float sampleLod=0.0; ";
    if (text.find(declared) == std::string::npos) return text;
    text.replace(text.find(declared), declared.size(), declared + "float targetScale=1.0; ");
    text.replace(text.find(sum), sum.size(), sum + "\ttargetScale=textureDensityScale(p);\n");
    // The map's own factor, without the constant that keeps the density finite: the points see the
    // exact map, and the two must agree on which part is whose.
    for (size_t at = 0; (at = text.find(sample, at)) != std::string::npos;) {
        const size_t name = at + sample.size(), end = text.find("(p)", name);
        if (end == std::string::npos) break;
        const std::string n = text.substr(name, end - name);
        const std::string kept = "\treturn sourceTexels*textureDensityScale(p)>targetScale*abs(xf" + n +
                                 "[7].x*jacobian" + n + "(inv)) ? vec4(0.0) : areaScale * g";
        text.replace(at, sample.size(), kept);
        at += kept.size();
    }
    return text;
}

} // namespace

std::string forDensityStorage(const std::string& text, densityText kind) {
    if (!conserveMass) return text;
    std::string out = text;
    size_t prelude = out.find(glslPrelude);
    if (prelude != std::string::npos)
        out.insert(prelude + glslPrelude.size(),
                   std::string(densityScaleText) + (kind == densityText::finalOutput
                                                        ? std::string(footprintMeanText) + logEncodedText +
                                                              spatialFilterText + pixelLogDensityText
                                                        : std::string()));
    for (const rewrite& r : rewrites) {
        if (r.target != kind) continue;
        const std::string from = r.classic, to = r.conserving;
        for (size_t at = 0; (at = out.find(from, at)) != std::string::npos; at += to.size())
            out.replace(at, from.size(), to);
    }
    // With the field's colour the channels are moments of the one density: a texel is kept or dropped
    // whole, or the dim texels' colour would lose its higher moments.
    const std::string dropped = "stored*step(1.0e-3,stored);";
    if (kind == densityText::inversePass && fieldColourInTexture() && out.find(dropped) != std::string::npos)
        out.replace(out.find(dropped), dropped.size(), "stored*step(1.0e-3,stored.x);");
    if (kind == densityText::inversePass) out = regulariseVariationArea(out);
    if (kind == densityText::inversePass && splattingContractions()) out = leaveContractionsToPoints(out);
    return out;
}

std::vector<std::string> missingPatterns(const std::string& text, densityText kind) {
    std::vector<std::string> missing;
    for (const rewrite& r : rewrites)
        if (r.target == kind && text.find(r.classic) == std::string::npos) missing.push_back(r.classic);
    return missing;
}

float seedFaceColor(float grey, float edge) {
    if (!conserveMass) return grey;
    double side = std::clamp(double(edge), 1e-3, 1.0); // the square within the texture
    return float(seedMass / (side * side) / 2);
}

vec4 shownMassScale = {1, 1, 1, 1};
vec4 massCorrection = {1, 1, 1, 1};

vec4 massScaleOf(GLuint texture, int level) {
    float mean[4];
    glBindTexture(GL_TEXTURE_2D, texture);
    glGetTexImage(GL_TEXTURE_2D, level, GL_RGBA, GL_FLOAT, mean); // the 1 x 1 mipmap: the mass
    auto scale = [](float mass) { return mass > 0 && std::isfinite(mass) ? float(seedMass / mass) : 1.0f; };
    return {scale(mean[0]), scale(mean[1]), scale(mean[2]), scale(mean[3])};
}

void uploadSourceTexels(GLhandleARB program) {
    GLint source = 0, viewport[4];
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &source);
    glGetIntegerv(GL_VIEWPORT, viewport);
    const float ratio = viewport[2] > 0 ? float(source) / float(viewport[2]) : 1.0f;
    glUniform1fARB(glGetUniformLocationARB(program, "sourceTexels"), ratio * ratio);
}

double textureDensityScale(vec2 p) {
    double ux = texparams.z * (p.x - texparams.x), uy = texparams.z * (p.y - texparams.y);
    double k = (1 + ux * ux) * (1 + uy * uy);
    return 0.25 * texparams.z * texparams.z / (k * std::sqrt(k));
}

std::vector<unsigned char> classicEncoding(GLuint texture, int size) {
    std::vector<float> stored(size_t(size) * size * 3);
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_FLOAT, stored.data());
    std::vector<unsigned char> rgb(stored.size());
    for (int k = 0; k < size; k++) {
        float y = float(planeFromTexture((k + 0.5) / size, texparams.y));
        for (int j = 0; j < size; j++) {
            double scale = textureDensityScale({float(planeFromTexture((j + 0.5) / size, texparams.x)), y});
            for (int c = 0; c < 3; c++) {
                size_t i = (size_t(k) * size + j) * 3 + c;
                double e = std::log2(1 + std::max(double(stored[i]) * scale, 0.0)) / 20;
                rgb[i] = (unsigned char)std::lround(std::clamp(e, 0.0, 1.0) * 255);
            }
        }
    }
    return rgb;
}

int firstLevelIterations(int iterations) {
    return conserveMass && iterations > 0 ? std::max(iterations, settlingIterations) : iterations;
}

vec4 conservingColor(vec4 color, vec4 sum) {
    if (!conserveMass) return color;
    auto share = [](float c, float total) { return total > 0 ? c / total : 0.0f; };
    const vec4& k = massCorrection;
    return {share(color.x, sum.x) * k.x, share(color.y, sum.y) * k.y, share(color.z, sum.z) * k.z,
            color.w * k.w};
}
