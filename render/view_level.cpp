#include "render/view_level.h"
#include "app/settings.h"
#include "ifs/ifs_list.h"
#include "render/final_output.h"
#include "render/forward_pass.h"
#include "render/inverse_pass.h"
#include "render/render_target.h"
#include "render/source_support.h"
#include "shaders/glsl_prelude.h"
#include "shaders/map_code.h"
#include "shaders/program.h"
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

int viewLevel = 0;
int viewLevelPasses = 4;

namespace {

// The camera as the final output draws the plane: a 90 degree vertical field of view, the plane
// z = 0.5, world (x, y) showing plane point (x, -y), the drawn quad 100 units either way. planeOfView
// takes a view texture coordinate to the plane point it shows; viewOfPlane the other way.
const char* const cameraText =
    "uniform vec3 eye, eyeX, eyeY, eyeZ; uniform float aspect;\n"
    "bool planeOfView(vec2 s, out vec2 q) { vec3 d=-eyeZ+(2.0*s.x-1.0)*aspect*eyeX+(2.0*s.y-1.0)*eyeY; "
    "float t=(0.5-eye.z)/d.z; vec3 w=eye+t*d; q=vec2(w.x,-w.y); return t>0.0 && abs(q.x)<=100.0 && "
    "abs(q.y)<=100.0; }\n"
    "bool viewOfPlane(vec2 q, out vec2 s) { vec3 d=vec3(q.x,-q.y,0.5)-eye; float depth=-dot(d,eyeZ); "
    "s=0.5+0.5*vec2(dot(d,eyeX)/(depth*aspect),dot(d,eyeY)/depth); return depth>0.01 && s.x>=0.0 && "
    "s.x<=1.0 && s.y>=0.0 && s.y<=1.0; }\n";

// A preimage inside the view reads the view texture, one outside it the whole-plane texture.
std::string passText(const std::vector<xForm>& maps) {
    return inverseFragmentText(
        maps, {"uniform sampler2D viewTex;\n", cameraText,
               "\tvec2 s; if (viewOfPlane(p,s)) return exp2(texture2D(viewTex,s)*20.0)-1.0;\n\treturn "
               "exp2(texture2D(tex,TXfmPL(p))*20.0)-1.0;\n",
               "void main(void) { vec2 q; gl_FragColor = planeOfView(destcoords,q) ? sum_inverses(q) : "
               "vec4(0.0); }"});
}

// The classic operator does not keep the density's scale (its maps' colours are the exposure times
// their weights), so each pass would brighten or dim the view against the tone the pyramid's picture
// was tuned for: the passes' result is scaled back to the mass the whole-plane texture has in view.
// The inverse passes are linear in the density they decode; forward meshes alone add the stored
// (logarithmic) values, and are linear in those ("encoded"), so that is the mass they are scaled by.
const char* const scaleText =
    "varying vec2 destcoords; uniform sampler2D viewTex; uniform float scale; uniform float encoded;\n"
    "void main(void) { vec4 t=texture2D(viewTex,destcoords); gl_FragColor = encoded>0.5 ? scale*t : "
    "log2(scale*(exp2(t*20.0)-1.0)+1.0)*(1.0/20.0); }";

std::string resampleText() {
    return "varying vec2 destcoords; uniform sampler2D tex;\n" + glslPrelude + "\n" + cameraText +
           "void main(void) { vec2 q; gl_FragColor = planeOfView(destcoords,q) ? texture2D(tex,TXfmPL(q)) : "
           "vec4(0.0); }";
}

// The final output's text, reading the view texture where the pixel is instead of the plane point.
std::string displayText() {
    const std::string planeRead = "vec2 texcoords=TXfmPL(vec2(worldCoords.x,-worldCoords.y));";
    std::string text = finalOutputFragmentText();
    if (text.find(planeRead) == std::string::npos) {
        std::fprintf(stderr, "The view level: the final output no longer reads '%s'\n", planeRead.c_str());
        std::abort();
    }
    return "varying vec2 viewcoords;\n" + replaceAll(text, planeRead, "vec2 texcoords=viewcoords;");
}

// A map without an inverse pass (or every map, with perVertex) pushes its mesh forward as the pyramid's
// forward pass does, twice: a mesh over the view texture (fromView 1: the vertex is a view coordinate)
// and one over the whole-plane texture whose fragments are dropped where their source lies in view,
// the mass that reaches the view from outside. Each vertex goes through the camera to clip coordinates,
// so that images behind the eye are clipped, not mirrored.
std::string forwardText(const xForm& m) {
    return glslPrelude + m.getMapCode() + cameraText +
           "uniform float fromView; varying vec4 color; varying vec2 texcoords; varying vec2 source; void "
           "main(void) { texcoords=vec2(gl_Vertex); vec2 q=PLfmTX(texcoords); bool shown=fromView<0.5 || "
           "planeOfView(texcoords,q); source=q; vec2 r=applyMap" +
           m.name +
           "(q); vec3 d=vec3(r.x,-r.y,0.5)-eye; color=shown?getDensity(q)*gl_Color:vec4(0.0); gl_Position="
           "vec4(dot(d,eyeX)/aspect,dot(d,eyeY),0.0,-dot(d,eyeZ)); }";
}

std::string forwardFragmentText() {
    return "varying vec4 color; varying vec2 texcoords; varying vec2 source; uniform sampler2D tex; uniform "
           "float fromView;\n" +
           std::string(cameraText) +
           "void main(void) { vec2 s; if (fromView<0.5 && viewOfPlane(source,s)) discard; gl_FragColor = "
           "color*texture2D(tex,texcoords); }";
}

const char* const displayVertexText = "varying vec2 viewcoords; void main(void) { viewcoords = "
                                      "vec2(gl_Vertex); gl_Position = gl_ProjectionMatrix * "
                                      "gl_ModelViewMatrix * gl_Vertex; }";

GLhandleARB passProgram = 0, resampleProgram = 0, scaleProgram = 0, displayProgram = 0;
std::vector<xForm> passMaps; // the maps passProgram was built for
// The forward program of each list position, with the map it was built for.
std::vector<std::pair<xForm, GLhandleARB>> forwardPrograms;

GLhandleARB forwardProgramOf(size_t i) {
    if (forwardPrograms.size() <= i) forwardPrograms.resize(i + 1);
    auto& [builtFor, program] = forwardPrograms[i];
    const xForm& m = xFormList[i];
    if (!program || !sameShaderText(builtFor, m)) {
        GLhandleARB built = buildProgram(forwardText(m).c_str(), forwardFragmentText().c_str());
        if (program) glDeleteObjectARB(program);
        program = built;
        builtFor = m;
    }
    return program;
}

GLuint framebuffer = 0, textures[2] = {0, 0};
int textureWidth = 0, textureHeight = 0;

void uploadCamera(GLhandleARB program, int width, int height) {
    glUniform3fARB(glGetUniformLocationARB(program, "eye"), cameraPos.x, cameraPos.y, cameraPos.z);
    glUniform3fARB(glGetUniformLocationARB(program, "eyeX"), viewOrient.X.x, viewOrient.X.y, viewOrient.X.z);
    glUniform3fARB(glGetUniformLocationARB(program, "eyeY"), viewOrient.Y.x, viewOrient.Y.y, viewOrient.Y.z);
    glUniform3fARB(glGetUniformLocationARB(program, "eyeZ"), viewOrient.Z.x, viewOrient.Z.y, viewOrient.Z.z);
    glUniform1fARB(glGetUniformLocationARB(program, "aspect"), float(width) / float(height));
}

void defineTextures(int w, int h) {
    if (!framebuffer) {
        glGenFramebuffersEXT(1, &framebuffer);
        glGenTextures(2, textures);
    }
    if (w == textureWidth && h == textureHeight) return;
    textureWidth = w;
    textureHeight = h;
    for (GLuint t : textures) {
        glBindTexture(GL_TEXTURE_2D, t);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
}

// The unit square over the whole target. Read without mipmaps: reading a contracting map's source
// through the level its preimages span (the derivatives of the view coordinates give it) blurred the
// view at 2 x 2 texels a pixel by 2.6 dB of preset 3's best-toned SNR (15.1 against 12.5).
void drawInto(GLuint target) {
    glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, target, 0);
    glViewport(0, 0, textureWidth, textureHeight);
    drawTexturedRect(mat4(1.0f), {0, 0, 0.5f}, {1, 1, 0.5f});
}

// The density a view texture holds, summed over its texels (red), or its stored values (encoded): the
// guard's measure.
double densitySum(GLuint texture, bool encoded) {
    std::vector<unsigned char> red(size_t(textureWidth) * textureHeight);
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RED, GL_UNSIGNED_BYTE, red.data());
    double decoded[256], sum = 0;
    for (int b = 0; b < 256; b++) decoded[b] = encoded ? b / 255.0 : std::exp2(20.0 * b / 255) - 1;
    for (unsigned char b : red) sum += decoded[b];
    return sum;
}

