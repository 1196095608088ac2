#include "measure/density_estimate.h"
#include "measure/chaos_game.h"
#include "measure/reference.h"
#include <algorithm>
#include <atomic>
#include <cmath>
#include <iterator>
#include <map>
#include <thread>

namespace {

// Radii are taken in steps of a sixteenth of a pixel: a coarser step is a jump in how much of its
// count a pixel keeps (a quarter step near one pixel keeps all or 41 %), and two runs then differ
// wherever counts straddle a step.
constexpr int steps = 16;
// The widest disc: 40 pixels (a run of few samples spreads its single hits no wider).
constexpr double maxRadius = 40;

// Weights of a disc of the given radius, (2 reach + 1)^2 of them summing to 1.
struct kernel {
    int reach = 0;
    std::vector<double> weights;
};

kernel makeKernel(double radius) {
    kernel k;
    k.reach = int(std::ceil(radius)) - 1; // the pixels nearer than the radius
    int side = 2 * k.reach + 1;
    k.weights.assign(size_t(side) * side, 0);
    double total = 0;
    for (int y = -k.reach; y <= k.reach; y++)
        for (int x = -k.reach; x <= k.reach; x++) {
            // Epanechnikov's kernel: a neighbour's weight grows from zero as the radius passes it, so a
            // count near a step of the radius spreads nearly as its neighbours' do.
            double d2 = (x * x + y * y) / (radius * radius);
            double w = d2 < 1 ? 1 - d2 : 0;
            k.weights[size_t(y + k.reach) * side + x + k.reach] = w;
            total += w;
        }
    for (double& w : k.weights) w /= total;
    return k;
}

// Measured over the seven presets at 2000 samples per pixel: crisp fractals (preset 3) lose more to any
// spreading than they gain, hazy ones (2, 4, 6) need the widest.
const densityEstimator candidates[] = {{0, 0.6}, {3, 0.6}, {6, 0.6}, {9, 0.6}};

double halvesCeiling(const densityEstimator& e, const std::vector<uint64_t>& a,
                     const std::vector<uint64_t>& b, int width, int height, double samplesEach, double gamma,
                     bool invert) {
    std::vector<uint8_t> pa =
        toneDensity(estimateDensity(a, width, height, samplesEach, e), gamma, invert, 200 / samplesEach);
    std::vector<uint8_t> pb =
        toneDensity(estimateDensity(b, width, height, samplesEach, e), gamma, invert, 200 / samplesEach);
    // One byte of three: the pictures are grey.
    std::vector<uint8_t> ga(pa.size() / 3), gb(pb.size() / 3);
    for (size_t i = 0; i < ga.size(); i++) {
        ga[i] = pa[3 * i];
        gb[i] = pb[3 * i];
    }
    return snrDb(ga.data(), gb.data(), ga.size()) + 6;
}

} // namespace

