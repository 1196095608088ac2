#include "render/forward_pass.h"
#include "render/conserving_iteration.h"
#include "app/settings.h"
#include "ifs/ifs_list.h"
#include "render/inverse_pass.h"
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

static GLhandleARB buildForwardProgram(const xForm& m) {
    // The density factor is taken at the mesh point's plane position, where the map is applied.
    std::string vertex = glslPrelude + m.getMapCode() +
                         "// GLSL Vertex shader:\nvec2 applyMap(vec2 t) {\n\treturn TXfmPL(applyMap" +
                         m.name +
                         "(PLfmTX(t)));\n}\nvarying vec4 color; varying vec2 texcoords; void main(void) { "
                         "texcoords=vec2(gl_Vertex); vec2 onscreen=applyMap(texcoords); "
                         "color=getDensity(PLfmTX(texcoords))*gl_Color; gl_Position = gl_ProjectionMatrix * "
                         "gl_ModelViewMatrix * vec4(onscreen,0,1); }";
    std::string printed = printShaderCode("per-vertex maps", forDensityStorage(vertex));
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
    if (preparedFor == GLuint(bound) && preparedSide == meshSize)
        glDrawElements(GL_TRIANGLES, GLsizei(cellIndices.size()), GL_UNSIGNED_INT, cellIndices.data());
    else
        glDrawArrays(GL_TRIANGLE_STRIP, 0, GLsizei(strip.size()));
    glDisableClientState(GL_VERTEX_ARRAY);
    glUseProgramObjectARB(0);
}