// Whether the camera shows plane point q (viewOfPlane on the CPU).
bool inView(vec2 q, int width, int height) {
    const vec3 d = {q.x - cameraPos.x, -q.y - cameraPos.y, 0.5f - cameraPos.z};
    auto dot = [&d](const vec3& a) { return double(d.x) * a.x + double(d.y) * a.y + double(d.z) * a.z; };
    const double depth = -dot(viewOrient.Z), aspect = double(width) / height;
    return depth > 0.01 && std::fabs(dot(viewOrient.X) / (depth * aspect)) <= 1 &&
           std::fabs(dot(viewOrient.Y) / depth) <= 1;
}

// The triangles of the whole plane's mesh (whole bound) whose cells reach outside the view and hold
// density: the others add nothing or only fragments that are dropped. Drawn whole, preset 3's view
// passes under -vertex took 5 to 20 times as long.
std::vector<GLuint> outsideViewTriangles(int side, int width, int height) {
    std::vector<uint8_t> corners(size_t(side + 1) * (side + 1)), cells = occupiedCells(side);
    for (int k = 0; k <= side; k++)
        for (int j = 0; j <= side; j++)
            corners[size_t(k) * (side + 1) + j] =
                inView(planePoint(double(j) / side, double(k) / side), width, height);
    for (int k = 0; k < side; k++)
        for (int j = 0; j < side; j++) {
            auto at = [&](int dj, int dk) { return corners[size_t(k + dk) * (side + 1) + j + dj]; };
            cells[size_t(k) * side + j] &= !(at(0, 0) && at(1, 0) && at(0, 1) && at(1, 1));
        }
    return stripTriangles(side, cells);
}

