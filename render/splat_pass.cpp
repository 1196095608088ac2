#include "render/splat_pass.h"
#include "app/settings.h"
#include "ifs/field_variations.h"
#include "ifs/xform.h"
#include "render/field_colour.h"
#include "render/inverse_pass.h"
#include "render/render_target.h"
#include "render/source_support.h"
#include "shaders/glsl_prelude.h"
#include "shaders/program.h"
#include <algorithm>
#include <vector>

bool splattingContractions() { return conserveMass && splatContractions; }

std::string splatImagesText(const xForm& m) {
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
    return glslPrelude + code +
           "uniform sampler2D tex; uniform float pointSide, targetTexels, sourceSide, passSeed, subPoints; "
           "uniform vec2 offset; varying vec2 destcoords;\n"
           "float pointDraw(vec3 p) { p=fract(p*0.1031); p+=dot(p,p.zyx+31.32); return fract((p.x+p.y)*p.z); "
           "}\n" +
           squareImageText(m) +
           "void main(void) { gl_FragColor=vec4(-1.0); if (!(texture2D(tex,destcoords).x>0.0)) return; vec2 "
           "s=destcoords+offset; " +
           fill +
           "vec2 r=imageOf(s); float texelImage=squareImage(s,pointSide)*subPoints; if (texelImage<1.0 && "
           "abs(r.x-0.5)<=0.5 && abs(r.y-0.5)<=0.5) gl_FragColor=vec4(r,0.0,1.0); }";
}

// The image's area is the map's area factor at the point, from central differences a sixteenth of the
// square's side apart, as the inverse pass judges its samples by the exact factor: differences a whole
// texel apart drew a map that turns within a texel (swirl, far out in a coarse frame) as a sliver of the
// wrong area, and its texels went to neither side or to both.
std::string squareImageText(const xForm& m) {
    return "vec2 imageOf(vec2 s) { return TXfmPL(applyMap" + m.name +
           "(PLfmTX(s))); }\n"
           "float squareImage(vec2 s, float side) { float e=0.0625*side; vec2 "
           "a=(imageOf(s+vec2(e,0.0))-imageOf(s-vec2(e,0.0)))*8.0, "
           "b=(imageOf(s+vec2(0.0,e))-imageOf(s-vec2(0.0,e)))*8.0; "
           "return abs(a.x*b.y-a.y*b.x)*targetTexels; }\n";
}

// Each point where its image lies (off the target, beyond the near plane, where it is not drawn), with
// the texel's channels mixed by the map's colour update; or, premixed, with the texel's channels as a
// fragment pass mixed them (the plotted moments' tint, which took most of the plotting pass's time in
// llvmpipe's vertex shaders, run on one thread).
static std::string pointsVertexText(bool premixed) {
    return std::string("uniform sampler2D tex, images, mixed; uniform vec4 colourMix[3]; uniform float "
                       "massFactor; varying vec4 color;\n") +
           (premixed ? "" : colourMixText()) +
           "\nvoid main(void) { vec2 t=vec2(gl_Vertex); vec4 r=texture2DLod(images,t,0.0); color=vec4(0.0); "
           "gl_Position=vec4(0.0,0.0,-2.0,1.0); if (r.w>0.0) { color=" +
           (premixed ? "texture2DLod(mixed,t,0.0)" : "mixColour(colourMix,texture2DLod(tex,t,0.0))") +
           "*gl_Color*massFactor; gl_Position=gl_ProjectionMatrix*gl_ModelViewMatrix*vec4(r.xy,0.0,1.0); } }";
}

