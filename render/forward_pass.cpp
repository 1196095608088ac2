#include "render/forward_pass.h"
#include "render/field_colour.h"
#include "render/fold_pass.h"
#include "render/conserving_iteration.h"
#include "app/settings.h"
#include "ifs/ifs_list.h"
#include "render/inverse_pass.h"
#include "render/render_ifs.h"
#include "render/source_support.h"
#include "render/splat_pass.h"
#include "shaders/glsl_prelude.h"
#include "shaders/program.h"
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <thread>

// The programs of one list position (grown with the list) or of the final transform, remembering the
// map and the iteration (conserveMass, the field's colour) they were built for.
struct forwardPrograms {
    GLhandleARB mesh = 0;
    GLhandleARB points = 0; // a field map's lost mass, built when first drawn
    xForm builtFor;
    int builtStorage = 0;
};
// The iteration's passes' programs, and those of the pass that plots the moments (another colour mix).
static std::vector<forwardPrograms> programs, momentPlottingPrograms;

std::vector<vec2> forwardMesh(int n) {
    std::vector<vec2> strip;
    if (n < 1) return strip;
    strip.reserve(size_t(n) * (2 * n + 4));
    for (int k = 0; k < n; k++) {
        float y0 = float(k) / n, y1 = float(k + 1) / n;
        strip.push_back({0, y0});
        for (int j = 0; j <= n; j++) {
            float x = float(j) / n;
            strip.push_back({x, y0});
            strip.push_back({x, y1});
        }
        strip.push_back({1, y1});
    }
    return strip;
}

// The strips drawn so far, by side (a frame uses one side a level).
static std::map<int, std::vector<vec2>> meshes;
static int meshSize = 0;

static const std::vector<vec2>& meshOfSide(int side) {
    meshSize = side;
    auto found = meshes.find(side);
    if (found != meshes.end()) return found->second;
    if (meshes.size() > 16) meshes.clear();
    return meshes[side] = forwardMesh(side);
}

// The level of the pass being drawn: the target's size.
static int passLevel() {
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    int k = 0;
    while ((2 << k) <= viewport[2]) k++;
    return k;
}

// The occupied cells of the source the forward maps of this iteration read, as triangles of the strip.
static GLuint preparedFor = 0;
static int preparedSide = 0;
static std::vector<GLuint> cellIndices;
static std::vector<uint8_t> preparedCells; // the occupied cells those triangles are of

std::vector<unsigned> stripTriangles(int n, const std::vector<unsigned char>& cells) {
    std::vector<GLuint> indices;
    const GLuint row = GLuint(2 * n + 4);
    for (int k = 0; k < n; k++)
        for (int j = 0; j < n; j++) {
            if (!cells[size_t(k) * n + j]) continue;
            // The cell's two strip triangles start at t and t + 1; a strip draws triangle t as (t, t+1, t+2)
            // for even t and (t+1, t, t+2) for odd t, and the same order keeps every fragment the same.
            GLuint t = k * row + 1 + 2 * GLuint(j);
            for (GLuint u : {t, t + 1}) {
                if (u % 2 == 0)
                    indices.insert(indices.end(), {u, u + 1, u + 2});
                else
                    indices.insert(indices.end(), {u + 1, u, u + 2});
            }
        }
    return indices;
}

unsigned long long forwardCellsSkipped = 0;

bool cellImageIsSound(const xForm& m, int side, int j, int k) {
    auto image = [&](int dj, int dk) {
        return texturePoint(m.apply(planePoint(double(j + dj) / side, double(k + dk) / side)));
    };
    vec2 a = image(0, 0), b = image(1, 0), c = image(1, 1), d = image(0, 1);
    auto signedArea = [](vec2 p, vec2 q, vec2 r) {
        return 0.5 * ((double(q.x) - p.x) * (double(r.y) - p.y) - (double(r.x) - p.x) * (double(q.y) - p.y));
    };
    double first = signedArea(a, b, d), second = signedArea(b, c, d);
    if (!std::isfinite(first) || !std::isfinite(second)) return false;
    if ((first < 0) != (second < 0)) return false; // a fold runs through the cell
    // The texture area the map gives a cell at a point of it: the same at the corners and the centre,
    // and that of the drawn image, within a factor of 4. A singularity inside the cell makes them far
    // apart, and the vertices' density factors with them (the triangles interpolate those).
    auto predicted = [&](double s, double t) {
        vec2 p = planePoint(s, t);
        return double(m.getArea(p)) / side / side * textureDensityScale(m.apply(p)) / textureDensityScale(p);
    };
    double least = std::fabs(first + second), most = least;
    for (double dk : {0.0, 0.5, 1.0})
        for (double dj : {0.0, 0.5, 1.0}) {
            if ((dj == 0.5) != (dk == 0.5)) continue; // the corners and the centre
            double area = predicted((j + dj) / side, (k + dk) / side);
            if (!std::isfinite(area)) return false;
            least = std::min(least, area);
            most = std::max(most, area);
        }
    return most <= 4 * least;
}

