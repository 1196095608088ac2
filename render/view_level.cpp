#include "render/view_level.h"
#include "app/settings.h"
#include "ifs/ifs_list.h"
#include "render/final_output.h"
#include "render/inverse_pass.h"
#include "render/render_target.h"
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
const char* const scaleText = "varying vec2 destcoords; uniform sampler2D viewTex; uniform float scale;\n"
                              "void main(void) { gl_FragColor = "
                              "log2(scale*(exp2(texture2D(viewTex,destcoords)*20.0)-1.0)+1.0)*(1.0/20.0); }";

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

const char* const displayVertexText = "varying vec2 viewcoords; void main(void) { viewcoords = "
                                      "vec2(gl_Vertex); gl_Position = gl_ProjectionMatrix * "
                                      "gl_ModelViewMatrix * gl_Vertex; }";

GLhandleARB passProgram = 0, resampleProgram = 0, scaleProgram = 0, displayProgram = 0;
std::vector<xForm> passMaps; // the maps passProgram was built for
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

// The density a view texture holds, summed over its texels (red): the guard's measure.
double densitySum(GLuint texture) {
    std::vector<unsigned char> red(size_t(textureWidth) * textureHeight);
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RED, GL_UNSIGNED_BYTE, red.data());
    double decoded[256], sum = 0;
    for (int b = 0; b < 256; b++) decoded[b] = std::exp2(20.0 * b / 255) - 1;
    for (unsigned char b : red) sum += decoded[b];
    return sum;
}

} // namespace

std::string viewLevelRefusal() {
    if (conserveMass) return "the view level draws the classic storage only";
    if (hasFinalMap) return "the view level has no final transform";
    for (const xForm& m : xFormList)
        if (!m.hasInverse()) return "the view level needs every map's inverse pass";
    return "";
}

viewLevelResult renderViewLevel(GLuint whole, int width, int height) {
    viewLevelResult result;
    if (viewLevel <= 0 || !whole || !viewLevelRefusal().empty()) return result;
    const int f = std::min(viewLevel, 2);
    defineTextures(width * f, height * f);
    if (!resampleProgram) resampleProgram = buildProgram(inverseVertexText, resampleText().c_str());
    if (!scaleProgram) scaleProgram = buildProgram(inverseVertexText, scaleText);
    if (!passProgram || !sameInverseText(xFormList, passMaps)) {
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
    const double before = densitySum(textures[0]);
    bindWhole();

    glUseProgramObjectARB(passProgram);
    uploadInverseUniforms(passProgram);
    glUniform1iARB(glGetUniformLocationARB(passProgram, "viewTex"), 1);
    uploadCamera(passProgram, width, height);
    int source = 0;
    for (int k = 0; k < viewLevelPasses; k++, source = 1 - source) {
        glActiveTextureARB(GL_TEXTURE1_ARB);
        glBindTexture(GL_TEXTURE_2D, textures[source]);
        glActiveTextureARB(GL_TEXTURE0_ARB);
        drawInto(textures[1 - source]);
    }
    glActiveTextureARB(GL_TEXTURE1_ARB);
    glBindTexture(GL_TEXTURE_2D, 0);
    glActiveTextureARB(GL_TEXTURE0_ARB);
    const double after = densitySum(textures[source]);
    if (std::isfinite(after) && after > 0 && after <= 2 * before) {
        glUseProgramObjectARB(scaleProgram);
        glUniform1iARB(glGetUniformLocationARB(scaleProgram, "viewTex"), 1);
        glUniform1fARB(glGetUniformLocationARB(scaleProgram, "scale"), float(before / after));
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