// The source's texels mixed by the map's colour update, for the premixed points.
static std::string premixText() {
    return "uniform sampler2D tex; uniform vec4 colourMix[3]; varying vec2 destcoords;\n" + colourMixText() +
           "\nvoid main(void) { gl_FragColor=mixColour(colourMix,texture2D(tex,destcoords)); }";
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
std::vector<splatProgram> imagePrograms;
GLhandleARB pointsPrograms[2] = {0, 0}; // the iteration's, and the premixed of the pass that plots moments
GLhandleARB premixProgram = 0;
GLuint imagesFramebuffer = 0, imagesTexture = 0, mixedTexture = 0;
int imagesSide = 0, mixedSide = 0; // the mixed texels only for the premixed points: 64 MB at level 11

// The centres of the texels of the pass's source's occupied cells, for every map of the pass, and the
// box of texels they span.
std::vector<vec2> litTexels;
int litBox[4] = {0, 0, 0, 0}; // x, y, width, height
unsigned passes = 0;          // the passes drawn so far, for the fresh draws

void findLitTexels(int sourceSide) {
    const int cellSide = std::min(256, sourceSide), per = sourceSide / cellSide;
    const std::vector<uint8_t> cells = occupiedCells(cellSide);
    litTexels.clear();
    int x0 = cellSide, y0 = cellSide, x1 = 0, y1 = 0;
    for (int cy = 0; cy < cellSide; cy++)
        for (int cx = 0; cx < cellSide; cx++) {
            if (!cells[size_t(cy) * cellSide + cx]) continue;
            x0 = std::min(x0, cx), y0 = std::min(y0, cy), x1 = std::max(x1, cx + 1),
            y1 = std::max(y1, cy + 1);
            for (int y = 0; y < per; y++)
                for (int x = 0; x < per; x++)
                    litTexels.push_back(
                        {(cx * per + x + 0.5f) / sourceSide, (cy * per + y + 0.5f) / sourceSide});
        }
    litBox[0] = x0 * per, litBox[1] = y0 * per, litBox[2] = (x1 - x0) * per, litBox[3] = (y1 - y0) * per;
}

// A side x side float texture for a pass's per-texel results (texture 0: made first).
void defineTexelTexture(GLuint& texture, int& definedSide, int side) {
    if (!texture) glGenTextures(1, &texture);
    if (side == definedSide) return;
    definedSide = side;
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F_ARB, side, side, 0, GL_RGBA, GL_FLOAT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
}

// The lit texels' box of the source, drawn by the bound program into texture (an images-sized target).
void drawOverLitBox(GLuint texture, int sourceSide) {
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, imagesFramebuffer);
    glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, texture, 0);
    glViewport(0, 0, sourceSide, sourceSide);
    glEnable(GL_SCISSOR_TEST);
    glScissor(litBox[0], litBox[1], litBox[2], litBox[3]);
    glDisable(GL_BLEND);
    drawTexturedRect(mat4(1.0f), {0, 0, 0.5f}, {1, 1, 0.5f});
    glDisable(GL_SCISSOR_TEST);
}

} // namespace

void beginSplatPass() {
    passes++;
    GLint sourceSide = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &sourceSide);
    litTexels.clear();
    if (sourceSide > 0) findLitTexels(sourceSide);
}