// The sound cells of each list position's map (and realisation) for the frame being rendered (the maps
// and the texture frame stay put during a frame). A field's map also gets its unsound cells split, four
// ways at a time down to 1/2^refinementDepth of a cell, and keeps the sound parts as triangles: the
// mass near its singularities and folds (which a sum of variations has wherever one of them is
// singular) is not lost.
constexpr int refinementDepth = 3;
// A sound cell is split where its triangles would stray from the map's image by more than this many
// texels of the target (bench/field_flames.sh: the flames of curves rank closer to flam3's pictures).
constexpr float curveTexels = 1;

struct soundMesh {
    unsigned frame = 0;
    float maxSpan = 0;   // of the cells' images, in texture units
    float tolerance = 0; // of a triangle's straying from the map's image, in texture units
    std::vector<uint8_t> cells;
    std::vector<uint32_t> refinedStart; // per cell, its first vertex in refined; one more at the end
    std::vector<float> kept;            // per cell, the share of its area drawn
    std::vector<vec2> refined;          // texture points, three a triangle
    // The mass the triangles leave out, as points: per cell its first point in lost (one more at the
    // end), each point a texture point and the source area it carries.
    std::vector<uint32_t> lostStart;
    std::vector<vec2> lost;
    std::vector<float> lostArea;
    float pointSide = 0; // the side of the source square a point stands for, in texture units
};
static std::vector<soundMesh> soundOf;

// The cache slot of realisation k of a map's count (either count of realisationCount).
static int soundSlotOf(int map, int k, int count) {
    return map * (fieldRealisations + plottedRealisations) +
           (count == plottedRealisations ? fieldRealisations : 0) + k;
}

// What the soundness test of a field map's cell finds from the images of its corners and centre: false
// only where its image is not finite, a singularity runs through it, or it spans more than maxSpan of
// the texture (its mass spread thin over many fragments). A fold keeps it sound: the field maps'
// triangles carry their mass exactly. A sound cell whose centre's image strays more than tolerance
// from the middle of its corners' is curved: its triangles would move the map's thin curves by that
// much, so it is split as an unsound one is, and a part still curved at the finest depth is drawn.
enum fieldCell : uint8_t {
    hopeless, // not finite, or spread far beyond maxSpan: its parts would be too
    unsound,  // its parts may be sound
    curved,   // sound, but its triangles stray from the map's image
    sound,
};

static fieldCell fieldCellVerdict(const vec2 corners[4], vec2 centre, float maxSpan, float tolerance) {
    float x0 = INFINITY, x1 = -INFINITY, y0 = INFINITY, y1 = -INFINITY;
    int finite = 0;
    for (int c = 0; c < 4; c++) {
        if (!std::isfinite(corners[c].x) || !std::isfinite(corners[c].y)) continue;
        finite++;
        x0 = std::min(x0, corners[c].x), x1 = std::max(x1, corners[c].x);
        y0 = std::min(y0, corners[c].y), y1 = std::max(y1, corners[c].y);
    }
    // A corner at a singularity leaves parts that may be sound; a cell sent off the plane whole does not.
    if (finite < 4) return finite == 0 ? hopeless : unsound;
    // A cell whose image spans more than maxSpan lies next to a singularity or where the map expands
    // strongly: its mass is spread thin, but its triangles would cost many thousand fragments a pass.
    // Beyond 2^refinementDepth times that its smallest parts would be too large as well.
    float span = std::max(x1 - x0, y1 - y0);
    if (span > maxSpan) return span > maxSpan * (1 << refinementDepth) ? hopeless : unsound;
    // Over a singularity the centre's image lies far off the corners' (they surround the point sent to
    // infinity); over a fold it lies among them.
    float mx = 0.5f * (x1 - x0), my = 0.5f * (y1 - y0);
    if (centre.x < x0 - mx || centre.x > x1 + mx || centre.y < y0 - my || centre.y > y1 + my) return unsound;
    const float sx = 0.25f * (corners[0].x + corners[1].x + corners[2].x + corners[3].x),
                sy = 0.25f * (corners[0].y + corners[1].y + corners[2].y + corners[3].y);
    return std::max(std::fabs(sx - centre.x), std::fabs(sy - centre.y)) > tolerance ? curved : sound;
}

static vec2 meshImage(const xForm& m, double s, double t) { return texturePoint(m.apply(planePoint(s, t))); }

static fieldCell fieldCellAt(const xForm& m, int side, int j, int k, float maxSpan, float tolerance) {
    auto image = [&](double dj, double dk) { return meshImage(m, (j + dj) / side, (k + dk) / side); };
    vec2 corners[4] = {image(0, 0), image(1, 0), image(1, 1), image(0, 1)};
    return fieldCellVerdict(corners, image(0.5, 0.5), maxSpan, tolerance);
}

