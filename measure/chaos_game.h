// The classic way to draw an IFS attractor: follow random orbits of the maps and count the hits per
// pixel. It makes the reference pictures the GPU iteration is measured against.
#pragma once
#include "ifs/orientation.h"
#include "ifs/vectors.h"
#include "ifs/xform.h"
#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

struct chaosOptions {
    int width = 1000, height = 800;
    double samplesPerPixel = 200;
    int threads = 1;
    uint64_t seed = 1;
    bool progress = false; // a live line on standard error
    // The sampling threads at a lowered priority (nice 10), for work beside a window whose own threads
    // must get a core the moment they need one.
    bool lowPriority = false;
    // One job drawn as several runs shows one line: the samples its runs drew before this one and will
    // draw after it count in the percentage and the time left.
    uint64_t progressBefore = 0, progressAfter = 0;
    // Counts per texel of a width x width level texture instead of per pixel of the view: the texture
    // holds the plane as the shaders squeeze it (the texparams setting), and row 0 is the one at
    // texture coordinate t = 0, the first row GL uploads.
    bool inTexture = false;
    // Bins through this camera (the window's perspective view of the plane) instead of the start-up
    // view.
    bool throughCamera = false;
    vec3 cameraPosition;
    orientation cameraView;
};

constexpr double colourUnit = 65536;

struct chaosResult {
    std::vector<uint64_t> counts; // hits per pixel, top row first (or per texel, inTexture)
    // A flame from the field: the palette colours of the hits, red, green and blue a pixel, summed in
    // units of 1/colourUnit. Whole numbers, so that sums of threads and runs are exact in any order.
    std::vector<uint64_t> colour;
    uint64_t samples = 0;
    double seconds = 0;
};

// The pixel (column, row from the top) that shows plane point p in the program's start-up view: the eye
// at (0, 0, 2.5) looking down -z with a 90 degree vertical field of view onto the plane z = 0.5, where
// world (x, y) shows the plane point (x, -y). False outside the picture.
bool viewPixel(vec2 p, int width, int height, int& column, int& row);

// The pixel that shows plane point p through a camera at `position` looking along -view.Z with view.Y
// up and a 90 degree vertical field of view, as the window draws the plane z = 0.5 (world (x, y) shows
// the plane point (x, -y)); false outside the picture, behind the camera or beyond the plane's quad.
bool cameraPixel(vec2 p, const vec3& position, const orientation& view, int width, int height, int& column,
                 int& row);

// Bins through a camera at position with view: through it, unless it is the start-up camera (the eye at
// (0, 0, 2.5) looking down -z, y up), which bins as the reference pictures do.
void viewThrough(chaosOptions& options, const vec3& position, const orientation& view);

// The memory a run holds at its peak: the shared counts, each thread's own and the toned picture.
double chaosMemoryBytes(const chaosOptions& options);

// The cores this process may run on (a taskset or a cgroup's cpuset), not the machine's.
int allowedCores();

// What the machine can still give: MemAvailable, or the free pages where the kernel does not say.
double availableMemoryBytes();

// How an orbit chooses its next map: with probability proportional to its weight (a weight below 0
// counts as 0). The cumulative shares, the last exactly 1; empty when no map has weight.
std::vector<float> mapChoices(const std::vector<xForm>& maps);
// The map that a uniform u in [0, 1) chooses: the first whose share passes u. Counted without a
// branch on u, which a random choice would mispredict about once a sample.
inline size_t chosenMap(const std::vector<float>& choices, float u) {
    size_t m = 0;
    for (size_t j = 0; j + 1 < choices.size(); j++) m += choices[j] <= u;
    return m;
}

// Runs chain(index, samples) on `threads` threads, the samples shared out, with a live line of the
// progress (done counts the samples drawn so far; options.progressBefore and After the job's others)
// on standard error when options.progress asks; the wall seconds.
double runChains(int threads, uint64_t samples, const chaosOptions& options,
                 const std::atomic<uint64_t>& done, const std::function<void(int, uint64_t)>& chain);

// Each thread runs its own chain, seeded from the seed and its index, so a run repeats for the same
// seed and thread count. Maps are chosen with probability proportional to their weight.
chaosResult runChaosGame(const std::vector<xForm>& maps, const chaosOptions& options);

// The log-density display: alpha = log(1 + c) / log(1 + cmax), value = alpha^(1/gamma), grey, and
// 255 minus it for a negative picture. RGB, top row first.
std::vector<uint8_t> toneCounts(const std::vector<uint64_t>& counts, double gamma, bool invert);
// The same display of a density in hits per pixel (as estimateDensity gives it), each value multiplied
// by scale first: 200 / samples per pixel shows every run as a run of 200 samples per pixel looks, so
// that more samples make a picture converge instead of brightening its faint parts (log(1 + c) grows
// like c where c is small and like log c where it is large).
std::vector<uint8_t> toneDensity(const std::vector<double>& density, double gamma, bool invert,
                                 double scale = 1);
