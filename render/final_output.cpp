#include "render/final_output.h"
#include "render/pixel_footprint.h"
#include "render/spatial_filter.h"
#include "ifs/design.h"
#include "render/field_colour.h"
#include "app/settings.h"
#include "render/conserving_iteration.h"
#include "render/render_target.h"
#include "shaders/glsl_prelude.h"
#include "shaders/program.h"
#include <GL/glu.h>
#include <algorithm>
#include <cmath>

// One program per density storage, each built when first needed, and with the field's colour one per
// tint form (the conserving storage only).
static GLhandleARB finalOutputPrograms[2], tintedPrograms[3];

std::string finalOutputFragmentText() {
    return glslPrelude + "varying vec3 worldCoords; uniform sampler2D tex; uniform float colormode; uniform "
                         "vec4 tune; void "
                         "main(void) { vec2 texcoords=TXfmPL(vec2(worldCoords.x,-worldCoords.y)); vec4 t = "
                         "texture2D(tex,texcoords); vec4 rgba=exp2(t*20.0)-1.0; rgba.w=rgba.r; float "
                         "a=tune.y*log(1.0+tune.a*rgba.w); float ls=a/rgba.w; rgba.xyz=ls*rgba.xyz; "
                         "rgba.xyz=pow(abs(rgba.xyz),1.0/tune.z); t=t*tune.x; t=pow(t,tune.z)*tune.x+tune.y; "
                         "gl_FragColor = "
                         "t*colormode + (1.0-t)*(1.0-colormode); gl_FragColor.a=t.a; }";
}

const char* const finalOutputVertexText =
    "varying vec3 worldCoords; void main(void) { worldCoords = vec3( gl_ModelViewMatrix * gl_Vertex ); "
    "gl_Position = gl_ProjectionMatrix * gl_ModelViewMatrix * gl_Vertex; }";

static GLhandleARB finalOutputProgram(int storage, bool colour) {
    GLhandleARB& program = colour ? tintedPrograms[tintForm()] : finalOutputPrograms[storage];
    if (program) return program;
    std::string fragment = forDensityStorage(finalOutputFragmentText(), densityText::finalOutput);
    if (colour) fragment = tintedOutputText(fragment, tintForm());
    program =
        buildProgram(finalOutputVertexText,
                     printShaderCode(colour ? "final output in colour" : "final output", fragment).c_str());
    return program;
}

void drawFinalOutput(GLuint texture, int width, int height) {
    glViewport(0, 0, width, height);
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // The plane is drawn 100 units about the origin, and as far as the far plane, or out past the
    // view where the camera is further: a flame file's view can span hundreds of units, and beyond the
    // far plane at 100 such a picture was the clear colour alone.
    const double aspect = double(width) / height;
    const double reach = std::max(100.0, std::fabs(cameraPos.x) + std::fabs(cameraPos.y) +
                                             2 * std::fabs(cameraPos.z) * (1 + aspect));
    gluPerspective(90, aspect, 0.01 * reach / 100, reach);
    // The view transform lands in the projection matrix.
    vec3 centre = addScaled(cameraPos, viewOrient.Z, -1);
    gluLookAt(cameraPos.x, cameraPos.y, cameraPos.z, centre.x, centre.y, centre.z, viewOrient.Y.x,
              viewOrient.Y.y, viewOrient.Y.z);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClearColor(0.3f, 0.5f, 0.7f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);

    // With the field's colour the grey picture is the density's alone (red), tinted in the same pass.
    const bool colour = fieldColourInTexture();
    GLhandleARB program = finalOutputProgram(conserveMass ? 1 : 0, colour);
    glUseProgramObjectARB(program);
    if (conserveMass) {
        sampleForFootprints(program, texture);
        uploadSpatialFilter(program);
    } else {
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, 16);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    }
    if (colour) bindTint(program);
    glEnable(GL_TEXTURE_2D);
    glColor4f(1, 1, 1, 1);
    glUniform1iARB(glGetUniformLocationARB(program, "tex"), 0);
    uploadTexparams(program);
    glUniform1fARB(glGetUniformLocationARB(program, "colormode"), exposure < 0 ? 0.0f : 1.0f);
    glUniform4fvARB(glGetUniformLocationARB(program, "tune"), 1, &tune.x);
    const float unit = fieldTone ? float(1 / seedMass) : 1.0f;
    vec4 massScale = shownMassScale * unit;
    GLint at = glGetUniformLocationARB(program, "massScale"); // -1: classic
    if (at >= 0) glUniform4fvARB(at, 1, &massScale.x);
    drawTexturedRect(mat4(1.0f), {-float(reach), -float(reach), 0.5f}, {float(reach), float(reach), 0.5f});
    glUseProgramObjectARB(0);
}

std::vector<unsigned char> drawToOutputTarget(GLuint texture, int width, int height) {
    bindOutputTarget(width, height);
    drawFinalOutput(texture, width, height);
    return readRgb(0, 0, width, height);
}