// The verdicts for every cell of the side x side mesh, each vertex's image taken once, rows shared out
// over the cores (a sum of many variations costs microseconds a point).
static std::vector<uint8_t> fieldCellVerdicts(const xForm& m, int side, float maxSpan, float tolerance) {
    const size_t row = size_t(side) + 1;
    std::vector<vec2> vertices(row * row), centres(size_t(side) * side);
    std::vector<uint8_t> verdicts(size_t(side) * side);
    auto rows = [&](int from, int to) {
        for (int k = from; k < to; k++) {
            for (int j = 0; j <= side; j++)
                vertices[size_t(k) * row + j] = meshImage(m, double(j) / side, double(k) / side);
            if (k < side)
                for (int j = 0; j < side; j++)
                    centres[size_t(k) * side + j] = meshImage(m, (j + 0.5) / side, (k + 0.5) / side);
        }
    };
    int threads = std::clamp(int(std::thread::hardware_concurrency()), 1, 16);
    if (side < 64) threads = 1;
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; t++)
        pool.emplace_back(rows, (side + 1) * t / threads, (side + 1) * (t + 1) / threads);
    for (std::thread& t : pool) t.join();
    for (int k = 0; k < side; k++)
        for (int j = 0; j < side; j++) {
            vec2 corners[4] = {vertices[size_t(k) * row + j], vertices[size_t(k) * row + j + 1],
                               vertices[size_t(k + 1) * row + j + 1], vertices[size_t(k + 1) * row + j]};
            verdicts[size_t(k) * side + j] =
                fieldCellVerdict(corners, centres[size_t(k) * side + j], maxSpan, tolerance);
        }
    return verdicts;
}

// Splits an unsound or curved cell of a field's map four ways, down to depth more times, keeping its
// sound parts as triangles; checks counts down the tests it may still make. A part of a curved cell is
// drawn whole once the tests run out, as the cell would have been.
static void refineCell(const xForm& m, int side, int j, int k, int depth, float maxSpan, float tolerance,
                       bool ofCurved, std::vector<vec2>& out, long& checks, float share, float& kept) {
    const fieldCell verdict = checks-- > 0 ? fieldCellAt(m, side, j, k, maxSpan, tolerance)
                              : ofCurved   ? sound
                                           : hopeless;
    if (verdict == sound || (verdict == curved && depth == 0)) {
        float x0 = float(j) / side, x1 = float(j + 1) / side, y0 = float(k) / side, y1 = float(k + 1) / side;
        out.insert(out.end(), {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y0}, {x1, y1}, {x0, y1}});
        kept += share;
        return;
    }
    if (depth == 0 || verdict == hopeless) return;
    for (int b = 0; b < 2; b++)
        for (int a = 0; a < 2; a++)
            refineCell(m, 2 * side, 2 * j + a, 2 * k + b, depth - 1, maxSpan, tolerance, verdict == curved,
                       out, checks, share / 4, kept);
}

// The part of each cell of a field's map that no triangle draws, as points carrying its source area, so
// that the mass next to singularities and where the map expands strongly is still moved (each point a
// square of its image's size: fieldPointVertexText). A cell gives up to 8 x 8 points at the centres of
// the parts refineCell did not keep, fewer when many cells lose mass: a pass draws at most 16 points a
// cell of the mesh (each costs three evaluations of the map, a triangle's vertex one) and at most
// maxLostPoints (large points cost llvmpipe their fragments).
constexpr int maxLostPoints = 1 << 17;

static void lostMassAsPoints(soundMesh& s, int side) {
    const size_t cells = s.kept.size();
    size_t losing = 0;
    for (float k : s.kept) losing += k < 1;
    const int fine = 1 << refinementDepth;
    const double budget = std::clamp(16.0 * side * side, 4096.0, double(maxLostPoints));
    const int n = losing ? std::clamp(int(std::sqrt(budget / double(losing))), 1, fine) : 1;
    const float cellArea = 1.0f / (float(side) * float(side));
    s.pointSide = 1.0f / float(side * n);
    s.lostStart.assign(cells + 1, 0);
    s.lost.clear();
    s.lostArea.clear();
    std::vector<uint8_t> drawn(size_t(fine) * fine);
    for (size_t c = 0; c < cells; c++) {
        s.lostStart[c] = uint32_t(s.lost.size());
        if (s.kept[c] >= 1) continue;
        const int j = int(c % size_t(side)), k = int(c / size_t(side));
        // Which of the cell's finest parts its kept triangles (six points a part) cover.
        std::fill(drawn.begin(), drawn.end(), 0);
        for (uint32_t v = s.refinedStart[c]; v < s.refinedStart[c + 1]; v += 6) {
            auto at = [&](float t, int origin) { return int(std::lround((t * side - origin) * fine)); };
            const vec2 &lo = s.refined[v], &hi = s.refined[v + 2];
            for (int b = at(lo.y, k); b < at(hi.y, k); b++)
                for (int a = at(lo.x, j); a < at(hi.x, j); a++) drawn[size_t(b) * fine + size_t(a)] = 1;
        }
        for (int b = 0; b < n; b++)
            for (int a = 0; a < n; a++) {
                // A point stands for the finest parts of its square that are not drawn.
                const int step = fine / n;
                int missing = 0;
                for (int y = b * step; y < (b + 1) * step; y++)
                    for (int x = a * step; x < (a + 1) * step; x++)
                        missing += !drawn[size_t(y) * fine + size_t(x)];
                if (!missing) continue;
                s.lost.push_back({(j + (a + 0.5f) / n) / side, (k + (b + 0.5f) / n) / side});
                s.lostArea.push_back(cellArea * float(missing) / float(fine * fine));
            }
    }
    s.lostStart.back() = uint32_t(s.lost.size());
}

