#include "measure/field_chaos_game.h"
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <mutex>
#include <thread>

namespace {

constexpr uint64_t orbitLength = 10000;
constexpr int skippedPoints = 15, badTries = 5;
constexpr double farAway = 1e10;

bool bad(point2 p) { return !(std::fabs(p.x) <= farAway && std::fabs(p.y) <= farAway); }

// Cumulative shares of the maps' weights, after map `after` (or none: -1) with its xaos row.
std::vector<double> choices(const fieldFlame& f, int after) {
    std::vector<double> c;
    double total = 0;
    for (size_t j = 0; j < f.maps.size(); j++) {
        double w = f.maps[j].weight;
        if (after >= 0 && j < f.maps[size_t(after)].xaos.size()) w *= f.maps[size_t(after)].xaos[j];
        c.push_back(total += w);
    }
    if (!(total > 0)) return {}; // a row of zeros: the orbit restarts
    for (double& v : c) v /= total;
    c.back() = 1;
    return c;
}

size_t pick(const std::vector<double>& c, double u) {
    return size_t(std::upper_bound(c.begin(), c.end(), u) - c.begin());
}

} // namespace

fieldProjection projectionOf(const fieldView& view, int width, int height) {
    double a = view.rotate * M_PI / 180;
    return {fieldPixelsPerUnit(view, height),
            std::cos(a),
            std::sin(a),
            view.centreX,
            view.centreY,
            width,
            height};
}

bool fieldViewPixel(const fieldProjection& v, point2 p, int& column, int& row) {
    double dx = p.x - v.centreX, dy = p.y - v.centreY;
    double x = std::floor((v.cosine * dx - v.sine * dy) * v.scale + v.width * 0.5);
    double y = std::floor((v.sine * dx + v.cosine * dy) * v.scale + v.height * 0.5);
    if (!(x >= 0 && x < v.width && y >= 0 && y < v.height)) return false;
    column = int(x);
    row = int(y);
    return true;
}

chaosResult runFieldChaosGame(const fieldFlame& f, const chaosOptions& options) {
    const int width = options.width, height = options.height, threads = std::max(1, options.threads);
    chaosResult result;
    result.counts.assign(size_t(width) * height, 0);
    result.samples = uint64_t(options.samplesPerPixel * width * height);
    std::vector<std::vector<double>> after(f.maps.size() + 1);
    after[0] = choices(f, -1); // after a restart
    for (size_t m = 0; m < f.maps.size(); m++) after[m + 1] = choices(f, int(m));
    if (after[0].empty()) return result;
    std::vector<double> visibility;
    for (const fieldMap& m : f.maps)
        visibility.push_back(std::pow(std::clamp(m.opacity, 0.0, 1.0), std::log2(10.0)));

    const fieldProjection projection = projectionOf(f.view, width, height);
    std::mutex merge;
    auto chain = [&](int index, uint64_t samples) {
        fieldRandom random(options.seed * 0x100000001b3ull + uint64_t(index) * 0x9e3779b97f4a7c15ull);
        std::vector<uint32_t> counts(size_t(width) * height, 0);
        point2 p;
        size_t last = 0; // the table of the map before: 0 after a restart
        uint64_t sinceFlush = 0;
        for (uint64_t k = 0; k < samples;) {
            if (k % orbitLength == 0 || after[last].empty()) {
                p = {2 * random.uniform() - 1, 2 * random.uniform() - 1};
                last = 0;
                for (int s = 0; s < skippedPoints; s++) {
                    size_t m = pick(after[last], random.uniform());
                    p = applyFieldMap(f.maps[m], p, random);
                    if (bad(p)) p = {2 * random.uniform() - 1, 2 * random.uniform() - 1};
                    last = after[m + 1].empty() ? 0 : m + 1;
                }
            }
            size_t m = pick(after[last], random.uniform());
            point2 q = applyFieldMap(f.maps[m], p, random);
            for (int t = 1; bad(q) && t < badTries; t++) {
                p = {2 * random.uniform() - 1, 2 * random.uniform() - 1};
                q = applyFieldMap(f.maps[m], p, random);
            }
            p = q;
            last = after[m + 1].empty() ? 0 : m + 1;
            k++;
            if (bad(p)) continue; // five bad points in a row: this one is not plotted
            if (visibility[m] < 1 && !(random.uniform() < visibility[m])) continue;
            point2 plotted = f.hasFinal ? applyFieldMap(f.final, p, random) : p;
            int column, row;
            if (fieldViewPixel(projection, plotted, column, row)) {
                counts[size_t(row) * width + size_t(column)]++;
                if (++sinceFlush == 0xF0000000ull) {
                    std::lock_guard<std::mutex> lock(merge);
                    for (size_t i = 0; i < counts.size(); i++) result.counts[i] += counts[i];
                    std::fill(counts.begin(), counts.end(), 0);
                    sinceFlush = 0;
                }
            }
        }
        std::lock_guard<std::mutex> lock(merge);
        for (size_t i = 0; i < counts.size(); i++) result.counts[i] += counts[i];
    };
    auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; t++)
        workers.emplace_back(chain, t, result.samples / threads + (uint64_t(t) < result.samples % threads));
    for (std::thread& w : workers) w.join();
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return result;
}

