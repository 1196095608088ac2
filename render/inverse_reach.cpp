#include "render/inverse_reach.h"
#include "app/settings.h"
#include "ifs/ifs_list.h"
#include "shaders/glsl_prelude.h"
#include <algorithm>
#include <array>
#include <cmath>

bool restrictInversePasses = true;

// Per map and cell, the box (x lo, y lo, x hi, y hi in texture coordinates) that holds the cell's
// image; NaN until computed, infinite when the image is not finite.
using imageBox = std::array<double, 4>;
static std::vector<std::vector<imageBox>> mapImages;

void forgetMapImages() { mapImages.clear(); }

// The image is followed at nine points of the cell (corners, edge middles, centre). For an affine map
// their box holds the image exactly; a curved image strays from it by about the curvature times the
// square of the points' spacing, far less than the margin of a quarter of the box's extent for cells of
// 1/64 of the texture. A larger margin carried through many iterations grows the reach well beyond
// the attractor (a full extent left preset 3 only 26 % of its texels outside, against 59 %).
static imageBox cellImage(const xForm& m, int cx, int cy) {
    double lo[2] = {HUGE_VAL, HUGE_VAL}, hi[2] = {-HUGE_VAL, -HUGE_VAL};
    for (int j = 0; j < 3; j++)
        for (int i = 0; i < 3; i++) {
            vec2 q = m.apply(planePoint((cx + 0.5 * i) / reachCells, (cy + 0.5 * j) / reachCells));
            double t[2] = {textureFromPlane(q.x, texparams.x), textureFromPlane(q.y, texparams.y)};
            for (int a = 0; a < 2; a++) {
                if (!std::isfinite(t[a])) return {-HUGE_VAL, -HUGE_VAL, HUGE_VAL, HUGE_VAL};
                lo[a] = std::min(lo[a], t[a]);
                hi[a] = std::max(hi[a], t[a]);
            }
        }
    double extent = 0.25 * std::max(hi[0] - lo[0], hi[1] - lo[1]);
    return {lo[0] - extent, lo[1] - extent, hi[0] + extent, hi[1] + extent};
}

static const imageBox& imageOf(size_t map, int cx, int cy) {
    if (mapImages.size() != xFormList.size())
        mapImages.assign(xFormList.size(),
                         std::vector<imageBox>(reachCells * reachCells, {NAN, NAN, NAN, NAN}));
    imageBox& b = mapImages[map][size_t(cy) * reachCells + cx];
    if (std::isnan(b[0])) b = cellImage(xFormList[map], cx, cy);
    return b;
}

iterationReach reachOf(const std::vector<uint8_t>& lit, int size) {
    const int n = reachCells;
    iterationReach r;
    r.cells.assign(size_t(n) * n, 0);
    double lo[2] = {HUGE_VAL, HUGE_VAL}, hi[2] = {-HUGE_VAL, -HUGE_VAL};
    auto cell = [n](double t) { return std::clamp(int(std::floor(t * n)), 0, n - 1); };
    std::vector<bool> inverse(xFormList.size()); // asked once a map, not once a cell
    for (size_t k = 0; k < xFormList.size(); k++) inverse[k] = xFormList[k].hasInverse();
    for (int cy = 0; cy < n; cy++)
        for (int cx = 0; cx < n; cx++) {
            if (!lit[size_t(cy) * n + cx]) continue;
            if (cx == 0 || cy == 0 || cx == n - 1 || cy == n - 1) return {};
            for (size_t k = 0; k < xFormList.size(); k++) {
                const imageBox& b = imageOf(k, cx, cy);
                if (!std::isfinite(b[0] + b[1] + b[2] + b[3])) return {};
                for (int y = cell(b[1]); y <= cell(b[3]); y++)
                    std::fill_n(r.cells.begin() + size_t(y) * n + cell(b[0]), cell(b[2]) - cell(b[0]) + 1, 1);
                if (!inverse[k]) continue;
                for (int a = 0; a < 2; a++) {
                    lo[a] = std::min(lo[a], b[a]);
                    hi[a] = std::max(hi[a], b[a + 2]);
                }
            }
        }
    r.bounded = true;
    if (lo[0] > hi[0]) return r; // nothing to light: an empty box
    // Bilinear sampling lights a texel beyond the sample; two more cover the shader's float rounding.
    auto texel = [size](double t, int widen) {
        return int(std::clamp(std::floor(t * size) + widen, 0.0, double(size)));
    };
    r.box = {texel(lo[0], -3), texel(lo[1], -3), texel(hi[0], 4), texel(hi[1], 4)};
    return r;
}

std::vector<uint8_t> widenedForSampling(const std::vector<uint8_t>& cells, int size, int texels) {
    const int n = reachCells;
    // The texels of the texture, in cells, rounded up.
    const int d = (texels * n + size - 1) / size;
    if (2 * d + 1 >= n) return std::vector<uint8_t>(size_t(n) * n, 1);
    auto wrap = [n](int c) { return (c % n + n) % n; };
    std::vector<uint8_t> rows(size_t(n) * n, 0), out(size_t(n) * n, 0);
    for (int y = 0; y < n; y++)
        for (int x = 0; x < n; x++)
            if (cells[size_t(y) * n + x])
                for (int i = -d; i <= d; i++) rows[size_t(y) * n + wrap(x + i)] = 1;
    for (int y = 0; y < n; y++)
        for (int x = 0; x < n; x++)
            if (rows[size_t(y) * n + x])
                for (int j = -d; j <= d; j++) out[size_t(wrap(y + j)) * n + x] = 1;
    return out;
}
