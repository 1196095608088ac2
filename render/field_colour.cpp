#include "render/field_colour.h"
#include "app/settings.h"
#include "ifs/design.h"
#include "measure/cie_lab.h"
#include "render/conserving_iteration.h"
#include "render/final_output.h"
#include "render/pixel_footprint.h"
#include "shaders/glsl_prelude.h"
#include "shaders/program.h"
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

constexpr int colourBinCount = 4;

// Row i, column j of the mix: output channel i from source channel j.
static void setEntry(mat4& m, int i, int j, float v) { m.m[4 * j + i] = v; }

// The moments' update: D c'^k expanded in D c^j for c' = a + b c.
static mat4 momentMix(float a, float b) {
    mat4 mix(0.0f);
    const float binomial[4][4] = {{1, 0, 0, 0}, {1, 1, 0, 0}, {1, 2, 1, 0}, {1, 3, 3, 1}};
    for (int i = 0; i < 4; i++)
        for (int j = 0; j <= i; j++)
            setEntry(mix, i, j, binomial[i][j] * std::pow(a, float(i - j)) * std::pow(b, float(j)));
    return mix;
}

// The bins' update: bin j, [j/4, (j+1)/4), goes onto [a + b j/4, a + b (j+1)/4), shared among the bins
// by overlap; the channels are the density and bins 1 to 3, bin 0 the density less those.
static mat4 binMix(float a, float b) {
    double share[colourBinCount][colourBinCount] = {}; // [to][from]
    const double width = 1.0 / colourBinCount;
    for (int j = 0; j < colourBinCount; j++) {
        double lo = a + b * j * width, hi = a + b * (j + 1) * width;
        if (hi - lo < 1e-9) {
            share[std::clamp(int(lo * colourBinCount), 0, colourBinCount - 1)][j] = 1;
            continue;
        }
        for (int i = 0; i < colourBinCount; i++) {
            double from = std::max(lo, i * width), to = std::min(hi, (i + 1) * width);
            if (to > from) share[i][j] = (to - from) / (hi - lo);
        }
    }
    // Channels (D, B1, B2, B3) to bins (D - B1 - B2 - B3, B1, B2, B3), shared, and back.
    mat4 mix(0.0f);
    setEntry(mix, 0, 0, 1);
    for (int i = 1; i < colourBinCount; i++) {
        setEntry(mix, i, 0, float(share[i][0]));
        for (int j = 1; j < colourBinCount; j++) setEntry(mix, i, j, float(share[i][j] - share[i][0]));
    }
    return mix;
}

vec4 seedColour(float grey) {
    if (!fieldColourInTexture()) return {grey, grey, grey, grey};
    if (colourBins) return {grey, grey / 4, grey / 4, grey / 4};
    return {grey, grey / 2, grey / 3, grey / 4};
}

vec4 densityMassScale(vec4 scale) {
    return fieldColourInTexture() ? vec4{scale.x, scale.x, scale.x, scale.x} : scale;
}

// The palette's mean colour over each bin, as the chaos game looks it up.
static std::array<vec3, colourBinCount> binColours(const fieldPalette& p) {
    std::array<vec3, colourBinCount> mean{};
    const int entries = 256 / colourBinCount;
    for (int j = 0; j < colourBinCount; j++) {
        double sum[3] = {0, 0, 0};
        for (int e = j * entries; e < (j + 1) * entries; e++)
            for (int k = 0; k < 3; k++) sum[k] += std::clamp(p.colours[size_t(e)][size_t(k)], 0.0, 1.0);
        mean[size_t(j)] = {float(sum[0] / entries), float(sum[1] / entries), float(sum[2] / entries)};
    }
    return mean;
}

// The palette as the tint's texture reads it: entries at (k + 1/2) / 256, linear between them.
static std::array<double, 3> paletteAt(const fieldPalette& p, double c) {
    double x = std::clamp(c, 0.0, 1.0) * 255;
    size_t i = std::min(size_t(x), size_t(254));
    double t = x - double(i);
    std::array<double, 3> out;
    for (size_t k = 0; k < 3; k++) out[k] = (1 - t) * p.colours[i][k] + t * p.colours[i + 1][k];
    return out;
}

