#include "measure/field_tone.h"
#include "measure/chaos_game.h"
#include "measure/field_chaos_game.h"
#include <algorithm>
#include <array>
#include <cmath>
#include <map>

namespace {

// The four channels of a pixel before the tone curve: the scaled log density (A / 255) and the same
// times the mean colour.
struct logPixel {
    double a = 0, r = 0, g = 0, b = 0;
};

void add(logPixel& to, const logPixel& p, double w) {
    to.a += w * p.a;
    to.r += w * p.r;
    to.g += w * p.g;
    to.b += w * p.b;
}

struct kernel {
    int reach = 0;
    std::vector<double> weights; // (2 reach + 1)^2, normalised
};

// The field's density kernel of half width h: exp(-4.5 (r / h)^2) out to r = h, normalised over the
// offsets within `normReach` of the centre, but spread only over those within ceil(h) - 1 (as the
// field's renderer does: at a whole h the outermost ring counts in the norm and is not drawn).
kernel densityKernel(double h, int normReach) {
    kernel k;
    k.reach = std::max(int(std::ceil(h)) - 1, 0);
    int side = 2 * k.reach + 1;
    k.weights.assign(size_t(side) * side, 0);
    auto weight = [&](int dx, int dy) {
        double d2 = double(dx * dx + dy * dy) / (h * h);
        return d2 <= 1 ? std::exp(-4.5 * d2) : 0.0;
    };
    double sum = 0;
    for (int dy = -normReach; dy <= normReach; dy++)
        for (int dx = -normReach; dx <= normReach; dx++) sum += weight(dx, dy);
    for (int dy = -k.reach; dy <= k.reach; dy++)
        for (int dx = -k.reach; dx <= k.reach; dx++)
            k.weights[size_t(dy + k.reach) * side + size_t(dx + k.reach)] = weight(dx, dy) / sum;
    return k;
}

// The half width for a bucket of n hits: (radius + 1) / n^curve down to minimum + 1, with the field's
// coarser steps above 100 hits.
double densityWidth(uint64_t n, const fieldFlame& f) {
    double widest = f.estimatorRadius + 1, narrowest = f.estimatorMinimum + 1, curve = f.estimatorCurve;
    double h;
    if (n <= 100) {
        h = widest / std::pow(double(n), curve);
    } else {
        double step = 100 + std::floor(std::pow(double(n - 100), curve));
        h = widest / std::pow(std::pow(step - 100, 1 / curve) + 101, curve);
    }
    return std::max(h, narrowest);
}

// The Gaussian of sigma filter / 2, separable: rows, then columns.
void spatialFilter(std::vector<logPixel>& p, int width, int height, double filter) {
    const double sigma = filter / 2;
    if (!(sigma > 0)) return;
    const int reach = int(std::ceil(3 * sigma));
    std::vector<double> w(size_t(2 * reach + 1));
    double sum = 0;
    for (int d = -reach; d <= reach; d++)
        sum += w[size_t(d + reach)] = std::exp(-0.5 * d * d / (sigma * sigma));
    for (double& v : w) v /= sum;
    std::vector<logPixel> rows(p.size());
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++)
            for (int d = -reach; d <= reach; d++)
                if (x + d >= 0 && x + d < width)
                    add(rows[size_t(y) * width + size_t(x)], p[size_t(y) * width + size_t(x + d)],
                        w[size_t(d + reach)]);
    std::fill(p.begin(), p.end(), logPixel());
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++)
            for (int d = -reach; d <= reach; d++)
                if (y + d >= 0 && y + d < height)
                    add(p[size_t(y) * width + size_t(x)], rows[size_t(y + d) * width + size_t(x)],
                        w[size_t(d + reach)]);
}

// The colour the tone gives a pixel of channels c (0..255 scale) at colour scale ls: plain scaling, or,
// with a highlight power of 0 or more, a channel that would pass 255 held there and the saturation
// lowered instead, so that bright highlights keep their hue.
void highlighted(const double c[3], double ls, double power, double out[3]) {
    if (ls == 0 || (c[0] == 0 && c[1] == 0 && c[2] == 0)) {
        out[0] = out[1] = out[2] = 0;
        return;
    }
    double brightest = -1, channel = 0;
    for (int k = 0; k < 3; k++)
        if (ls * c[k] / 255 > brightest) {
            brightest = ls * c[k] / 255;
            channel = c[k] / 255;
        }
    double held = 255 / channel;
    if (brightest > 255 && power >= 0) {
        std::array<double, 3> unit;
        for (size_t k = 0; k < 3; k++) unit[k] = held * c[k] / 255 / 255;
        std::array<double, 3> hsv = rgbToHsv(unit);
        hsv[1] *= std::pow(held / ls, power);
        std::array<double, 3> rgb = hsvToRgb(hsv);
        for (size_t k = 0; k < 3; k++) out[k] = 255 * rgb[k];
        return;
    }
    double blend = brightest <= 255 ? 1 : std::min(-power, 1.0);
    for (int k = 0; k < 3; k++) out[k] = ((1 - blend) * held + blend * ls) * c[k] / 255;
}

} // namespace

