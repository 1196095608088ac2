#include "render/splat_pass.h"
#include "app/settings.h"
#include "ifs/field_variations.h"
#include "ifs/xform.h"
#include "render/field_colour.h"
#include "render/source_support.h"
#include "shaders/glsl_prelude.h"
#include "shaders/program.h"
#include <algorithm>
#include <vector>

bool splattingContractions() { return conserveMass && splatContractions; }

std::string splatVertexText(const xForm& m) {
    std::string code = m.getMapCode();
    const std::string& n = m.name;
    // Fresh draws: the map's draws become a variable each point fills from a hash of where it is, the
    // pass and the draw's number (hash13 of "Hash without Sine", D. Hoskins: no trigonometry, whose
    // large arguments lose their precision in floats).
    const int draws = m.isFieldMap() ? drawsOf(m.terms) : 0;
    std::string fill;
    const std::string uniformDraws = "uniform float fd" + n + "[";
    if (draws && code.find(uniformDraws) != std::string::npos) {
        code.replace(code.find(uniformDraws), uniformDraws.size(), "float fd" + n + "[");
        fill = "for (int j=0;j<" + std::to_string(draws) + ";j++) fd" + n +
               "[j]=pointDraw(vec3(s*sourceSide*" + std::to_string(2 * plottedSplatPoints) +
               ".0,passSeed+17.0*float(j))); ";
    }
    return glslPrelude + code + colourMixText +
           "uniform sampler2D tex; uniform vec4 colourMix[3]; uniform float massFactor, pointSide, "
           "targetTexels, sourceSide, passSeed, subPoints; uniform vec2 offset; varying vec4 color;\n"
           "float pointDraw(vec3 p) { p=fract(p*0.1031); p+=dot(p,p.zyx+31.32); return fract((p.x+p.y)*p.z); "
           "}\nvec2 imageOf(vec2 s) { return TXfmPL(applyMap" +
           n + "(PLfmTX(s))); }\n" +
           // Off the target (beyond the near plane) unless drawn; an empty texel skips the map.
           "void main(void) { vec4 d=texture2DLod(tex,vec2(gl_Vertex),0.0); color=vec4(0.0); "
           "gl_Position=vec4(0.0,0.0,-2.0,1.0); if (!(d.x>0.0)) return; vec2 s=vec2(gl_Vertex)+offset; " +
           fill +
           "vec2 r=imageOf(s); vec2 a=imageOf(s+vec2(pointSide,0.0))-r, b=imageOf(s+vec2(0.0,pointSide))-r; "
           "float texelImage=abs(a.x*b.y-a.y*b.x)*targetTexels*subPoints; if (texelImage<1.0 && "
           "abs(r.x-0.5)<=0.5 && abs(r.y-0.5)<=0.5) { color=mixColour(colourMix,d)*gl_Color*massFactor; "
           "gl_Position=gl_ProjectionMatrix*gl_ModelViewMatrix*vec4(r,0.0,1.0); } }";
}

// A fragment that is not a finite number adds nothing: one such texel spreads to the whole picture.
static const char* const splatFragmentText =
    "varying vec4 color; void main(void) { vec4 v=color; "
    "gl_FragColor=vec4(v.x<1.0e30?v.x:0.0,v.y<1.0e30?v.y:0.0,v.z<1.0e30?v.z:0.0,v.w<1.0e30?v.w:0.0); }";

namespace {

struct splatProgram {
    GLhandleARB program = 0;
    xForm builtFor;
};
std::vector<splatProgram> programs;

// The centres of the texels of the bound source's occupied cells, for every map of a pass: found again
// when the source or its content (a new pass) changed.
std::vector<vec2> litTexels;
GLuint litTexelsOf = 0;
unsigned litTexelsPass = ~0u;
unsigned passes = 0; // the passes drawn so far, for the fresh draws and the cache

void findLitTexels(GLuint source, int sourceSide) {
    const int cellSide = std::min(256, sourceSide), per = sourceSide / cellSide;
    const std::vector<uint8_t> cells = occupiedCells(cellSide);
    litTexels.clear();
    for (int cy = 0; cy < cellSide; cy++)
        for (int cx = 0; cx < cellSide; cx++) {
            if (!cells[size_t(cy) * cellSide + cx]) continue;
            for (int y = 0; y < per; y++)
                for (int x = 0; x < per; x++)
                    litTexels.push_back(
                        {(cx * per + x + 0.5f) / sourceSide, (cy * per + y + 0.5f) / sourceSide});
        }
    litTexelsOf = source;
    litTexelsPass = passes;
}

} // namespace

void beginSplatPass() { passes++; }

void splatMap(const xForm& m, vec4 colour, int slot, int pointsPerSide) {
    if (programs.size() <= size_t(slot)) programs.resize(size_t(slot) + 1);
    splatProgram& p = programs[size_t(slot)];
    if (!p.program || !sameShaderText(p.builtFor, m)) {
        GLhandleARB built =
            buildProgram(printShaderCode("splat points", splatVertexText(m)).c_str(), splatFragmentText);
        if (p.program) glDeleteObjectARB(p.program);
        p = {built, m};
    }
    GLint bound = 0, sourceSide = 0, viewport[4];
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &sourceSide);
    glGetIntegerv(GL_VIEWPORT, viewport);
    if (sourceSide < 1) return;
    if (litTexelsOf != GLuint(bound) || litTexelsPass != passes) findLitTexels(GLuint(bound), sourceSide);
    if (litTexels.empty()) return;

    GLhandleARB program = p.program;
    glUseProgramObjectARB(program);
    glUniform1iARB(glGetUniformLocationARB(program, "tex"), 0);
    uploadTexparams(program);
    m.setUniforms(program);
    uploadColourMix(glGetUniformLocationARB(program, "colourMix"), colourMixOf(m));
    const double targetTexels = double(viewport[2]) * viewport[3],
                 sourceTexels = double(sourceSide) * sourceSide;
    const int n = std::clamp(pointsPerSide, 1, 2 * plottedSplatPoints);
    glUniform1fARB(glGetUniformLocationARB(program, "massFactor"),
                   float(targetTexels / sourceTexels / (n * n)));
    glUniform1fARB(glGetUniformLocationARB(program, "targetTexels"), float(targetTexels));
    glUniform1fARB(glGetUniformLocationARB(program, "subPoints"), float(n * n));
    glUniform1fARB(glGetUniformLocationARB(program, "sourceSide"), float(sourceSide));
    glUniform1fARB(glGetUniformLocationARB(program, "pointSide"), 1.0f / float(sourceSide * n));
    glUniform1fARB(glGetUniformLocationARB(program, "passSeed"), float(passes % 4096) * 3.0f + float(slot));
    glColor4fv(&colour.x);
    glPointSize(1);
    glDisable(GL_VERTEX_PROGRAM_POINT_SIZE);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(2, GL_FLOAT, sizeof(vec2), litTexels.data());
    for (int b = 0; b < n; b++)
        for (int a = 0; a < n; a++) {
            glUniform2fARB(glGetUniformLocationARB(program, "offset"), ((a + 0.5f) / n - 0.5f) / sourceSide,
                           ((b + 0.5f) / n - 0.5f) / sourceSide);
            glDrawArrays(GL_POINTS, 0, GLsizei(litTexels.size()));
        }
    glDisableClientState(GL_VERTEX_ARRAY);
    glColor4f(1, 1, 1, 1);
    glUseProgramObjectARB(0);
}