// The sums of the palette's entries below each of 0 to 256, which give its mean over any window of c as
// the chaos game looks it up (entry floor(256 c)); linear between.
static std::vector<std::array<double, 3>> paletteSums(const fieldPalette& p) {
    std::vector<std::array<double, 3>> below(257, {0, 0, 0});
    for (size_t e = 0; e < 256; e++)
        for (size_t k = 0; k < 3; k++) below[e + 1][k] = below[e][k] + std::clamp(p.colours[e][k], 0.0, 1.0);
    return below;
}

// The palette's mean over entries [lo, hi] (in 0 to 256) from its sums.
static std::array<double, 3> meanBetween(const std::vector<std::array<double, 3>>& below, double lo,
                                         double hi) {
    auto sum = [&](double x) {
        size_t i = std::min(size_t(x), size_t(255));
        std::array<double, 3> v;
        for (size_t k = 0; k < 3; k++) v[k] = below[i][k] + (x - double(i)) * (below[i + 1][k] - below[i][k]);
        return v;
    };
    std::array<double, 3> a = sum(lo), b = sum(hi), mean;
    for (size_t k = 0; k < 3; k++) mean[k] = (b[k] - a[k]) / (hi - lo);
    return mean;
}

// The colour a node of the two-point rule stands for: the palette's mean over [c - h, c + h], or the
// palette at c where that is less than an entry wide. The tint's text has the same rule.
static std::array<double, 3> nodeColour(const fieldPalette& p,
                                        const std::vector<std::array<double, 3>>& below, double c, double h) {
    double lo = std::clamp(c - h, 0.0, 1.0) * 256, hi = std::clamp(c + h, 0.0, 1.0) * 256;
    if (hi - lo < 1) return paletteAt(p, c);
    return meanBetween(below, lo, hi);
}

// The chaos game's lookup: entry floor(256 c), or interpolated in a linear palette.
static std::array<double, 3> chaosGameEntry(const fieldPalette& p, double c) {
    double x = std::clamp(c, 0.0, 1.0) * 256;
    size_t i = std::min(size_t(x), size_t(255));
    std::array<double, 3> e = p.colours[i];
    if (p.linear && i < 255)
        for (size_t k = 0; k < 3; k++) e[k] += (x - double(i)) * (p.colours[i + 1][k] - e[k]);
    for (double& v : e) v = std::clamp(v, 0.0, 1.0);
    return e;
}

// The palette's mean over the coordinates [lo, hi] as the chaos game looks them up; its entry at the
// middle where the window is narrower than one.
static std::array<double, 3>
windowColour(const fieldPalette& p, const std::vector<std::array<double, 3>>& below, double lo, double hi) {
    double l = std::clamp(lo, 0.0, 1.0) * 256, h = std::clamp(hi, 0.0, 1.0) * 256;
    if (h - l < 1) return chaosGameEntry(p, 0.5 * (lo + hi));
    return meanBetween(below, l, h);
}

bool plottingColour = false;
bool shownColourPlotted = false;

vec2 binImage(float a, float b, float c) {
    const float width = 1.0f / colourBinCount;
    const int j = std::clamp(int(c * colourBinCount), 0, colourBinCount - 1);
    return {a + b * float(j) * width, a + b * float(j + 1) * width};
}

// The bins' update into the palette's colours: channel k of the image is the sum over the bins of
// their density times the k-th component of the palette's mean over their image.
static mat4 plottedBinMix(float a, float b) {
    const fieldPalette& p = designLook.palette;
    const std::vector<std::array<double, 3>> below = paletteSums(p);
    std::array<std::array<double, 3>, colourBinCount> tint;
    for (int j = 0; j < colourBinCount; j++) {
        vec2 w = binImage(a, b, (float(j) + 0.5f) / colourBinCount);
        tint[size_t(j)] = windowColour(p, below, w.x, w.y);
    }
    // From the channels (D, B1, B2, B3): bin 0 is D - B1 - B2 - B3.
    mat4 mix(0.0f);
    setEntry(mix, 0, 0, 1);
    for (int k = 1; k < 4; k++) {
        const size_t ch = size_t(k - 1);
        setEntry(mix, k, 0, float(tint[0][ch]));
        for (int j = 1; j < colourBinCount; j++)
            setEntry(mix, k, j, float(tint[size_t(j)][ch] - tint[0][ch]));
    }
    return mix;
}

bool plottingMoments() { return plottingColour && !colourBins && fieldColourInTexture(); }