// The images go through a fragment pass, which llvmpipe shares out over its threads, and the points only
// fetch them: its vertex shaders run on the drawing thread, where the maps' three evaluations a point
// took most of a frame of millions of points (a corpus flame of six maps: 3.3 times the wall time of
// the gather, for 2.3 times its CPU).
void splatMap(const xForm& m, vec4 colour, int slot, int pointsPerSide) {
    if (imagePrograms.size() <= size_t(slot)) imagePrograms.resize(size_t(slot) + 1);
    splatProgram& p = imagePrograms[size_t(slot)];
    if (!p.program || !sameShaderText(p.builtFor, m)) {
        GLhandleARB built =
            buildProgram(inverseVertexText, printShaderCode("splat images", splatImagesText(m)).c_str());
        if (p.program) glDeleteObjectARB(p.program);
        p = {built, m};
    }
    const bool premixed = plottingMoments();
    GLhandleARB& pointsProgram = pointsPrograms[premixed ? 1 : 0];
    if (!pointsProgram) pointsProgram = buildProgram(pointsVertexText(premixed).c_str(), splatFragmentText);
    if (premixed && !premixProgram) premixProgram = buildProgram(inverseVertexText, premixText().c_str());
    GLint bound = 0, sourceSide = 0, viewport[4], target = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &sourceSide);
    glGetIntegerv(GL_VIEWPORT, viewport);
    glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &target);
    if (sourceSide < 1 || litTexels.empty()) return;
    if (!imagesFramebuffer) glGenFramebuffersEXT(1, &imagesFramebuffer);
    defineTexelTexture(imagesTexture, imagesSide, sourceSide);
    if (premixed) defineTexelTexture(mixedTexture, mixedSide, sourceSide);
    glBindTexture(GL_TEXTURE_2D, GLuint(bound));

    const double targetTexels = double(viewport[2]) * viewport[3],
                 sourceTexels = double(sourceSide) * sourceSide;
    const int n = std::clamp(pointsPerSide, 1, 2 * plottedSplatPoints);
    GLhandleARB images = p.program;
    glUseProgramObjectARB(images);
    glUniform1iARB(glGetUniformLocationARB(images, "tex"), 0);
    uploadTexparams(images);
    m.setUniforms(images);
    glUniform1fARB(glGetUniformLocationARB(images, "targetTexels"), float(targetTexels));
    glUniform1fARB(glGetUniformLocationARB(images, "subPoints"), float(n * n));
    glUniform1fARB(glGetUniformLocationARB(images, "sourceSide"), float(sourceSide));
    glUniform1fARB(glGetUniformLocationARB(images, "pointSide"), 1.0f / float(sourceSide * n));
    glUniform1fARB(glGetUniformLocationARB(images, "passSeed"), float(passes % 4096) * 3.0f + float(slot));
    if (premixed) {
        glUseProgramObjectARB(premixProgram);
        glUniform1iARB(glGetUniformLocationARB(premixProgram, "tex"), 0);
        uploadColourMix(glGetUniformLocationARB(premixProgram, "colourMix"), colourMixOf(m));
        drawOverLitBox(mixedTexture, sourceSide);
    }
    glUseProgramObjectARB(pointsProgram);
    glUniform1iARB(glGetUniformLocationARB(pointsProgram, "tex"), 0);
    glUniform1iARB(glGetUniformLocationARB(pointsProgram, "images"), 1);
    glUniform1iARB(glGetUniformLocationARB(pointsProgram, "mixed"), 2);
    if (!premixed) uploadColourMix(glGetUniformLocationARB(pointsProgram, "colourMix"), colourMixOf(m));
    glUniform1fARB(glGetUniformLocationARB(pointsProgram, "massFactor"),
                   float(targetTexels / sourceTexels / (n * n)));

    const GLboolean blending = glIsEnabled(GL_BLEND);
    glPointSize(1);
    glDisable(GL_VERTEX_PROGRAM_POINT_SIZE);
    glVertexPointer(2, GL_FLOAT, sizeof(vec2), litTexels.data());
    for (int b = 0; b < n; b++)
        for (int a = 0; a < n; a++) {
            // The images of this point of every lit texel, over the lit texels' box of the source.
            glUseProgramObjectARB(images);
            glUniform2fARB(glGetUniformLocationARB(images, "offset"), ((a + 0.5f) / n - 0.5f) / sourceSide,
                           ((b + 0.5f) / n - 0.5f) / sourceSide);
            drawOverLitBox(imagesTexture, sourceSide);
            // The points, added into the target.
            glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, GLuint(target));
            glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
            glEnable(GL_BLEND);
            glUseProgramObjectARB(pointsProgram);
            glActiveTextureARB(GL_TEXTURE2_ARB);
            glBindTexture(GL_TEXTURE_2D, premixed ? mixedTexture : 0);
            glActiveTextureARB(GL_TEXTURE1_ARB);
            glBindTexture(GL_TEXTURE_2D, imagesTexture);
            glActiveTextureARB(GL_TEXTURE0_ARB);
            glColor4fv(&colour.x);
            glEnableClientState(GL_VERTEX_ARRAY);
            glDrawArrays(GL_POINTS, 0, GLsizei(litTexels.size()));
            glDisableClientState(GL_VERTEX_ARRAY);
            glActiveTextureARB(GL_TEXTURE2_ARB);
            glBindTexture(GL_TEXTURE_2D, 0);
            glActiveTextureARB(GL_TEXTURE1_ARB);
            glBindTexture(GL_TEXTURE_2D, 0);
            glActiveTextureARB(GL_TEXTURE0_ARB);
        }
    if (!blending) glDisable(GL_BLEND);
    glColor4f(1, 1, 1, 1);
    glUseProgramObjectARB(0);
}