double fieldAlpha(double x, double g, double t) {
    if (!(x > 0)) return 0;
    if (x >= t || t <= 0) return std::pow(x, g);
    double f = x / t;
    return (1 - f) * x * std::pow(t, g - 1) + f * std::pow(x, g);
}

std::vector<uint8_t> toneFieldBuckets(const std::vector<uint64_t>& counts,
                                      const std::vector<uint64_t>& colour, int width, int height,
                                      double samplesPerPixel, const fieldFlame& flame) {
    std::vector<double> values = toneFieldValues(counts, colour, width, height, samplesPerPixel, flame);
    std::vector<uint8_t> rgb(values.size());
    for (size_t i = 0; i < values.size(); i++) rgb[i] = uint8_t(values[i]);
    return rgb;
}

std::vector<double> toneFieldValues(const std::vector<uint64_t>& counts, const std::vector<uint64_t>& colour,
                                    int width, int height, double samplesPerPixel, const fieldFlame& flame) {
    // rho: the hits over the samples per pixel and the picture's area in world units; A / 255 is
    // 268/256 B ln(1 + rho).
    const double s = fieldPixelsPerUnit(flame.view, height), k = s * s / (samplesPerPixel * width * height);
    const double brightness = 268.0 / 256 * flame.brightness;
    const bool coloured = colour.size() == counts.size() * 3;
    std::vector<logPixel> p(counts.size());
    for (size_t i = 0; i < counts.size(); i++) {
        if (!counts[i]) continue;
        double a = brightness * std::log1p(k * double(counts[i]));
        double mean = coloured ? a / (colourUnit * double(counts[i])) : 0;
        p[i] = {a, coloured ? mean * double(colour[3 * i]) : a,
                coloured ? mean * double(colour[3 * i + 1]) : a,
                coloured ? mean * double(colour[3 * i + 2]) : a};
    }

    // The density estimate: thin buckets spread over a kernel that narrows as their hits grow.
    if (flame.estimatorRadius > 0) {
        std::vector<logPixel> spread(p.size());
        std::map<double, kernel> kernels; // by half width
        const int normReach = int(std::ceil(flame.estimatorRadius + 1)) - 1;
        for (int y = 0; y < height; y++)
            for (int x = 0; x < width; x++) {
                size_t i = size_t(y) * width + size_t(x);
                if (!counts[i]) continue;
                double h = densityWidth(counts[i], flame);
                auto found = kernels.find(h);
                if (found == kernels.end()) found = kernels.emplace(h, densityKernel(h, normReach)).first;
                const kernel& kn = found->second;
                int side = 2 * kn.reach + 1;
                for (int dy = -kn.reach; dy <= kn.reach; dy++)
                    for (int dx = -kn.reach; dx <= kn.reach; dx++) {
                        int xx = x + dx, yy = y + dy;
                        double w = kn.weights[size_t(dy + kn.reach) * side + size_t(dx + kn.reach)];
                        if (w > 0 && xx >= 0 && xx < width && yy >= 0 && yy < height)
                            add(spread[size_t(yy) * width + size_t(xx)], p[i], w);
                    }
            }
        p = std::move(spread);
    }
    spatialFilter(p, width, height, flame.filter);

    // Per pixel: gamma, vibrancy, highlight power, background.
    const double g = 1 / flame.gamma, vibrancy = flame.vibrancy;
    std::vector<double> rgb(counts.size() * 3);
    for (size_t i = 0; i < p.size(); i++) {
        double x = p[i].a, alpha = 0, ls = 0;
        if (x > 0) {
            alpha = fieldAlpha(x, g, flame.gammaThreshold);
            ls = vibrancy * 256 * alpha / x;
            alpha = std::clamp(alpha, 0.0, 1.0);
        }
        double c[3] = {255 * p[i].r, 255 * p[i].g, 255 * p[i].b}, out[3];
        highlighted(c, ls, flame.highlightPower, out);
        for (int ch = 0; ch < 3; ch++) {
            double v = out[ch] + (1 - vibrancy) * 256 * std::pow(std::max(c[ch], 0.0) / 255, g) +
                       (1 - alpha) * 256 * flame.background[ch];
            rgb[3 * i + size_t(ch)] = std::clamp(v, 0.0, 255.0);
        }
    }
    return rgb;
}
