// Ulam's method for a flame from the field, on the CPU: the texture iteration's grid without its GPU
// approximations. The flame's operator on a 2^L x 2^L texture in the frame quorrin-render fits to the
// file (fitSettingsToDesign), each texel's mass pushed from S x S points through the exact maps, with
// fresh random draws for each point as the chaos game takes them, into the texel each image lies in, and
// B colour bins, each bin's mass moved onto the bins its image under the map's colour update overlaps.
// Where quorrin-render is far further from the chaos game than this, the loss is its passes', meshes' or
// channels'; where it is as far, the grid is the limit (not a strict bound: S x S points a texel and the
// fresh draws are a sampling of their own). The picture is the last pass's images binned into the file's
// view as the chaos game bins its hits (opacity, the final transform), or with --texels the last pass's
// texels where they lie, as a final output shows a texture; toned by the field's tone, so that
// colour_compare and picture_compare measure it against quorrin-reference --flame and flam3-render as
// they measure quorrin-render. The maps' xaos rows are not followed (a note says so).
// Usage: see `usage` below.
#include "app/fitted_settings.h"
#include "app/settings.h"
#include "ifs/design.h"
#include "ifs/field_flame.h"
#include "ifs/flame_file.h"
#include "ifs/ifs_list.h"
#include "measure/chaos_game.h"
#include "measure/field_chaos_game.h"
#include "measure/field_tone.h"
#include "measure/bucket_picture.h"
#include "shaders/glsl_prelude.h"
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

const char* const usage =
    "usage: ulam_iteration FLAME LEVEL OUT.ppm [--passes N] [--points S] [--bins B] [--texels]\n"
    "  LEVEL       the texture's side is 2^LEVEL texels (4 to 13)\n"
    "  --passes N  passes of the operator from the seed square (default 40)\n"
    "  --points S  S x S points a texel (default 2)\n"
    "  --bins B    colour bins (default 32; 1 for a grey picture)\n"
    "  --texels    the picture of the last pass's texels where they lie, as a final output shows a\n"
    "              texture, instead of their images through the maps, as a plotting pass draws them\n";

bool finite(point2 p) { return std::fabs(p.x) <= 1e10 && std::fabs(p.y) <= 1e10; }

// Adds v to a float shared among threads.
void addTo(std::atomic<float>& a, float v) {
    float old = a.load(std::memory_order_relaxed);
    while (!a.compare_exchange_weak(old, old + v, std::memory_order_relaxed)) {
    }
}

} // namespace

