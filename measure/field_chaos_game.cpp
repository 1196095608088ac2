/*
 * Plays a flame's chaos game on several threads and returns hit counts and colour sums. Choice
 * tables, visibilities, projection and palette are worked out first and only read afterwards. Each
 * chain then walks its own orbits and bins the plotted points into private 32-bit sums. These
 * reach the shared totals only under the merge lock: one pixel when it is nearly full, every pixel
 * when the chain ends.
 */
#include "measure/field_chaos_game.h"
#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <mutex>

namespace {

constexpr uint64_t orbitLength = 10000;
constexpr int skippedPoints = 15, badTries = 5;
constexpr double farAway = 1e10;

// Asked as "not within" so that a NaN, which fails both comparisons, counts as bad too.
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

// The first share above u wins, so a map of weight 0, whose share equals the one before, is never
// drawn: weights 1, 0, 3 give 0.25, 0.25, 1, and u = 0.25 picks map 2. It needs a non-empty c
// ending in 1 and u below 1, or the index runs past the maps.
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

// The range is tested on floored doubles before the casts: -0.3 floors to -1 and is rejected,
// where a cast would give column 0, and a NaN or huge value never reaches int. column and row are
// set only on true.
bool fieldViewPixel(const fieldProjection& v, point2 p, int& column, int& row) {
    double dx = p.x - v.centreX, dy = p.y - v.centreY;
    double x = std::floor((v.cosine * dx - v.sine * dy) * v.scale + v.width * 0.5);
    double y = std::floor((v.sine * dx + v.cosine * dy) * v.scale + v.height * 0.5);
    if (!(x >= 0 && x < v.width && y >= 0 && y < v.height)) return false;
    column = int(x);
    row = int(y);
    return true;
}

// The colour sums take 24 shared bytes a pixel and 12 for each thread: 1000 x 1000 pixels on 4
// threads add 72 MB.
double fieldChaosMemoryBytes(const chaosOptions& o) {
    return chaosMemoryBytes(o) + (3 * sizeof(uint64_t) + 3 * sizeof(uint32_t) * std::max(1, o.threads)) *
                                     double(o.width) * o.height;
}

chaosResult runFieldChaosGame(const fieldFlame& f, const chaosOptions& options) {
    const int width = options.width, height = options.height, threads = std::max(1, options.threads);
    chaosResult result;
    result.counts.assign(size_t(width) * height, 0);
    result.samples = uint64_t(options.samplesPerPixel * width * height);
    // Entry m + 1 holds the choices after map m, entry 0 those by weight alone. If entry 0 is
    // empty no map can be drawn, and the run returns zero counts and no colour.
    std::vector<std::vector<double>> after(f.maps.size() + 1);
    after[0] = choices(f, -1); // after a restart
    for (size_t m = 0; m < f.maps.size(); m++) after[m + 1] = choices(f, int(m));
    if (after[0].empty()) return result;
    std::vector<double> visibility;
    for (const fieldMap& m : f.maps)
        visibility.push_back(std::pow(std::clamp(m.opacity, 0.0, 1.0), std::log2(10.0)));

    const fieldProjection projection = projectionOf(f.view, width, height);
    // The palette in whole units, so that every sum is exact.
    std::vector<std::array<uint32_t, 3>> palette(256);
    for (size_t i = 0; i < 256; i++)
        for (size_t k = 0; k < 3; k++)
            palette[i][k] = uint32_t(std::lround(std::clamp(f.palette.colours[i][k], 0.0, 1.0) * colourUnit));
    // Colour 0.501 falls at 128.256: entry 128, or in a linear palette about a quarter of the way
    // on to 129. Entry 255 has no next one and is held.
    auto lookUp = [&](double c, uint32_t out[3]) {
        double x = std::clamp(c, 0.0, 1.0) * 256;
        size_t i = std::min(size_t(x), size_t(255));
        if (!f.palette.linear || i == 255) {
            for (size_t k = 0; k < 3; k++) out[k] = palette[i][k];
            return;
        }
        double t = x - double(i);
        for (size_t k = 0; k < 3; k++)
            out[k] = uint32_t(std::lround((1 - t) * palette[i][k] + t * palette[i + 1][k]));
    };
    result.colour.assign(size_t(width) * height * 3, 0);
    std::mutex merge;
    std::atomic<uint64_t> done{0};
    auto chain = [&](int index, uint64_t samples) {
        // Each thread's stream starts at a hashed state: splitmix64 steps its state by a constant, so
        // states a multiple of that constant apart would give every thread the same numbers, shifted.
        fieldRandom random(fieldRandom(options.seed ^ (uint64_t(index) * 0xd1342543de82ef95ull)).next());
        // This thread's sums, handed to the shared ones a pixel at a time before they could overflow.
        std::vector<uint32_t> counts(size_t(width) * height, 0), colour(size_t(width) * height * 3, 0);
        // A hit adds at most colourUnit to a channel, so a sum still below this limit cannot wrap
        // on the next hit.
        const uint32_t full = 0xFFFFFFFFu - 2 * uint32_t(colourUnit);
        // The caller must hold merge. Zeroing the private sums keeps a later flush from adding the
        // same hits twice.
        auto flush = [&](size_t i) {
            result.counts[i] += counts[i];
            counts[i] = 0;
            for (size_t k = 0; k < 3; k++) {
                result.colour[3 * i + k] += colour[3 * i + k];
                colour[3 * i + k] = 0;
            }
        };
        point2 p;
        double c = 0;
        size_t last = 0; // the table of the map before: 0 after a restart
        for (uint64_t k = 0; k < samples;) {
            if (k % orbitLength == 0 || after[last].empty()) {
                p = {2 * random.uniform() - 1, 2 * random.uniform() - 1};
                c = random.uniform();
                last = 0;
                // These points let the orbit settle from its random start and do not count as
                // samples. A bad one is simply replaced, without trying the map again.
                for (int s = 0; s < skippedPoints; s++) {
                    size_t m = pick(after[last], random.uniform());
                    p = applyFieldMap(f.maps[m], p, random);
                    c = f.maps[m].colorSpeed * f.maps[m].color + (1 - f.maps[m].colorSpeed) * c;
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
            c = f.maps[m].colorSpeed * f.maps[m].color + (1 - f.maps[m].colorSpeed) * c;
            // After a map whose xaos row allows no successor, the next choice is by weight alone;
            // the point and its colour carry on.
            last = after[m + 1].empty() ? 0 : m + 1;
            // Counted before the tests below, so bad and hidden points are samples too. Whole
            // blocks keep the threads off the shared atomic; the remainder is added after the
            // loop.
            if (++k % 65536 == 0) done += 65536;
            if (bad(p)) continue; // five bad points in a row: this one is not plotted
            if (visibility[m] < 1 && !(random.uniform() < visibility[m])) continue;
            point2 plotted = p;
            double plottedColour = c;
            // The final's point needs no test by bad: fieldViewPixel turns away NaN and anything
            // off the picture.
            if (f.hasFinal) {
                plotted = applyFieldMap(f.final, p, random);
                plottedColour = f.final.colorSpeed * f.final.color + (1 - f.final.colorSpeed) * c;
            }
            int column, row;
            if (fieldViewPixel(projection, plotted, column, row)) {
                size_t i = size_t(row) * width + size_t(column);
                uint32_t rgb[3];
                lookUp(plottedColour, rgb);
                counts[i]++;
                for (size_t ch = 0; ch < 3; ch++) colour[3 * i + ch] += rgb[ch];
                if (counts[i] >= full || colour[3 * i] >= full || colour[3 * i + 1] >= full ||
                    colour[3 * i + 2] >= full) {
                    std::lock_guard<std::mutex> lock(merge);
                    flush(i);
                }
            }
        }
        done += samples % 65536;
        std::lock_guard<std::mutex> lock(merge);
        for (size_t i = 0; i < counts.size(); i++) flush(i);
    };
    result.seconds = runChains(threads, result.samples, options, done, chain);
    return result;
}

// Scale 100 at zoom 1 in a file 500 high gives 400 pixels a unit at 1000 rows. The width plays no
// part, so a wider picture shows more of the plane.
double fieldPixelsPerUnit(const fieldView& view, int height) {
    return view.scale * std::exp2(view.zoom) * height / view.height;
}
