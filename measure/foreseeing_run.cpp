/*
 * Deals rounds of runChaosGame alternately to two halves, compares the halves at up to two points
 * of the run, and hands both measurements to foreseenEstimator. The halves are then summed into
 * result. A stop by goOn leaves result and estimator untouched.
 */
#include "measure/foreseeing_run.h"
#include <algorithm>

bool foreseeingChaosGame(const std::vector<xForm>& maps, chaosOptions options, int n, bool negative,
                         double roundSamplesPerPixel, const std::function<bool(double)>& goOn,
                         chaosResult& result, densityEstimator& estimator) {
    const int width = options.width / n, height = options.height / n;
    // options.width and options.height must be multiples of n, or x / n reaches width and the hit
    // lands in the next row.
    auto output = [&](const std::vector<uint64_t>& fine) { // N x N buckets summed
        std::vector<uint64_t> counts(size_t(width) * height, 0);
        for (int y = 0; y < options.height; y++)
            for (int x = 0; x < options.width; x++)
                counts[size_t(y / n) * width + size_t(x / n)] += fine[size_t(y) * options.width + size_t(x)];
        return counts;
    };
    const double total = options.samplesPerPixel, pixels = double(options.width) * options.height;
    const uint64_t seed = options.seed;
    chaosResult halves[2];
    halvesCeilings earlier, latest;
    double done = 0;
    // A total of 100 at 30 a round is drawn as 30, 30, 20, 20.
    for (uint64_t round = 0; done < total; round++) {
        if (!goOn(done / total)) return false;
        // Both rounds of a pair draw the same, and the last pair what is left.
        const double chunk = std::min(roundSamplesPerPixel, (total - done) / (round % 2 ? 1 : 2));
        options.seed = seed + round * 0x9e3779b97f4a7c15ull;
        options.samplesPerPixel = chunk;
        options.progressBefore = uint64_t(done * pixels);
        // Rounding can leave the remainder just below 0, which must not be cast to unsigned.
        options.progressAfter = uint64_t(std::max(0.0, total - done - chunk) * pixels);
        chaosResult r = runChaosGame(maps, options);
        chaosResult& h = halves[round % 2];
        if (h.counts.empty()) {
            h = std::move(r);
        } else {
            for (size_t i = 0; i < h.counts.size(); i++) h.counts[i] += r.counts[i];
            h.samples += r.samples;
            h.seconds += r.seconds;
        }
        done += chunk;
        // Only after an odd round do the halves hold equal samples. If the first pair already
        // draws everything, there is one measurement and earlier stays empty.
        if (round % 2 == 1 && ((latest.db.empty() && done >= total / 2) || done >= total)) {
            earlier = latest;
            // Each half has half the samples, and an output pixel gathers n x n buckets: done = 40
            // and n = 2 give 80.
            const double each = done / 2 * n * n;
            latest = n == 1
                         ? measureHalves(halves[0].counts, halves[1].counts, width, height, each, 4, negative)
                         : measureHalves(output(halves[0].counts), output(halves[1].counts), width, height,
                                         each, 4, negative);
        }
    }
    estimator = foreseenEstimator(latest, earlier);
    result = std::move(halves[0]);
    for (size_t i = 0; i < result.counts.size() && i < halves[1].counts.size(); i++)
        result.counts[i] += halves[1].counts[i];
    result.samples += halves[1].samples;
    result.seconds += halves[1].seconds;
    return true;
}
