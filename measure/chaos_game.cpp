#include "measure/chaos_game.h"
#include "app/settings.h"
#include "shaders/glsl_prelude.h"
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <thread>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// xoshiro256**, seeded through splitmix64: fast, and a different stream for every (seed, index).
struct generator {
    uint64_t s[4];
    explicit generator(uint64_t seed) {
        for (uint64_t& w : s) {
            seed += 0x9e3779b97f4a7c15ull;
            uint64_t z = seed;
            z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
            z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
            w = z ^ (z >> 31);
        }
    }
    static uint64_t rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
    uint64_t next() {
        uint64_t result = rotl(s[1] * 5, 7) * 9, t = s[1] << 17;
        s[2] ^= s[0];
        s[3] ^= s[1];
        s[1] ^= s[2];
        s[0] ^= s[3];
        s[2] ^= t;
        s[3] = rotl(s[3], 45);
        return result;
    }
    float uniform() { return float(next() >> 40) * (1.0f / 16777216.0f); } // [0, 1)
};

// work(from, to) over [0, count) in `slices` slices of about equal length, each on a thread of its own.
void inSlices(size_t count, int slices, const std::function<void(size_t, size_t)>& work) {
    const size_t slice = (count + size_t(std::max(slices, 1)) - 1) / size_t(std::max(slices, 1));
    std::vector<std::thread> workers;
    for (size_t from = 0; from < count; from += slice)
        workers.emplace_back(work, from, std::min(count, from + slice));
    for (std::thread& w : workers) w.join();
}

const int skippedPoints = 20;
const uint64_t chunk = 1 << 20; // samples between progress updates

} // namespace

bool viewPixel(vec2 p, int width, int height, int& column, int& row) {
    // At distance 2 the 90 degree view spans 4 plane units vertically; pixels are square.
    double scale = height / 4.0;
    double x = std::floor(p.x * scale + width * 0.5), y = std::floor(p.y * scale + height * 0.5);
    if (!(x >= 0 && x < width && y >= 0 && y < height)) return false;
    column = int(x);
    row = int(y);
    return true;
}

bool cameraPixel(vec2 p, const vec3& position, const orientation& view, int width, int height, int& column,
                 int& row) {
    if (!(std::fabs(p.x) <= 100 && std::fabs(p.y) <= 100)) return false; // the drawn quad's extent
    double d[3] = {p.x - double(position.x), -p.y - double(position.y), 0.5 - double(position.z)};
    auto along = [&](const vec3& a) { return d[0] * a.x + d[1] * a.y + d[2] * a.z; };
    double depth = -along(view.Z);
    if (!(depth > 0.01 && depth < 100)) return false; // the near and far planes
    double x = std::floor(width * 0.5 * (1 + along(view.X) * height / (depth * width)));
    double y = std::floor(height * 0.5 * (1 - along(view.Y) / depth));
    if (!(x >= 0 && x < width && y >= 0 && y < height)) return false;
    column = int(x);
    row = int(y);
    return true;
}

void viewThrough(chaosOptions& options, const vec3& position, const orientation& view) {
    auto same = [](const vec3& a, float x, float y, float z) { return a.x == x && a.y == y && a.z == z; };
    bool startUp =
        same(position, 0, 0, 2.5f) && same(view.X, 1, 0, 0) && same(view.Y, 0, 1, 0) && same(view.Z, 0, 0, 1);
    options.throughCamera = !startUp;
    options.cameraPosition = position;
    options.cameraView = view;
}

int allowedCores() {
    cpu_set_t allowed;
    return sched_getaffinity(0, sizeof allowed, &allowed) == 0
               ? std::max(1, CPU_COUNT(&allowed))
               : int(std::max(1u, std::thread::hardware_concurrency()));
}

double availableMemoryBytes() {
    if (std::FILE* f = std::fopen("/proc/meminfo", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, f)) {
            unsigned long long kb;
            if (std::sscanf(line, "MemAvailable: %llu kB", &kb) == 1) {
                std::fclose(f);
                return double(kb) * 1024;
            }
        }
        std::fclose(f);
    }
    return double(sysconf(_SC_AVPHYS_PAGES)) * double(sysconf(_SC_PAGESIZE));
}