static const soundMesh& soundCells(int i, const xForm& m, int side, float maxSpan, float tolerance) {
    if (soundOf.size() <= size_t(i)) soundOf.resize(i + 1);
    soundMesh& s = soundOf[size_t(i)];
    if (s.frame != renderCount || s.cells.size() != size_t(side) * side || s.maxSpan != maxSpan ||
        s.tolerance != tolerance) {
        s.frame = renderCount;
        s.maxSpan = maxSpan;
        s.tolerance = tolerance;
        s.refined.clear();
        if (!m.isFieldMap()) {
            s.cells.resize(size_t(side) * side);
            for (int k = 0; k < side; k++)
                for (int j = 0; j < side; j++)
                    s.cells[size_t(k) * side + j] = cellImageIsSound(m, side, j, k);
            return s;
        }
        std::vector<uint8_t> verdicts = fieldCellVerdicts(m, side, maxSpan, tolerance);
        s.cells.assign(verdicts.size(), 0);
        s.kept.assign(verdicts.size(), 0);
        s.refinedStart.assign(verdicts.size() + 1, 0);
        // The parts' tests cost at most 64 times the cells' own for a sum of three variations (fewer for
        // more): a map unsound nearly everywhere would otherwise take many seconds a level.
        long checks = 192L * side * side / std::max<long>(3, long(m.terms.size()));
        for (size_t c = 0; c < verdicts.size(); c++) {
            s.refinedStart[c] = uint32_t(s.refined.size());
            s.cells[c] = verdicts[c] == sound;
            s.kept[c] = s.cells[c];
            if (verdicts[c] != unsound && verdicts[c] != curved) continue;
            int j = int(c % size_t(side)), k = int(c / size_t(side));
            for (int b = 0; b < 2; b++)
                for (int a = 0; a < 2; a++)
                    refineCell(m, 2 * side, 2 * j + a, 2 * k + b, refinementDepth - 1, maxSpan, tolerance,
                               verdicts[c] == curved, s.refined, checks, 0.25f, s.kept[c]);
        }
        s.refinedStart.back() = uint32_t(s.refined.size());
        lostMassAsPoints(s, side);
    }
    return s;
}

void prepareForwardMaps() {
    preparedFor = 0;
    int side = forwardMeshSide(passLevel());
    meshOfSide(side);
    if (!cullEmptyCells) return;
    std::vector<uint8_t> cells = occupiedCells(side);
    if (std::all_of(cells.begin(), cells.end(), [](uint8_t c) { return c != 0; }))
        return; // the strip as it is
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    cellIndices = stripTriangles(side, cells);
    forwardCellsSkipped += cells.size() - cellIndices.size() / 6;
    preparedCells = std::move(cells);
    preparedFor = GLuint(bound);
    preparedSide = side;
}

// Below the top level a field frame's meshes have this share of the top level's side. The top level's
// passes draw the picture, and its last pass plots it; a lower level only brings the density near
// enough for the next level's passes, yet at one side for every level the six lower levels of the
// default 5..11 took most of the budget. On the corpus flames of bench/field_flames.sh, 0.3 of the side
// within the same budget: coloured default seed 4 7.43 -> 6.54 dE and open seed 3 0.924 -> 0.953 in
// rank, the largest changes; default seed 7, whose top level already had 168 cells, lost most (0.821 ->
// 0.813 in rank, 8.83 -> 8.88 dE), and more at 0.15 and 0.08 (9.01 and 10.11 dE).
constexpr double lowerLevelMeshShare = 0.3;

// The mesh side at level k for a frame whose sides are at most side. With the field's maps in the list,
// lowerLevelMeshShare of it below the top and no finer than the level's texels (but always 64 a side,
// which costs next to nothing): their frames spend the triangle budget where the picture's detail is, at
// the top level. Quorrin's own maps draw every level at the one side, as they always have.
static int sideAtLevel(int side, int k, bool fieldMaps) {
    if (!fieldMaps) return side;
    if (k < lastLevel) side = std::max(1, int(side * lowerLevelMeshShare));
    return std::min(side, std::max(1 << k, 64));
}