std::vector<double> estimateDensity(const std::vector<uint64_t>& counts, int width, int height,
                                    double samplesPerPixel, const densityEstimator& estimator) {
    const double scale = 200 / samplesPerPixel;
    std::vector<double> density(counts.begin(), counts.end());
    if (!(estimator.radius > 0)) return density;
    // Bands of source rows spread on all cores, straight into the result: each band at least twice the
    // widest disc's reach (a single hit's), so that bands of the same parity never write the same row
    // and run together, the even ones first. The sums come in the same order on every machine. A thin
    // haze at a few hundred samples a pixel spreads most pixels over hundreds of neighbours, and the
    // window's refinement waits for this before it shows a picture.
    const double widest = estimator.curve > 0
                              ? std::min(maxRadius, estimator.radius / std::pow(scale, estimator.curve))
                              : maxRadius;
    const int reach = int(std::ceil(widest + 1.0 / steps)); // past any kernel's, its radius rounded to steps
    const int bandRows = std::max({16, 2 * reach, (height + 63) / 64});
    const int bandCount = (height + bandRows - 1) / bandRows;
    std::fill(density.begin(), density.end(), 0.0);
    auto spreadBand = [&](int band, std::map<int, kernel>& kernels) {
        for (int y = band * bandRows; y < std::min(height, (band + 1) * bandRows); y++)
            for (int x = 0; x < width; x++) {
                uint64_t c = counts[size_t(y) * width + x];
                if (!c) continue;
                double radius =
                    std::min(maxRadius, estimator.radius / std::pow(scale * double(c), estimator.curve));
                int step = int(std::lround(radius * steps));
                if (step <= steps) { // up to a pixel: the hits stay where they are
                    density[size_t(y) * width + x] += double(c);
                    continue;
                }
                auto found = kernels.find(step);
                if (found == kernels.end())
                    found = kernels.emplace(step, makeKernel(double(step) / steps)).first;
                const kernel& k = found->second;
                const int side = 2 * k.reach + 1;
                // Weight that falls outside the picture is lost, as the hits beyond its edge are.
                for (int j = -k.reach; j <= k.reach; j++) {
                    int yy = y + j;
                    if (yy < 0 || yy >= height) continue;
                    double* row = &density[size_t(yy) * width];
                    const double* w = &k.weights[size_t(j + k.reach) * side + k.reach];
                    for (int i = std::max(-k.reach, -x); i <= std::min(k.reach, width - 1 - x); i++)
                        row[x + i] += double(c) * w[i];
                }
            }
    };
    for (int parity = 0; parity < 2; parity++) {
        const int bands = (bandCount - parity + 1) / 2; // bands parity, parity + 2, ...
        std::atomic<int> next{0};
        std::vector<std::thread> workers;
        for (int t = 0; t < std::min(bands, allowedCores()); t++)
            workers.emplace_back([&] {
                std::map<int, kernel> kernels; // by radius in steps
                for (int b; (b = next++) < bands;) spreadBand(parity + 2 * b, kernels);
            });
        for (std::thread& w : workers) w.join();
    }
    return density;
}

estimatorChoice chooseEstimator(const std::vector<uint64_t>& a, const std::vector<uint64_t>& b, int width,
                                int height, double samplesEach, double gamma, bool invert) {
    estimatorChoice choice;
    for (const densityEstimator& e : candidates) {
        choice = {e, halvesCeiling(e, a, b, width, height, samplesEach, gamma, invert)};
        if (choice.ceilingDb >= wantedNoiseCeilingDb) break;
    }
    return choice;
}

halvesCeilings measureHalves(const std::vector<uint64_t>& a, const std::vector<uint64_t>& b, int width,
                             int height, double samplesEach, double gamma, bool invert) {
    halvesCeilings c;
    c.samplesEach = samplesEach;
    c.db.resize(std::size(candidates));
    // One thread a candidate: each reads the halves and writes its own entry.
    std::vector<std::thread> threads;
    for (size_t i = 0; i < c.db.size(); i++)
        threads.emplace_back([&, i] {
            c.db[i] = halvesCeiling(candidates[i], a, b, width, height, samplesEach, gamma, invert);
        });
    for (std::thread& t : threads) t.join();
    return c;
}

densityEstimator foreseenEstimator(const halvesCeilings& now, const halvesCeilings& before) {
    const double doublings = std::log2(groundTruthSamplesPerPixel / 2 / now.samplesEach);
    const bool grown = before.db.size() == now.db.size() && before.samplesEach < now.samplesEach;
    for (size_t i = 0; i < now.db.size(); i++) {
        double rate =
            grown ? (now.db[i] - before.db[i]) / std::log2(now.samplesEach / before.samplesEach) : 3;
        // Halves that differ mostly by noise grow towards its 3 dB a doubling as their counts grow
        // (preset 0's radius 3: 2.3, 2.6, then 3.4 dB), so a rate of 2 or more is taken as that.
        if (rate >= 2) rate = 3;
        if (now.db[i] + std::clamp(rate, 0.0, 3.0) * std::max(doublings, 0.0) >= wantedNoiseCeilingDb)
            return candidates[i];
    }
    return candidates[std::size(candidates) - 1];
}