double chaosMemoryBytes(const chaosOptions& o) {
    return double(o.width) * (o.inTexture ? o.width : o.height) *
           (sizeof(uint64_t) + sizeof(uint16_t) * std::max(1, o.threads) + 3);
}

std::vector<float> mapChoices(const std::vector<xForm>& maps) {
    std::vector<float> cumulative;
    float total = 0;
    for (const xForm& m : maps) cumulative.push_back(total += std::max(m.weight, 0.0f));
    if (!(total > 0)) return {};
    for (float& c : cumulative) c /= total;
    cumulative.back() = 1.0f; // rounding must not leave a gap at the top
    return cumulative;
}

chaosResult runChaosGame(const std::vector<xForm>& maps, const chaosOptions& options) {
    const int width = options.width, height = options.inTexture ? options.width : options.height,
              threads = std::max(1, options.threads);
    chaosResult result;
    result.counts.assign(size_t(width) * height, 0);
    result.samples = uint64_t(options.samplesPerPixel * width * height);

    const std::vector<float> cumulative = mapChoices(maps);
    if (cumulative.empty()) return result;

    // The design's maps as plain records, so that the hot loop calls no more than the variation: a
    // linear map (most of the presets') is drawn inline, as xForm::apply computes it.
    struct plainMap {
        float xx, xy, yx, yy, ox, oy, wvar;
        const variation* v; // nullptr: a field's map, drawn by xForm::apply
        bool linear;
        const xForm* map;
    };
    std::vector<plainMap> plain;
    for (const xForm& m : maps) {
        const variation* v = m.isFieldMap() ? nullptr : &m.selected();
        plain.push_back({m.X.x, m.X.y, m.Y.x, m.Y.y, m.O.x, m.O.y, m.wvar, v, v == variationTable[0], &m});
    }
    const bool inTexture = options.inTexture, throughCamera = options.throughCamera;

    std::atomic<uint64_t> done{0};
    // Each thread's counts, added up once all are done.
    std::vector<std::vector<uint16_t>> tables(static_cast<size_t>(threads));
    auto chain = [&](int index, uint64_t samples) {
        generator rng(options.seed * 0x100000001b3ull + uint64_t(index));
        fieldRandom draws(options.seed * 0x9e3779b97f4a7c15ull + uint64_t(index)); // the field's variations
        // 16-bit counts keep the hot loop's table small: with a thread's table in the shared cache for
        // each of 14 threads, 32-bit ones (3.2 MB at 1000 x 800) outgrew it. A count that wraps adds
        // its 65536 to the shared 64-bit one, which is rare enough to be atomic.
        std::vector<uint16_t>& counts = tables[size_t(index)];
        counts.assign(size_t(width) * height, 0);
        const double scale = height / 4.0, cx = width * 0.5, cy = height * 0.5;
        vec2 p; // kept in registers: nothing takes its address in the loop
        int skip = 0;
        for (uint64_t left = samples; left > 0;) {
            uint64_t n = std::min(left, chunk);
            for (uint64_t k = 0; k < n;) {
                if (skip == 0) { // a fresh start
                    p = {2 * rng.uniform() - 1, 2 * rng.uniform() - 1};
                    skip = skippedPoints + 1; // the next skippedPoints images are dropped
                }
                const plainMap& m = plain[chosenMap(cumulative, rng.uniform())];
                if (m.v) {
                    vec2 t = {float(double(p.x) * m.xx + double(p.y) * m.yx + m.ox),
                              float(double(p.x) * m.xy + double(p.y) * m.yy + m.oy)};
                    if (!m.linear) t = m.v->apply(t);
                    p = {m.wvar * t.x, m.wvar * t.y};
                } else {
                    const vec2 q = p;
                    p = m.map->apply(q, draws);
                }
                if (!std::isfinite(p.x) || !std::isfinite(p.y)) {
                    skip = 0;
                    k++; // a lost sample: maps that only ever give non-finite points must still end
                    continue;
                }
                if (skip > 1) {
                    skip--;
                    continue;
                }
                skip = 1;
                k++;
                // Truncation is the floor for the coordinates the range tests keep.
                double x, y;
                if (inTexture) { // the squeeze reaches the rim only at infinity: clamp
                    x = std::min(std::floor(textureFromPlane(p.x, texparams.x) * width), width - 1.0);
                    y = std::min(std::floor(textureFromPlane(p.y, texparams.y) * width), width - 1.0);
                } else if (throughCamera) {
                    int column, row;
                    if (!cameraPixel(p, options.cameraPosition, options.cameraView, width, height, column,
                                     row))
                        continue;
                    x = column;
                    y = row;
                } else {
                    x = p.x * scale + cx;
                    y = p.y * scale + cy;
                }
                if (x >= 0 && x < width && y >= 0 && y < height) {
                    size_t i = size_t(y) * width + size_t(x);
                    if (++counts[i] == 0) __atomic_fetch_add(&result.counts[i], 65536, __ATOMIC_RELAXED);
                }
            }
            left -= n;
            done += n;
        }
    };
    result.seconds = runChains(threads, result.samples, options, done, chain);

    // Added up a slice of pixels a thread, so that no two threads write the same pixels and the short
    // rounds of the window's refinement (16 samples a pixel) do not wait on one thread adding them all.
    auto start = std::chrono::steady_clock::now();
    inSlices(result.counts.size(), threads, [&](size_t from, size_t to) {
        for (const std::vector<uint16_t>& table : tables)
            for (size_t i = from; i < to; i++) result.counts[i] += table[i];
    });
    result.seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return result;
}