int forwardMeshSide(int level) {
    int forwardMaps = 0, plottedMaps = 0; // meshes a pass draws, and the plotting pass
    for (size_t i = 0; i < xFormList.size(); i++) {
        if (xFormList[i].hasInverse() || foldedMap(i)) continue;
        forwardMaps += int(realisationsOf(xFormList[i]).size());
        plottedMaps += int(realisationsOf(xFormList[i], true).size());
    }
    const bool fieldMaps =
        std::any_of(xFormList.begin(), xFormList.end(), [](const xForm& m) { return m.isFieldMap(); });
    const double budget = forwardTriangleBudget;
    auto triangles = [&](int side) {
        double total = 0;
        for (int k = firstLevel; k <= lastLevel; k++) {
            int passes = k == firstLevel ? firstLevelIterations(iterPerLevel) : iterPerLevel;
            double n = sideAtLevel(side, k, fieldMaps);
            total += std::max(passes, 1) * n * n * 2.0 * std::max(forwardMaps, 1);
            if (k == lastLevel) total += n * n * 2.0 * (plottedMaps - forwardMaps);
        }
        return total;
    };
    int lo = 1, hi = std::max(vertexCount, 1); // the largest side within the budget
    while (lo < hi) {
        int mid = (lo + hi + 1) / 2;
        if (triangles(mid) <= budget)
            lo = mid;
        else
            hi = mid - 1;
    }
    static int reported = 0;
    if (lo < vertexCount && lo != reported)
        std::printf("Per-vertex: %d x %d cells per map instead of %d x %d, so that a frame draws at most "
                    "%.0f million triangles\n",
                    lo, lo, vertexCount, vertexCount, budget / 1e6);
    reported = lo < vertexCount ? lo : 0;
    return sideAtLevel(lo, std::clamp(level, firstLevel, lastLevel), fieldMaps);
}

int forwardMeshSide() { return forwardMeshSide(lastLevel); }

std::string forwardVertexText(const xForm& m) {
    // The density factor is taken at the mesh point's plane position, where the map is applied.
    return glslPrelude + m.getMapCode() +
           "// GLSL Vertex shader:\nvec2 applyMap(vec2 t) {\n\treturn TXfmPL(applyMap" + m.name +
           "(PLfmTX(t)));\n}\nvarying vec4 color; varying vec2 texcoords; void main(void) { "
           "texcoords=vec2(gl_Vertex); vec2 onscreen=applyMap(texcoords); "
           "color=getDensity(PLfmTX(texcoords))*gl_Color; gl_Position = gl_ProjectionMatrix * "
           "gl_ModelViewMatrix * vec4(onscreen,0,1); }";
}

// A field's map in the conserving iteration: each triangle carries its mass exactly, its density scaled
// by its own source area over its image's area (from the texture coordinates' screen derivatives, which
// are constant over a triangle), so that a triangle over a fold (a sum of variations folds where any of
// them is singular, and its brightest lines are those folds) keeps its mass; cells over a singularity
// are still left out (fieldCellVerdict). A sliver whose image is 10^4 times smaller than its source
// (the factor grows without bound as a triangle's image goes flat) adds nothing, and neither does a
// fragment that is not a finite number: in floats the GLSL map can overflow where the CPU's doubles
// found the cell sound (cosh of a large argument), and one such texel spreads to the whole picture.
std::string fieldForwardVertexText(const xForm& m) {
    return glslPrelude + m.getMapCode() + "vec2 applyMap(vec2 t) {\n\treturn TXfmPL(applyMap" + m.name +
           "(PLfmTX(t)));\n}\nvarying vec4 color; varying vec2 texcoords; void main(void) { "
           "texcoords=vec2(gl_Vertex); vec2 onscreen=applyMap(texcoords); color=gl_Color; gl_Position = "
           "gl_ProjectionMatrix * gl_ModelViewMatrix * vec4(onscreen,0,1); }";
}

// The points of a field map's lost mass: each a square as large as the image of the source square it
// stands for (pointSide, from the map's own differences; between 1 and maxPointTexels texels a side),
// so that its mass is spread as a triangle's would be instead of piling up in one texel.
constexpr float maxPointTexels = 32;

std::string fieldPointVertexText(const xForm& m) {
    const std::string most = std::to_string(maxPointTexels);
    // Where the map shrinks a source texel below a target texel the splat points move the mass. A point
    // judges that, and sizes its square, by the map's area factor at its centre, from differences a
    // sixteenth of its side apart as the splat points judge theirs (one-sided: the centre's image is at
    // hand, and llvmpipe runs vertex shaders on one thread). Judged by the image of its whole square, a
    // point for several texels took some of the splat points' or left some of its own to neither.
    const std::string pointsTake =
        splattingContractions() ? "*(texels*texels<pointSide*pointSide*sourceTexelCount?0.0:1.0)" : "";
    return glslPrelude + m.getMapCode() + "uniform float targetTexels;\n" + squareImageText(m) +
           "uniform float pointSide; uniform float sourceTexelCount; varying vec4 color; varying "
           "vec2 texcoords; varying float footprint; void main(void) { texcoords=vec2(gl_Vertex); vec2 "
           "onscreen=imageOf(texcoords); float e=0.0625*pointSide; vec2 a=(imageOf(texcoords+vec2(e,0.0))-"
           "onscreen)*16.0, b=(imageOf(texcoords+vec2(0.0,e))-onscreen)*16.0; float "
           "texels=sqrt(abs(a.x*b.y-a.y*b.x)*targetTexels); float side=texels<" +
           most + "?max(floor(texels+0.5),1.0):" + most +
           "; gl_PointSize=side; footprint=side*side; color=gl_Color" + pointsTake +
           "; gl_Position = gl_ProjectionMatrix * "
           "gl_ModelViewMatrix * vec4(onscreen,0,1); }";
}