// The maps without an inverse pass, added into the bound target: each map's mesh over the view (its
// source viewSource) and over the whole plane (whole), the realisations of a random map each with its
// share, at the pyramid's mesh side (outside: outsideViewTriangles of that side).
void addForwardMaps(GLuint viewSource, GLuint whole, const std::vector<GLuint>& outside, int width,
                    int height) {
    const std::vector<vec2> mesh = forwardMesh(forwardMeshSide());
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(2, GL_FLOAT, sizeof(vec2), mesh.data());
    for (size_t i = 0; i < xFormList.size(); i++) {
        if (xFormList[i].hasInverse()) continue;
        GLhandleARB program = forwardProgramOf(i);
        glUseProgramObjectARB(program);
        glUniform1iARB(glGetUniformLocationARB(program, "tex"), 0);
        uploadTexparams(program);
        uploadCamera(program, width, height);
        for (const realisationShare& share : realisationsOf(xFormList[i])) {
            xForm realised = xFormList[i];
            realised.realisation = share.realisation;
            realised.setUniforms(program);
            const vec4 colour = mapColor(int(i)) * share.share;
            glColor4fv(&colour.x);
            glBindTexture(GL_TEXTURE_2D, viewSource);
            glUniform1fARB(glGetUniformLocationARB(program, "fromView"), 1.0f);
            glDrawArrays(GL_TRIANGLE_STRIP, 0, GLsizei(mesh.size()));
            glBindTexture(GL_TEXTURE_2D, whole);
            glUniform1fARB(glGetUniformLocationARB(program, "fromView"), 0.0f);
            glDrawElements(GL_TRIANGLES, GLsizei(outside.size()), GL_UNSIGNED_INT, outside.data());
        }
    }
    glDisableClientState(GL_VERTEX_ARRAY);
    glColor4f(1, 1, 1, 1);
    glDisable(GL_BLEND);
}

} // namespace

std::string viewLevelRefusal() {
    if (conserveMass) return "the view level draws the classic storage only";
    if (hasFinalMap) return "the view level has no final transform";
    return "";
}