double fieldPixelsPerUnit(const fieldView& view, int height) {
    return view.scale * std::exp2(view.zoom) * height / view.height;
}

std::vector<uint8_t> toneFieldCounts(const std::vector<uint64_t>& counts, int width, int height,
                                     double samplesPerPixel, const fieldFlame& flame) {
    // rho: the hits over the samples per pixel and the picture's area in world units
    const double s = fieldPixelsPerUnit(flame.view, height), k = s * s / (samplesPerPixel * width * height);
    const double brightness = 268.0 / 256 * flame.brightness;
    std::vector<double> value(counts.size()), blurred(counts.size());
    for (size_t i = 0; i < counts.size(); i++) value[i] = brightness * std::log1p(k * double(counts[i]));
    // The spatial filter, separable: rows, then columns.
    const double sigma = flame.filter / 2;
    const int reach = sigma > 0 ? int(std::ceil(3 * sigma)) : 0;
    std::vector<double> kernel(size_t(2 * reach + 1), 1.0);
    double sum = 0;
    for (int d = -reach; d <= reach; d++) {
        if (sigma > 0) kernel[size_t(d + reach)] = std::exp(-0.5 * d * d / (sigma * sigma));
        sum += kernel[size_t(d + reach)];
    }
    for (double& w : kernel) w /= sum;
    auto pass = [&](const std::vector<double>& from, std::vector<double>& to, bool rows) {
        for (int y = 0; y < height; y++)
            for (int x = 0; x < width; x++) {
                double v = 0;
                for (int d = -reach; d <= reach; d++) {
                    int xx = rows ? x + d : x, yy = rows ? y : y + d;
                    if (xx >= 0 && xx < width && yy >= 0 && yy < height)
                        v += kernel[size_t(d + reach)] * from[size_t(yy) * width + size_t(xx)];
                }
                to[size_t(y) * width + size_t(x)] = v;
            }
    };
    pass(value, blurred, true);
    pass(blurred, value, false);
    // Gamma, with its linear ramp under the threshold; a white palette on black, so the byte is 256 alpha.
    const double g = 1 / flame.gamma, t = flame.gammaThreshold;
    std::vector<uint8_t> rgb(counts.size() * 3);
    for (size_t i = 0; i < value.size(); i++) {
        double x = value[i];
        double alpha =
            x >= t || t <= 0 ? std::pow(x, g) : (1 - x / t) * x * std::pow(t, g - 1) + x / t * std::pow(x, g);
        std::fill_n(&rgb[3 * i], 3, uint8_t(std::clamp(256 * alpha, 0.0, 255.0)));
    }
    return rgb;
}