// With the field's colour (render/field_colour.h) the source's channels are mixed by the map's colour
// update first (mixColour); without it they pass as they are (the mix a fragment cost the grey iteration a
// tenth of its time). massFactor is the texels of the target over those the source area of
// the fragment's triangle or point covers.
static std::string fieldForwardFragment(const std::string& declarations, const std::string& massFactor,
                                        const std::string& read, bool colour) {
    const std::string source = colour ? "mixColour(colourMix," + read + ")" : read;
    return "varying vec4 color; varying vec2 texcoords; uniform sampler2D tex; uniform float targetTexels; " +
           std::string(colour ? "uniform vec4 colourMix[3]; " + colourMixText() : "") + declarations +
           " void main(void) { " + massFactor + " vec4 s=" + source +
           "; vec4 v=color*s*k; "
           "gl_FragColor=vec4(v.x<1.0e30?v.x:0.0,v.y<1.0e30?v.y:0.0,v.z<1.0e30?v.z:0.0,v.w<1.0e30?v.w:0.0); "
           "}";
}

// A triangle's fragment reads the source over the area it stands for: through the source's mipmaps, at
// the level whose texels have the source area of one target texel (from the same derivatives that give
// its mass; exact, as a triangle's texture coordinates are affine in it). Where the map contracts, one
// point sample a fragment would hit or miss the source's thin curves by where the fragments fall: the
// curves came out dotted, and four maps shrinking to a tenth lost all their mass.
std::string fieldForwardFragmentText(const xForm& m, bool colour) {
    // A fragment over more than a source texel is the points' (render/splat_pass.h) when they move the
    // contractions. Near that bound the points' own judgement decides, the map's exact factor: the
    // triangle's is its mean over a cell many texels wide, and where the two fell on either side of it
    // the mass went to neither (thin dark slivers along the line where the map shrinks a texel to one).
    // Only within a factor of 8 of it, though llvmpipe evaluates the map four more times in every
    // fragment all the same (its fragments run in groups that take a branch if any one of them does).
    const std::string massFactor =
        "vec2 dx=dFdx(texcoords), dy=dFdy(texcoords); float "
        "area=abs(dx.x*dy.y-dx.y*dy.x); float k=area*targetTexels; k=k<1.0e4?k:0.0;";
    const std::string read = "texture2DLod(tex,texcoords,0.5*log2(max(area*sourceTexelCount,1.0)))";
    if (!splattingContractions())
        return fieldForwardFragment("uniform float sourceTexelCount;", massFactor, read, colour);
    return fieldForwardFragment(
        "uniform float sourceTexelCount;\n" + glslPrelude + m.getMapCode() + squareImageText(m),
        massFactor + " float r=area*sourceTexelCount; bool points=r>1.0; if (r>0.125&&r<8.0) "
                     "points=squareImage(texcoords,inversesqrt(sourceTexelCount))<1.0; k=points?0.0:k;",
        read, colour);
}

std::string fieldPointFragmentText(bool colour) {
    return fieldForwardFragment("varying float footprint;", "float k=targetTexels/footprint;",
                                "texture2D(tex,texcoords)", colour);
}

bool readsThroughMipmaps(const xForm& m) {
    return (m.isFieldMap() || fieldColourInTexture()) && conserveMass;
}

static GLhandleARB buildForwardProgram(const xForm& m, bool points) {
    if (points)
        return buildProgram(printShaderCode("per-vertex points", fieldPointVertexText(m)).c_str(),
                            fieldPointFragmentText(fieldColourInTexture()).c_str());
    if (readsThroughMipmaps(m))
        return buildProgram(printShaderCode("per-vertex maps", fieldForwardVertexText(m)).c_str(),
                            fieldForwardFragmentText(m, fieldColourInTexture()).c_str());
    std::string printed =
        printShaderCode("per-vertex maps", forDensityStorage(forwardVertexText(m), densityText::forwardMesh));
    return buildProgram(printed.c_str(),
                        "varying vec4 color; varying vec2 texcoords; uniform sampler2D tex; void "
                        "main(void) { gl_FragColor = color*texture2D(tex,texcoords); }");
}

