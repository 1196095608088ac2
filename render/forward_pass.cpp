#include "render/forward_pass.h"
#include "render/conserving_iteration.h"
#include "app/settings.h"
#include "ifs/ifs_list.h"
#include "render/inverse_pass.h"
#include "render/render_ifs.h"
#include "render/source_support.h"
#include "shaders/glsl_prelude.h"
#include "shaders/program.h"
#include <algorithm>
#include <cmath>
#include <cstdio>

// One program per list position, grown with the list, each remembering the map it was built for.
static std::vector<GLhandleARB> programs;
static std::vector<xForm> builtFor;
static std::vector<int> builtStorage; // the iteration (conserveMass) each was built for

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

static std::vector<vec2> mesh;
static int meshSize = 0;

static const std::vector<vec2>& meshOfSide(int side) {
    if (meshSize != side) {
        meshSize = side;
        mesh = forwardMesh(side);
        if (side < vertexCount)
            std::printf("Per-vertex: %d x %d cells per map instead of %d x %d, so that a frame draws at most "
                        "%.0f million triangles\n",
                        side, side, vertexCount, vertexCount, maxForwardTrianglesPerFrame / 1e6);
    }
    return mesh;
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

// The sound cells of each list position's map for the frame being rendered (the maps and the texture
// frame stay put during a frame).
static std::vector<std::vector<uint8_t>> soundOf;
static std::vector<unsigned> soundFrame;

static const std::vector<uint8_t>& soundCells(int i, const xForm& m, int side) {
    if (soundOf.size() <= size_t(i)) {
        soundOf.resize(i + 1);
        soundFrame.resize(i + 1, 0);
    }
    std::vector<uint8_t>& cells = soundOf[i];
    if (soundFrame[i] != renderCount || cells.size() != size_t(side) * side) {
        soundFrame[i] = renderCount;
        cells.resize(size_t(side) * side);
        for (int k = 0; k < side; k++)
            for (int j = 0; j < side; j++) cells[size_t(k) * side + j] = cellImageIsSound(m, side, j, k);
    }
    return cells;
}

void prepareForwardMaps() {
    preparedFor = 0;
    int side = forwardMeshSide();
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

int forwardMeshSide() {
    int forwardMaps = 0;
    for (const xForm& m : xFormList) forwardMaps += !m.hasInverse();
    double passes = double(std::max(lastLevel - firstLevel + 1, 1)) * std::max(iterPerLevel, 1);
    double side = std::sqrt(maxForwardTrianglesPerFrame / (2.0 * std::max(forwardMaps, 1) * passes));
    return std::max(1, std::min(vertexCount, int(side)));
}

std::string forwardVertexText(const xForm& m) {
    // The density factor is taken at the mesh point's plane position, where the map is applied.
    return glslPrelude + m.getMapCode() +
           "// GLSL Vertex shader:\nvec2 applyMap(vec2 t) {\n\treturn TXfmPL(applyMap" + m.name +
           "(PLfmTX(t)));\n}\nvarying vec4 color; varying vec2 texcoords; void main(void) { "
           "texcoords=vec2(gl_Vertex); vec2 onscreen=applyMap(texcoords); "
           "color=getDensity(PLfmTX(texcoords))*gl_Color; gl_Position = gl_ProjectionMatrix * "
           "gl_ModelViewMatrix * vec4(onscreen,0,1); }";
}

static GLhandleARB buildForwardProgram(const xForm& m) {
    std::string printed =
        printShaderCode("per-vertex maps", forDensityStorage(forwardVertexText(m), densityText::forwardMesh));
    return buildProgram(printed.c_str(),
                        "varying vec4 color; varying vec2 texcoords; uniform sampler2D tex; void "
                        "main(void) { gl_FragColor = color*texture2D(tex,texcoords); }");
}

void renderForwardMap(int i) {
    const xForm& m = xFormList[i];
    if (programs.size() <= size_t(i)) {
        programs.resize(i + 1, 0);
        builtFor.resize(i + 1);
        builtStorage.resize(i + 1);
    }
    GLhandleARB& program = programs[i];
    if (!program || !sameShaderText(builtFor[i], m) || builtStorage[i] != conserveMass) {
        builtFor[i] = m;
        builtStorage[i] = conserveMass;
        if (program) glDeleteObjectARB(program);
        program = buildForwardProgram(m);
    }
    glUseProgramObjectARB(program);
    glUniform1iARB(glGetUniformLocationARB(program, "tex"), 0);
    uploadTexparams(program);
    m.setUniforms(program);
    vec4 color = mapColor(i);
    glColor4fv(&color.x);

    const std::vector<vec2>& strip = meshOfSide(forwardMeshSide());
    // One array draw: immediate mode spent more on recording millions of vertices than on drawing them.
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(2, GL_FLOAT, sizeof(vec2), strip.data());
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    const bool prepared = preparedFor == GLuint(bound) && preparedSide == meshSize;
    if (conserveMass) {
        // Density is added, not its logarithm, so a triangle stretched over a fold or a singularity
        // would paint a block of nonsense over the picture: such cells are left out.
        std::vector<uint8_t> cells = soundCells(i, m, meshSize);
        if (prepared)
            for (size_t c = 0; c < cells.size(); c++) cells[c] = cells[c] && preparedCells[c];
        std::vector<GLuint> indices = stripTriangles(meshSize, cells);
        glDrawElements(GL_TRIANGLES, GLsizei(indices.size()), GL_UNSIGNED_INT, indices.data());
    } else if (prepared) {
        glDrawElements(GL_TRIANGLES, GLsizei(cellIndices.size()), GL_UNSIGNED_INT, cellIndices.data());
    } else {
        glDrawArrays(GL_TRIANGLE_STRIP, 0, GLsizei(strip.size()));
    }
    glDisableClientState(GL_VERTEX_ARRAY);
    glUseProgramObjectARB(0);
}