int main(int argc, char** argv) {
    int passes = 40, side = 2, bins = 32;
    bool texelsShown = false;
    std::vector<const char*> positional;
    for (int i = 1; i < argc; i++) {
        const std::string a = argv[i];
        if (a == "--texels")
            texelsShown = true;
        else if (a == "--passes" && i + 1 < argc)
            passes = std::clamp(std::atoi(argv[++i]), 1, 1000);
        else if (a == "--points" && i + 1 < argc)
            side = std::clamp(std::atoi(argv[++i]), 1, 8);
        else if (a == "--bins" && i + 1 < argc)
            bins = std::clamp(std::atoi(argv[++i]), 1, 64);
        else
            positional.push_back(argv[i]);
    }
    if (positional.size() != 3) {
        std::fprintf(stderr, "%s", usage);
        return 2;
    }
    std::ifstream in(positional[0]);
    std::stringstream text;
    text << in.rdbuf();
    fieldRead read = readFieldFlame(text.str());
    if (!read.ok) {
        std::fprintf(stderr, "ulam_iteration: %s: %s\n", positional[0], read.error.c_str());
        return 1;
    }
    const fieldFlame& f = read.flame;
    const int level = std::clamp(std::atoi(positional[1]), 4, 13);
    if (std::any_of(f.maps.begin(), f.maps.end(), [](const fieldMap& m) {
            return std::any_of(m.xaos.begin(), m.xaos.end(), [](double x) { return x != 1; });
        }))
        std::fprintf(stderr, "ulam_iteration: the xaos rows are not followed\n");
    std::vector<double> cumulative;
    double total = 0;
    for (const fieldMap& m : f.maps) cumulative.push_back(total += std::max(m.weight, 0.0));
    if (!(total > 0)) {
        std::fprintf(stderr, "ulam_iteration: no map has weight\n");
        return 1;
    }
    for (double& c : cumulative) c /= total;
    // The renderer's own frame: the settings quorrin-render fits to a file from another program (the
    // design's maps are the field's, in the same plane).
    flameRead design = readFlameText(text.str(), currentDesign());
    if (!design.ok) {
        std::fprintf(stderr, "ulam_iteration: %s: %s\n", positional[0], design.error.c_str());
        return 1;
    }
    xFormList = applyDesign(design.d);
    fitSettingsToDesign(design.brightness, design.gamma);
    const double cx = texparams.x, cy = texparams.y;
    const int n = 1 << level;
    const size_t texels = size_t(n) * n, cells = texels * size_t(bins);
    std::fprintf(
        stderr,
        "ulam_iteration: frame centre %.4g %.4g, reach %.4g; %d x %d texels, %d bins, %d x %d points a "
        "texel, %.0f MB\n",
        cx, cy, 1 / texparams.z, n, n, bins, side, side, 8.0 * double(cells) * sizeof(float) / 1e6);

    // The plane points of the texels' sample points, one axis (the frame is square).
    std::vector<double> planeX(size_t(n) * side), planeY(size_t(n) * side);
    for (int i = 0; i < n * side; i++) {
        const double s = (i + 0.5) / (double(n) * side);
        planeX[size_t(i)] = planeFromTexture(s, cx);
        planeY[size_t(i)] = planeFromTexture(s, cy);
    }
    // The seed: the texels of the square [-1, 1]^2 of the plane, colours spread evenly.
    std::vector<std::atomic<float>> mass(cells), next(cells);
    {
        std::vector<size_t> seeded;
        for (int y = 0; y < n; y++)
            for (int x = 0; x < n; x++)
                if (std::fabs(planeX[size_t(x * side)]) <= 1 && std::fabs(planeY[size_t(y * side)]) <= 1)
                    seeded.push_back(size_t(y) * n + size_t(x));
        if (seeded.empty()) seeded.push_back(texels / 2 + size_t(n) / 2);
        for (size_t t : seeded)
            for (int b = 0; b < bins; b++)
                mass[t * size_t(bins) + size_t(b)] = 1.0f / float(seeded.size() * size_t(bins));
    }

    const int threads = std::clamp(int(std::thread::hardware_concurrency()), 1, 32);
    // One pass from mass into next; plot, instead, bins the images into the view's buckets.
    const fieldProjection view = projectionOf(f.view, f.view.width, f.view.height);
    const size_t pixels = size_t(f.view.width) * size_t(f.view.height);
    std::vector<std::atomic<float>> plotted(pixels * 4); // mass, then red, green, blue times mass
    std::vector<double> visibility;
    for (const fieldMap& m : f.maps)
        visibility.push_back(std::pow(std::clamp(m.opacity, 0.0, 1.0), std::log2(10.0)));
    auto pass = [&](bool plot) {
        std::atomic<int> rowsTaken{0};
        auto work = [&](int index) {
            fieldRandom random(0x9e3779b97f4a7c15ull * uint64_t(index + 1) + uint64_t(plot));
            std::vector<float> share = std::vector<float>(size_t(bins));
            for (int y; (y = rowsTaken++) < n;)
                for (int x = 0; x < n; x++) {
                    const size_t t = size_t(y) * n + size_t(x);
                    float sum = 0;
                    for (int b = 0; b < bins; b++)
                        sum += (share[size_t(b)] =
                                    mass[t * size_t(bins) + size_t(b)].load(std::memory_order_relaxed));
                    if (!(sum > 0)) continue;
                    for (int sy = 0; sy < side; sy++)
                        for (int sx = 0; sx < side; sx++) {
                            const point2 p = {planeX[size_t(x * side + sx)], planeY[size_t(y * side + sy)]};
                            for (size_t m = 0; m < f.maps.size(); m++) {
                                const double w = (m ? cumulative[m] - cumulative[m - 1] : cumulative[0]) /
                                                 double(side * side);
                                if (!(w > 0)) continue;
                                const fieldMap& map = f.maps[m];
                                point2 q = plot && texelsShown ? p : applyFieldMap(map, p, random);
                                if (!finite(q)) continue; // lost, as the renderer loses what leaves the plane
                                const double speed = plot && texelsShown
                                                         ? 0.0
                                                         : std::clamp(map.colorSpeed, 0.0, 1.0),
                                             to = std::clamp(map.color, 0.0, 1.0);
                                if (plot) {
                                    double v = w * visibility[m];
                                    if (!(v > 0)) continue;
                                    double colourShift = speed * to;
                                    if (f.hasFinal) {
                                        q = applyFieldMap(f.final, q, random);
                                        if (!finite(q)) continue;
                                    }
                                    int column, row;
                                    if (!fieldViewPixel(view, q, column, row)) continue;
                                    const size_t i = size_t(row) * size_t(f.view.width) + size_t(column);
                                    double rgb[3] = {0, 0, 0}, all = 0;
                                    for (int b = 0; b < bins; b++) {
                                        if (!(share[size_t(b)] > 0)) continue;
                                        double c = colourShift + (1 - speed) * (b + 0.5) / bins;
                                        if (f.hasFinal) {
                                            const double fs = std::clamp(f.final.colorSpeed, 0.0, 1.0);
                                            c = fs * std::clamp(f.final.color, 0.0, 1.0) + (1 - fs) * c;
                                        }
                                        const auto& colour =
                                            f.palette.colours[std::min(size_t(c * 256), size_t(255))];
                                        for (int k = 0; k < 3; k++)
                                            rgb[k] += share[size_t(b)] * colour[size_t(k)];
                                        all += share[size_t(b)];
                                    }
                                    addTo(plotted[4 * i], float(v * all));
                                    for (int k = 0; k < 3; k++)
                                        addTo(plotted[4 * i + 1 + size_t(k)], float(v * rgb[k]));
                                    continue;
                                }
                                const double s = textureFromPlane(q.x, cx), u = textureFromPlane(q.y, cy);
                                const size_t tx = std::min(size_t(s * n), size_t(n - 1)),
                                             ty = std::min(size_t(u * n), size_t(n - 1));
                                const size_t target = (ty * size_t(n) + tx) * size_t(bins);
                                // Bin b's interval [b, b + 1) / B goes to speed to + (1 - speed) [b, b + 1) /
                                // B.
                                for (int b = 0; b < bins; b++) {
                                    if (!(share[size_t(b)] > 0)) continue;
                                    const double lo = (speed * to + (1 - speed) * double(b) / bins) * bins,
                                                 hi =
                                                     (speed * to + (1 - speed) * double(b + 1) / bins) * bins;
                                    const float carried = float(w * share[size_t(b)]);
                                    if (hi - lo < 1e-9) {
                                        addTo(next[target + size_t(std::min(int(lo), bins - 1))], carried);
                                        continue;
                                    }
                                    for (int k = std::max(0, int(lo)); k <= std::min(bins - 1, int(hi));
                                         k++) {
                                        const double overlap =
                                            std::min(hi, double(k + 1)) - std::max(lo, double(k));
                                        if (overlap > 0)
                                            addTo(next[target + size_t(k)],
                                                  float(carried * overlap / (hi - lo)));
                                    }
                                }
                            }
                        }
                }
        };
        std::vector<std::thread> pool;
        for (int t = 0; t < threads; t++) pool.emplace_back(work, t);
        for (std::thread& t : pool) t.join();
    };
    const auto start = std::chrono::steady_clock::now();
    for (int k = 0; k < passes; k++) {
        pass(false);
        // Normalise what stayed on the plane back to mass 1, as the renderer's mass scale does.
        double sum = 0;
        for (size_t i = 0; i < cells; i++) sum += next[i].load(std::memory_order_relaxed);
        const float scale = sum > 0 ? float(1 / sum) : 0;
        for (size_t i = 0; i < cells; i++) {
            mass[i].store(next[i].load(std::memory_order_relaxed) * scale, std::memory_order_relaxed);
            next[i].store(0, std::memory_order_relaxed);
        }
    }
    pass(true);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    // As hits: the picture's mass times the samples a run of spp 1000 would plot.
    const double spp = 1000, samples = spp * double(pixels);
    std::vector<uint64_t> counts(pixels), colour(3 * pixels);
    for (size_t i = 0; i < pixels; i++) {
        counts[i] = uint64_t(std::llround(plotted[4 * i].load() * samples));
        for (int k = 0; k < 3; k++)
            colour[3 * i + size_t(k)] =
                uint64_t(std::llround(plotted[4 * i + 1 + size_t(k)].load() * samples * colourUnit));
    }
    std::vector<uint8_t> rgb = toneFieldBuckets(counts, colour, f.view.width, f.view.height, spp, f);
    std::string error;
    if (!writePicture(positional[2], rgb, f.view.width, f.view.height, text.str(), error)) {
        std::fprintf(stderr, "ulam_iteration: %s\n", error.c_str());
        return 1;
    }
    std::fprintf(stderr, "ulam_iteration: %d passes in %.1f s\n", passes, seconds);
    return 0;
}