// Makes program current with the uniforms every forward program of m shares (the target's texels and
// the colour mix are a field map's alone: -1 locations for the others); the target's side, for the
// mesh's tolerance and the points' sizes.
static int useForwardProgram(GLhandleARB program, const xForm& m) {
    glUseProgramObjectARB(program);
    glUniform1iARB(glGetUniformLocationARB(program, "tex"), 0);
    uploadTexparams(program);
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    GLint texels = glGetUniformLocationARB(program, "targetTexels");
    if (texels >= 0) glUniform1fARB(texels, float(viewport[2]) * float(viewport[3]));
    GLint sourceTexels = glGetUniformLocationARB(program, "sourceTexelCount");
    if (sourceTexels >= 0) {
        GLint width = 0, height = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
        glUniform1fARB(sourceTexels, float(width) * float(height));
    }
    GLint mix = glGetUniformLocationARB(program, "colourMix");
    uploadColourMix(mix, colourMixOf(m));
    return viewport[2];
}

// The plotting pass draws each point of lost mass as split x split points, each for a part of its
// source square: the picture is that pass's images, and a point's square (up to maxPointTexels a side,
// many pixels where the texture frame is coarse) showed as a block where the chaos game draws the thin
// curves the square's mass is spread over. In the other passes the next maps spread the squares. A point
// costs llvmpipe about a microsecond to set up, so the split keeps a mesh's points within 4 x
// maxLostPoints: 4 x 4 for up to a quarter of maxLostPoints, 2 x 2 for up to maxLostPoints. That is
// for a sum of up to splitVariations variations (the field's files have up to five); a point evaluates
// the map three times, and a longer sum costs as many times more (64 variations on a random map's 96
// meshes took 12 s of points a frame), so it takes as many times fewer points.
constexpr int maxPlottedSplit = 4;
constexpr double splitVariations = 8;

// The points of a field map's lost mass (lostMassAsPoints), of the source's occupied cells when they
// were prepared, each with the colour times its source area, with their own program.
static void drawLostPoints(GLhandleARB program, const xForm& m, const soundMesh& sound, bool prepared,
                           vec4 colour) {
    auto drawn = [&](size_t c) { return !prepared || preparedCells[c]; };
    size_t count = 0;
    for (size_t c = 0; c + 1 < sound.lostStart.size(); c++)
        if (drawn(c)) count += sound.lostStart[c + 1] - sound.lostStart[c];
    if (!count) return;
    const double cost = std::max(1.0, double(m.terms.size()) / splitVariations);
    const int split = plottingPass ? std::clamp(int(std::sqrt(4.0 * maxLostPoints / (double(count) * cost))),
                                                1, maxPlottedSplit)
                                   : 1;
    const float part = sound.pointSide / float(split);
    std::vector<vec2> points;
    std::vector<vec4> colours;
    points.reserve(count * size_t(split * split));
    colours.reserve(count * size_t(split * split));
    for (size_t c = 0; c + 1 < sound.lostStart.size(); c++) {
        if (!drawn(c)) continue;
        for (uint32_t p = sound.lostStart[c]; p < sound.lostStart[c + 1]; p++) {
            const vec2 at = sound.lost[p];
            const vec4 share = colour * (sound.lostArea[p] / float(split * split));
            for (int b = 0; b < split; b++)
                for (int a = 0; a < split; a++) {
                    points.push_back(
                        {at.x + part * (a + 0.5f - 0.5f * split), at.y + part * (b + 0.5f - 0.5f * split)});
                    colours.push_back(share);
                }
        }
    }
    useForwardProgram(program, m);
    m.setUniforms(program);
    glUniform1fARB(glGetUniformLocationARB(program, "pointSide"), part);
    glEnable(GL_VERTEX_PROGRAM_POINT_SIZE);
    glEnableClientState(GL_COLOR_ARRAY);
    glColorPointer(4, GL_FLOAT, sizeof(vec4), colours.data());
    glVertexPointer(2, GL_FLOAT, sizeof(vec2), points.data());
    glDrawArrays(GL_POINTS, 0, GLsizei(points.size()));
    glDisableClientState(GL_COLOR_ARRAY);
    glDisable(GL_VERTEX_PROGRAM_POINT_SIZE);
    glColor4fv(&colour.x);
}