viewLevelResult renderViewLevel(GLuint whole, int width, int height) {
    viewLevelResult result;
    if (viewLevel <= 0 || !whole || !viewLevelRefusal().empty()) return result;
    const int f = std::min(viewLevel, 2);
    defineTextures(width * f, height * f);
    if (!resampleProgram) resampleProgram = buildProgram(inverseVertexText, resampleText().c_str());
    if (!scaleProgram) scaleProgram = buildProgram(inverseVertexText, scaleText);
    const bool inverted =
        std::any_of(xFormList.begin(), xFormList.end(), [](const xForm& m) { return m.hasInverse(); });
    const bool forward =
        std::any_of(xFormList.begin(), xFormList.end(), [](const xForm& m) { return !m.hasInverse(); });
    if (inverted && (!passProgram || !sameInverseText(xFormList, passMaps))) {
        GLhandleARB built = buildProgram(inverseVertexText, passText(xFormList).c_str());
        if (passProgram) glDeleteObjectARB(passProgram);
        passProgram = built;
        passMaps = xFormList;
    }

    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, framebuffer);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, 1, 0, 1, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_SCISSOR_TEST);
    glEnable(GL_TEXTURE_2D);
    // The whole-plane texture as the iteration's passes read it: level 0, one probe.
    auto bindWhole = [whole] {
        glActiveTextureARB(GL_TEXTURE0_ARB);
        glBindTexture(GL_TEXTURE_2D, whole);
        glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, 1);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    };
    auto resample = [&] {
        bindWhole();
        glUseProgramObjectARB(resampleProgram);
        glUniform1iARB(glGetUniformLocationARB(resampleProgram, "tex"), 0);
        uploadTexparams(resampleProgram);
        uploadCamera(resampleProgram, width, height);
        drawInto(textures[0]);
    };
    resample();
    const double before = densitySum(textures[0], !inverted);

    std::vector<GLuint> outside;
    if (forward) {
        bindWhole();
        outside = outsideViewTriangles(forwardMeshSide(), width, height);
    }
    int source = 0;
    for (int k = 0; k < viewLevelPasses; k++, source = 1 - source) {
        if (inverted) {
            glUseProgramObjectARB(passProgram);
            uploadInverseUniforms(passProgram);
            glUniform1iARB(glGetUniformLocationARB(passProgram, "viewTex"), 1);
            uploadCamera(passProgram, width, height);
            glActiveTextureARB(GL_TEXTURE1_ARB);
            glBindTexture(GL_TEXTURE_2D, textures[source]);
            glActiveTextureARB(GL_TEXTURE0_ARB);
            bindWhole();
            drawInto(textures[1 - source]);
        } else {
            glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D,
                                      textures[1 - source], 0);
            glViewport(0, 0, textureWidth, textureHeight);
            glClearColor(0, 0, 0, 1);
            glClear(GL_COLOR_BUFFER_BIT);
        }
        if (forward) addForwardMaps(textures[source], whole, outside, width, height);
    }
    glActiveTextureARB(GL_TEXTURE1_ARB);
    glBindTexture(GL_TEXTURE_2D, 0);
    glActiveTextureARB(GL_TEXTURE0_ARB);
    const double after = densitySum(textures[source], !inverted);
    if (std::isfinite(after) && after > 0 && after <= 2 * before) {
        glUseProgramObjectARB(scaleProgram);
        glUniform1iARB(glGetUniformLocationARB(scaleProgram, "viewTex"), 1);
        glUniform1fARB(glGetUniformLocationARB(scaleProgram, "scale"), float(before / after));
        glUniform1fARB(glGetUniformLocationARB(scaleProgram, "encoded"), inverted ? 0.0f : 1.0f);
        glActiveTextureARB(GL_TEXTURE1_ARB);
        glBindTexture(GL_TEXTURE_2D, textures[source]);
        glActiveTextureARB(GL_TEXTURE0_ARB);
        drawInto(textures[1 - source]);
        result.texture = textures[1 - source];
    } else {
        resample();
        result.texture = textures[0];
        result.guarded = true;
    }
    glActiveTextureARB(GL_TEXTURE1_ARB);
    glBindTexture(GL_TEXTURE_2D, 0);
    glActiveTextureARB(GL_TEXTURE0_ARB);
    glUseProgramObjectARB(0);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    return result;
}

void drawViewLevel(GLuint whole, GLuint view, int width, int height) {
    drawFinalOutput(whole, width, height); // the sky, and the depth of the plane
    if (!displayProgram) displayProgram = buildProgram(displayVertexText, displayText().c_str());
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, 1, 0, 1, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glBindTexture(GL_TEXTURE_2D, view);
    glEnable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    glUseProgramObjectARB(displayProgram);
    glUniform1iARB(glGetUniformLocationARB(displayProgram, "tex"), 0);
    uploadTexparams(displayProgram);
    glUniform1fARB(glGetUniformLocationARB(displayProgram, "colormode"), exposure < 0 ? 0.0f : 1.0f);
    glUniform4fvARB(glGetUniformLocationARB(displayProgram, "tune"), 1, &tune.x);
    // At the far plane, where the cleared depth is: only the pixels the plane covered pass.
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_NOTEQUAL);
    glDepthMask(GL_FALSE);
    drawTexturedRect(mat4(1.0f), {0, 0, -1}, {1, 1, -1});
    glDepthMask(GL_TRUE);
    glDepthFunc(GL_LESS);
    glUseProgramObjectARB(0);
}