vec2 colourUpdateOf(const xForm& m) {
    const float s = std::clamp(m.colorSpeed, 0.0f, 1.0f);
    return {s * std::clamp(m.color, 0.0f, 1.0f), 1 - s};
}

mat4 colourMixOf(const xForm& m) {
    if (!fieldColourInTexture()) return mat4(1.0f);
    const vec2 u = colourUpdateOf(m);
    if (colourBins) return plottingColour ? plottedBinMix(u.x, u.y) : binMix(u.x, u.y);
    if (!plottingColour) return momentMix(u.x, u.y);
    mat4 update(0.0f);
    setEntry(update, 0, 0, 1);
    setEntry(update, 1, 0, u.x);
    setEntry(update, 1, 1, u.y);
    return update;
}

// The two-point rule: mean c, spread s and skewness g of the coordinates whose sums over n points are
// sums[0..2]; nodes c + s x for the roots x of x^2 - g x - 1, the lower weighted x2 / (x2 - x1); each
// node through the update u and tinted by the palette's mean over a window of blur times the spread
// there. The tint's text has the same rule (twoPointTint).
static std::array<double, 3> twoPointTint(const fieldPalette& p,
                                          const std::vector<std::array<double, 3>>& below, double n,
                                          const double sums[3], vec2 u, double blur) {
    double c = sums[0] / n, var = std::max(sums[1] / n - c * c, 0.0), s = std::sqrt(var);
    double m3 = sums[2] / n - 3 * c * sums[1] / n + 2 * c * c * c;
    double g = s > 1e-4 ? std::clamp(m3 / (var * s), -20.0, 20.0) : 0.0;
    double r = std::sqrt(g * g + 4), x1 = 0.5 * (g - r), x2 = 0.5 * (g + r), w = x2 / r;
    const double h = 0.5 * std::clamp(blur, 0.0, 10.0) * s * u.y;
    std::array<double, 3> lo = nodeColour(p, below, u.x + u.y * (c + s * x1), h),
                          hi = nodeColour(p, below, u.x + u.y * (c + s * x2), h), tint;
    for (size_t ch = 0; ch < 3; ch++) tint[ch] = std::clamp(w * lo[ch] + (1 - w) * hi[ch], 0.0, 1.0);
    return tint;
}