double runChains(int threads, uint64_t samples, const chaosOptions& options,
                 const std::atomic<uint64_t>& done, const std::function<void(int, uint64_t)>& chain) {
    auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; t++)
        workers.emplace_back([&, t] {
            // On Linux the nice value belongs to a thread. Lowering it needs no privilege; a failure
            // leaves it as it was.
            if (options.lowPriority) setpriority(PRIO_PROCESS, id_t(syscall(SYS_gettid)), 10);
            chain(t, samples / threads + (uint64_t(t) < samples % threads));
        });
    if (options.progress) {
        const double before = double(options.progressBefore),
                     all = before + double(samples) + double(options.progressAfter);
        for (int tick = 0;; tick++) {
            uint64_t now = done;
            if (now >= samples || tick % 25 == 0) { // a line every quarter second, and the last one
                double elapsed =
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                double rate = elapsed > 0 ? now / elapsed : 0;
                std::fprintf(stderr, "\r%5.1f%%  %.1f M samples/s  %.0f s left   ",
                             all > 0 ? 100.0 * (before + double(now)) / all : 100.0, rate / 1e6,
                             rate > 0 ? (all - before - double(now)) / rate : 0.0);
            }
            if (now >= samples) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (!options.progressAfter) std::fprintf(stderr, "\n");
    }
    for (std::thread& w : workers) w.join();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::vector<uint8_t> toneCounts(const std::vector<uint64_t>& counts, double gamma, bool invert) {
    return toneDensity(std::vector<double>(counts.begin(), counts.end()), gamma, invert);
}

std::vector<uint8_t> toneDensity(const std::vector<double>& density, double gamma, bool invert,
                                 double scale) {
    double most = density.empty() ? 0 : *std::max_element(density.begin(), density.end());
    double norm = most > 0 ? 1 / std::log1p(scale * most) : 0;
    std::vector<uint8_t> rgb(density.size() * 3);
    // A slice of pixels a core: a logarithm and a power a pixel took 30 ms a picture at 1000 x 800 on
    // one, which the window's refinement waits for each time it shows one.
    inSlices(density.size(), std::min(allowedCores(), 16), [&](size_t from, size_t to) {
        for (size_t i = from; i < to; i++) {
            double alpha = std::log1p(scale * density[i]) * norm;
            int byte = int(std::lround(255 * std::pow(alpha, 1 / gamma)));
            std::fill_n(&rgb[3 * i], 3, uint8_t(invert ? 255 - byte : byte));
        }
    });
    return rgb;
}