// Draws map m's mesh with the program built for it, in color, the realisations of a random map each
// with its share; soundSlot keys the cache of its sound cells.
static void drawMapMesh(const xForm& m, forwardPrograms& programs, vec4 color, int soundSlot) {
    GLhandleARB program = programs.mesh;
    const int targetSide = useForwardProgram(program, m);

    const std::vector<vec2>& strip = meshOfSide(forwardMeshSide(passLevel()));
    // One array draw: immediate mode spent more on recording millions of vertices than on drawing them.
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(2, GL_FLOAT, sizeof(vec2), strip.data());
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    const bool prepared = preparedFor == GLuint(bound) && preparedSide == meshSize;
    const int count = m.realisationCount(plottingPass);
    const std::vector<realisationShare> shares = realisationsOf(m, plottingPass);
    for (const realisationShare& share : shares) {
        const int k = share.realisation;
        xForm realised = m;
        realised.realisation = k;
        realised.realisations = count;
        realised.setUniforms(program);
        vec4 c = color * share.share;
        glColor4fv(&c.x);
        if (conserveMass) {
            // Density is added, not its logarithm, so a triangle stretched over a fold or a singularity
            // would paint a block of nonsense over the picture: such cells are left out. (A field map's
            // cell counts as next to a singularity when its image spans a sixteenth of the texture.)
            const soundMesh& sound = soundCells(soundSlotOf(soundSlot, k, count), realised, meshSize,
                                                1.0f / 16, curveTexels / float(targetSide));
            std::vector<uint8_t> cells = sound.cells;
            if (m.isFieldMap() && prepared && targetSide == 1 << lastLevel) {
                double lit = 0, lost = 0;
                for (size_t c = 0; c < cells.size(); c++)
                    if (preparedCells[c]) lit++, lost += 1 - sound.kept[c];
                if (leftOutOf.size() <= size_t(soundSlot)) leftOutOf.resize(size_t(soundSlot) + 1, 0);
                if (k == 0) leftOutOf[size_t(soundSlot)] = 0;
                leftOutOf[size_t(soundSlot)] =
                    std::max(leftOutOf[size_t(soundSlot)], lit > 0 ? lost / lit : 0);
            }
            if (prepared)
                for (size_t c = 0; c < cells.size(); c++) cells[c] = cells[c] && preparedCells[c];
            std::vector<GLuint> indices = stripTriangles(meshSize, cells);
            glDrawElements(GL_TRIANGLES, GLsizei(indices.size()), GL_UNSIGNED_INT, indices.data());
            if (!sound.refined.empty()) {
                std::vector<vec2> parts;
                const std::vector<vec2>* drawn = &sound.refined;
                if (prepared) {
                    for (size_t c = 0; c < cells.size(); c++)
                        if (preparedCells[c])
                            parts.insert(parts.end(), sound.refined.begin() + sound.refinedStart[c],
                                         sound.refined.begin() + sound.refinedStart[c + 1]);
                    drawn = &parts;
                }
                glVertexPointer(2, GL_FLOAT, sizeof(vec2), drawn->data());
                glDrawArrays(GL_TRIANGLES, 0, GLsizei(drawn->size()));
                glVertexPointer(2, GL_FLOAT, sizeof(vec2), strip.data());
            }
            if (!sound.lost.empty()) {
                if (!programs.points) programs.points = buildForwardProgram(m, true);
                drawLostPoints(programs.points, realised, sound, prepared, c);
                glUseProgramObjectARB(program);
                glVertexPointer(2, GL_FLOAT, sizeof(vec2), strip.data());
            }
        } else if (prepared) {
            glDrawElements(GL_TRIANGLES, GLsizei(cellIndices.size()), GL_UNSIGNED_INT, cellIndices.data());
        } else {
            glDrawArrays(GL_TRIANGLE_STRIP, 0, GLsizei(strip.size()));
        }
    }
    glDisableClientState(GL_VERTEX_ARRAY);
    glUseProgramObjectARB(0);
}

std::vector<double> leftOutOf;
double forwardTriangleBudget = maxForwardTrianglesPerFrame;

std::vector<std::string> leftOutNotes() {
    std::vector<std::string> notes;
    for (size_t i = 0; i < leftOutOf.size() && i <= xFormList.size(); i++) {
        if (!(leftOutOf[i] > 0.05)) continue;
        char note[240];
        std::snprintf(
            note, sizeof note,
            "%s moves %.0f %% of the lit cells of its forward mesh as points, where singularities or "
            "strong stretching make its triangles unsound: coarser there (the chaos game, --quality, is "
            "exact)",
            i < xFormList.size() ? ("map " + std::to_string(i)).c_str() : "the final transform",
            100 * leftOutOf[i]);
        notes.push_back(note);
    }
    return notes;
}

// The programs for m, built again when the map's text or the iteration changed.
static forwardPrograms& programsFor(forwardPrograms& p, const xForm& m) {
    // The colour takes the field's program, and the splat points change its texts.
    const int storage = conserveMass + 2 * fieldColourInTexture() + 4 * splattingContractions();
    if (!p.mesh || !sameShaderText(p.builtFor, m) || p.builtStorage != storage) {
        GLhandleARB built = buildForwardProgram(m, false); // a failed build leaves the cache as it was
        if (p.mesh) glDeleteObjectARB(p.mesh);
        if (p.points) glDeleteObjectARB(p.points);
        p = {built, 0, m, storage};
    }
    return p;
}

void renderForwardMap(int i) {
    std::vector<forwardPrograms>& cache = plottingMoments() ? momentPlottingPrograms : programs;
    if (cache.size() <= size_t(i)) cache.resize(size_t(i) + 1);
    const xForm& m = xFormList[size_t(i)];
    drawMapMesh(m, programsFor(cache[size_t(i)], m), mapColor(i), i);
}

void renderFinalMap() {
    static forwardPrograms finalPrograms[2];
    // Its sound cells are kept in the slot after the list's.
    drawMapMesh(finalMap, programsFor(finalPrograms[plottingMoments() ? 1 : 0], finalMap), {1, 1, 1, 1},
                int(xFormList.size()));
}