std::vector<double> colourFormErrors(const std::vector<vec2>& points, const std::vector<float>& colours,
                                     const std::vector<plottedStep>& steps, const fieldPalette& palette,
                                     vec2 centre, float reach, const std::vector<colourForm>& forms,
                                     int& cellsJudged) {
    constexpr int side = 128, fewest = 16;
    struct cell {
        double n = 0, c[3] = {0, 0, 0}, bins[colourBinCount] = {}, exact[3] = {0, 0, 0};
        void add(double coordinate) {
            n++;
            c[0] += coordinate, c[1] += coordinate * coordinate, c[2] += coordinate * coordinate * coordinate;
            bins[std::min(int(coordinate * colourBinCount), colourBinCount - 1)]++;
        }
    };
    auto cellOf = [&](vec2 p) {
        double u = (p.x - centre.x) / (2 * reach) + 0.5, v = (p.y - centre.y) / (2 * reach) + 0.5;
        return u >= 0 && u < 1 && v >= 0 && v < 1 ? int(v * side) * side + int(u * side) : -1;
    };
    const std::vector<std::array<double, 3>> below = paletteSums(palette);
    const bool plotted = !steps.empty();
    std::vector<cell> cells(side * side), sources(plotted ? side * side : 0);
    for (size_t q = 0; plotted && q < steps.size(); q++) {
        int k = cellOf(steps[q].from);
        if (k >= 0) sources[size_t(k)].add(std::clamp(double(steps[q].fromColour), 0.0, 1.0));
    }
    // The plotting pass's tints, summed a cell and a form.
    std::vector<std::array<double, 3>> plottedTints(plotted ? cells.size() * forms.size() : 0, {0, 0, 0});
    for (size_t q = 0; q < points.size() && q < colours.size(); q++) {
        int at = cellOf(points[q]);
        if (at < 0) continue;
        cell& k = cells[size_t(at)];
        double c = std::clamp(double(colours[q]), 0.0, 1.0);
        k.add(c);
        std::array<double, 3> e = chaosGameEntry(palette, c);
        for (size_t ch = 0; ch < 3; ch++) k.exact[ch] += e[ch];
        if (!plotted || q >= steps.size()) continue;
        const plottedStep& step = steps[q];
        const int from = cellOf(step.from);
        for (size_t f = 0; f < forms.size(); f++) {
            std::array<double, 3> t;
            if (forms[f].bins) {
                vec2 w = binImage(step.update.x, step.update.y, step.fromColour);
                t = windowColour(palette, below, w.x, w.y);
            } else if (from >= 0) {
                const cell& s = sources[size_t(from)];
                t = twoPointTint(palette, below, s.n, s.c, step.update, forms[f].blur);
            } else {
                t = e; // from outside the grid: its own colour
            }
            for (size_t ch = 0; ch < 3; ch++) plottedTints[size_t(at) * forms.size() + f][ch] += t[ch];
        }
    }
    const std::array<vec3, colourBinCount> binMean = binColours(palette);
    auto difference = [](const std::array<double, 3>& a, const std::array<double, 3>& b) {
        std::array<double, 3> p = cieLab(a[0], a[1], a[2]), q = cieLab(b[0], b[1], b[2]);
        return std::sqrt((p[0] - q[0]) * (p[0] - q[0]) + (p[1] - q[1]) * (p[1] - q[1]) +
                         (p[2] - q[2]) * (p[2] - q[2]));
    };
    std::vector<double> errors(forms.size(), 0.0);
    cellsJudged = 0;
    for (size_t at = 0; at < cells.size(); at++) {
        const cell& k = cells[at];
        if (k.n < fewest) continue;
        cellsJudged++;
        std::array<double, 3> exact;
        for (size_t ch = 0; ch < 3; ch++) exact[ch] = std::clamp(k.exact[ch] / k.n, 0.0, 1.0);
        for (size_t f = 0; f < forms.size(); f++) {
            std::array<double, 3> tint{0, 0, 0};
            if (plotted) {
                for (size_t ch = 0; ch < 3; ch++) tint[ch] = plottedTints[at * forms.size() + f][ch] / k.n;
            } else if (forms[f].bins) {
                for (size_t j = 0; j < colourBinCount; j++)
                    for (size_t ch = 0; ch < 3; ch++) tint[ch] += k.bins[j] / k.n * (&binMean[j].x)[ch];
            } else {
                tint = twoPointTint(palette, below, k.n, k.c, {0, 1}, forms[f].blur);
            }
            errors[f] += difference(exact, tint);
        }
    }
    if (cellsJudged)
        for (double& e : errors) e /= cellsJudged;
    return errors;
}

// The palette as the tint and the plotted moments read it: its entries at (k + 1/2) / 256, linear
// between, and their sums below each of 0 to 256 (paletteSums); a node's colour, the mean over its window
// or the entry where that is less than one wide (nodeColour); and the two-point rule (twoPointTint).
static const char* const paletteLookupText =
    "uniform sampler2D palette; uniform sampler2D below; uniform float paletteBlur; vec3 paletteEntry(float "
    "c) { return texture2DLod(palette, vec2(clamp(c,0.0,1.0)*(255.0/256.0)+0.5/256.0, 0.5), 0.0).rgb; } "
    "vec3 paletteSum(float x) { return texture2DLod(below, vec2((x+0.5)/257.0, 0.5), 0.0).rgb; } vec3 "
    "paletteNode(float c, float h) { float lo=clamp(c-h,0.0,1.0)*256.0, hi=clamp(c+h,0.0,1.0)*256.0; "
    "return hi-lo<1.0?paletteEntry(c):(paletteSum(hi)-paletteSum(lo))/(hi-lo); }\n"
    "vec3 twoPointTint(vec4 t, vec2 u) { float d=max(t.r,1.0e-30), c=clamp(t.g/d,0.0,1.0), "
    "v=max(t.b/d-c*c,0.0), s=sqrt(v); float m3=t.a/d-3.0*c*t.b/d+2.0*c*c*c, "
    "g=s>1.0e-4?clamp(m3/(v*s),-20.0,20.0):0.0; float r=sqrt(g*g+4.0), x1=0.5*(g-r), x2=0.5*(g+r), "
    "p=x2/r, h=0.5*paletteBlur*s*u.y; return "
    "clamp(p*paletteNode(u.x+u.y*(c+s*x1),h)+(1.0-p)*paletteNode(u.x+u.y*(c+s*x2),h),0.0,1.0); }\n";

std::string colourMixText() {
    // The plotted moments: the density and the density times the tint of its two nodes' images.
    if (plottingMoments())
        return std::string(paletteLookupText) +
               "vec4 mixColour(vec4 m[3], vec4 s) { return s.x>0.0 ? vec4(s.x,s.x*twoPointTint(s,m[0].xy)) : "
               "vec4(0.0); } ";
    // Otherwise linear: the density's row is always (1, 0, 0, 0), the other three as dot products.
    return "vec4 mixColour(vec4 m[3], vec4 s) { return vec4(s.x,dot(m[0],s),dot(m[1],s),dot(m[2],s)); } ";
}

static void defineLookupTexture(GLuint texture, int width, const std::vector<float>& rgb) {
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB32F_ARB, width, 1, 0, GL_RGB, GL_FLOAT, rgb.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
}

// The design's palette and its sums on texture units paletteUnit and paletteUnit + 1 (uploaded when it
// changed), for the program in use; unit 0 active again after.
static void bindPalette(GLhandleARB program, int paletteUnit) {
    static GLuint paletteTexture = 0, sumsTexture = 0;
    static fieldPalette uploaded;
    if (!paletteTexture || uploaded.colours != designLook.palette.colours) {
        if (!paletteTexture) {
            glGenTextures(1, &paletteTexture);
            glGenTextures(1, &sumsTexture);
        }
        uploaded = designLook.palette;
        std::vector<float> rgb, sums;
        for (const auto& c : uploaded.colours) rgb.insert(rgb.end(), c.begin(), c.end());
        for (const auto& c : paletteSums(uploaded)) sums.insert(sums.end(), c.begin(), c.end());
        GLint bound = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        defineLookupTexture(paletteTexture, 256, rgb);
        defineLookupTexture(sumsTexture, 257, sums);
        glBindTexture(GL_TEXTURE_2D, GLuint(bound));
    }
    glActiveTextureARB(GLenum(GL_TEXTURE0_ARB + paletteUnit + 1));
    glBindTexture(GL_TEXTURE_2D, sumsTexture);
    glActiveTextureARB(GLenum(GL_TEXTURE0_ARB + paletteUnit));
    glBindTexture(GL_TEXTURE_2D, paletteTexture);
    glActiveTextureARB(GL_TEXTURE0_ARB);
    GLint at = glGetUniformLocationARB(program, "palette");
    if (at >= 0) glUniform1iARB(at, paletteUnit);
    if ((at = glGetUniformLocationARB(program, "below")) >= 0) glUniform1iARB(at, paletteUnit + 1);
    if ((at = glGetUniformLocationARB(program, "paletteBlur")) >= 0)
        glUniform1fARB(at, std::isfinite(colourBlur) ? std::clamp(colourBlur, 0.0f, 10.0f) : 0.0f);
}

// The iteration's passes read their source on units 0 and 1: the palette goes after them.
constexpr int passPaletteUnit = 5;

void uploadColourMix(GLint location, const mat4& mix) {
    if (location < 0) return;
    float rows[12];
    for (int i = 1; i < 4; i++)
        for (int j = 0; j < 4; j++) rows[4 * (i - 1) + j] = mix.m[4 * j + i];
    glUniform4fvARB(location, 3, rows);
    if (plottingMoments()) bindPalette(glGetHandleARB(GL_PROGRAM_OBJECT_ARB), passPaletteUnit);
}

int tintForm() { return shownColourPlotted ? 2 : colourBins ? 1 : 0; }

// The tint of the moments (form 0), of the bins (1) and of the plotted colours (2), from the pixel's
// four channels.
static std::string tintFunction(int form) {
    const std::string body =
        form == 2 ? "return clamp(t.gba/max(t.r,1.0e-30),0.0,1.0); }"
        : form == 1
            ? "vec4 w=max(vec4(t.r-t.g-t.b-t.a,t.g,t.b,t.a),0.0); float d=max(w.x+w.y+w.z+w.w,1.0e-30); "
              "return (w.x*bin0+w.y*bin1+w.z*bin2+w.w*bin3)/d; }"
            : "return twoPointTint(t,vec2(0.0,1.0)); }";
    return std::string("uniform vec3 bin0, bin1, bin2, bin3; ") + paletteLookupText +
           "vec3 pixelTint(vec4 t) { " + body;
}

// The field's tone of a pixel of log density x = (268/256) B ln(1 + rho) and mean colour m, in the
// field's 0..256 scale: alpha, x^g above the threshold and a linear ramp blended in below it, scales the
// colour by 256 v alpha (v the vibrancy). Where that takes a channel past 255, a highlight power p of 0
// or more holds the brightest channel there and lowers the saturation by (255 / its value)^p (hue and
// value kept, so each channel moves towards the brightest by that factor); below 0 it blends, by -p up
// to 1, the colour scaled as it is with the colour held. The rest of the vibrancy tones each channel
// alone, (x m)^g, and the background shows through 1 - alpha. toneParams holds (k, g, threshold, v),
// with x = k t for the final output's t = log2(1 + rho) / 20. The field's byte is the value's whole
// part; the framebuffer rounds, hence the half.
static const char* const fieldToneText =
    "uniform vec4 toneParams; uniform vec3 background; uniform float highlightPower; vec3 fieldToned(float "
    "t, vec3 m) { float x=toneParams.x*t, g=toneParams.y, h=toneParams.z, v=toneParams.w; float a=0.0; "
    "vec3 o=vec3(0.0); if (x>0.0) { a=(x>=h||h<=0.0)?pow(x,g):(1.0-x/h)*x*pow(h,g-1.0)+x/h*pow(x,g); "
    "float ls=v*256.0*a, mm=max(max(m.r,m.g),m.b); if (mm>0.0) { if (ls*mm>255.0 && highlightPower>=0.0) "
    "o=255.0*(1.0-pow(255.0/(ls*mm),highlightPower)*(1.0-m/mm)); else { float b=ls*mm<=255.0?1.0:"
    "min(-highlightPower,1.0); o=((1.0-b)*255.0/mm+b*ls)*m; } } o+=(1.0-v)*256.0*pow(max(x*m,0.0),vec3(g)); "
    "} "
    "o+=(1.0-clamp(a,0.0,1.0))*256.0*background; return clamp((o-0.5)/255.0,0.0,1.0); }\n";

std::string tintedOutputText(const std::string& greyText, int form) {
    // Each pixel's channels are read once, for its density and its tint; the spatial filter then sums
    // log density and log density times tint, as the field's filter does.
    const std::string read = pixelLogDensityText,
                      tail = "t=t*tune.x; t=pow(t,tune.z)*tune.x+tune.y; gl_FragColor = t*colormode + "
                             "(1.0-t)*(1.0-colormode); gl_FragColor.a=t.a; }";
    const size_t at = greyText.rfind(tail), readAt = greyText.find(read);
    if (at == std::string::npos || readAt == std::string::npos) return greyText;
    std::string text = greyText;
    text.replace(at, tail.size(),
                 "vec3 c=fieldToned(t.r,t.gba/max(t.r,1.0e-30)); "
                 "gl_FragColor=vec4(c*colormode+(1.0-c)*(1.0-colormode),1.0); }");
    text.replace(readAt, read.size(),
                 tintFunction(form) + fieldToneText +
                     "vec4 pixelLogDensity(sampler2D s, vec2 p) { vec4 pixel=footprintMean(s,TXfmPL(p)); "
                     "float t=logEncoded(pixel,p).r; return vec4(t,t*pixelTint(pixel)); } ");
    return text;
}

void bindTint(GLhandleARB program) {
    bindPalette(program, 1);
    const fieldLook& l = designLook; // within limitLook's bounds, as every reader and the panel leave it
    glUniform4fARB(glGetUniformLocationARB(program, "toneParams"),
                   float(20 * std::log(2.0) * 268.0 / 256 * l.brightness), float(1 / l.gamma),
                   float(l.gammaThreshold), float(l.vibrancy));
    glUniform3fARB(glGetUniformLocationARB(program, "background"), float(l.background[0]),
                   float(l.background[1]), float(l.background[2]));
    glUniform1fARB(glGetUniformLocationARB(program, "highlightPower"), float(l.highlightPower));
    const std::array<vec3, colourBinCount> binMeans = binColours(l.palette);
    for (int j = 0; j < colourBinCount; j++) {
        GLint at = glGetUniformLocationARB(program, ("bin" + std::to_string(j)).c_str());
        if (at >= 0) glUniform3fvARB(at, 1, &binMeans[size_t(j)].x);
    }
}
