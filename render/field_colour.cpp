#include "render/field_colour.h"
#include "render/final_output.h"
#include "ifs/design.h"
#include "shaders/glsl_prelude.h"
#include "shaders/program.h"
#include "render/render_target.h"
#include <algorithm>
#include <cmath>
#include <vector>

vec3 colourMixOf(const xForm& m) {
    if (!fieldColourInTexture()) return {0, 1, 0};
    float s = std::clamp(m.colorSpeed, 0.0f, 1.0f);
    return {s * std::clamp(m.color, 0.0f, 1.0f), 1 - s, 1};
}

const char* const colourMixText =
    "vec4 mixColour(vec3 m, vec4 s) { if(m.z<0.5) return s; float a=m.x,b=m.y; return "
    "vec4(s.r,a*s.r+b*s.g,a*a*s.r+2.0*a*b*s.g+b*b*s.b,a*a*a*s.r+3.0*a*a*b*s.g+3.0*a*b*b*s.b+b*b*b*s.a); } ";

vec4 seedColour(float grey) {
    if (!fieldColourInTexture()) return {grey, grey, grey, grey};
    return {grey, grey / 2, grey / 3, grey / 4};
}

vec4 densityMassScale(vec4 scale) {
    return fieldColourInTexture() ? vec4{scale.x, scale.x, scale.x, scale.x} : scale;
}

void tintWithPalette(GLuint texture) {
    static GLhandleARB program = 0;
    static GLuint paletteTexture = 0;
    static fieldPalette uploaded;
    if (!program)
        program = buildProgram(
            finalOutputVertexText, // the picture's own plane points
            (glslPrelude +
             "varying vec3 worldCoords; uniform sampler2D tex; uniform sampler2D palette; "
             "vec3 entry(float c) { return texture2D(palette, vec2(clamp(c,0.0,1.0)*(255.0/256.0)+0.5/256.0, "
             "0.5)).rgb; } void main(void) { vec4 "
             "t=texture2D(tex,TXfmPL(vec2(worldCoords.x,-worldCoords.y))); "
             // The two-point rule: mean c, spread s, skewness g; nodes c + s x for the roots x of
             // x^2 - g x - 1, the lower weighted x2 / (x2 - x1).
             "float d=max(t.r,1.0e-30), c=clamp(t.g/d,0.0,1.0), v=max(t.b/d-c*c,0.0), s=sqrt(v); "
             "float m3=t.a/d-3.0*c*t.b/d+2.0*c*c*c, g=s>1.0e-4?clamp(m3/(v*s),-20.0,20.0):0.0; "
             "float r=sqrt(g*g+4.0), x1=0.5*(g-r), x2=0.5*(g+r), p=x2/r; "
             "gl_FragColor=vec4(p*entry(c+s*x1)+(1.0-p)*entry(c+s*x2),1.0); }")
                .c_str());
    if (!paletteTexture || uploaded.colours != designLook.palette.colours) {
        if (!paletteTexture) glGenTextures(1, &paletteTexture);
        uploaded = designLook.palette;
        std::vector<float> rgb;
        for (const auto& c : uploaded.colours) rgb.insert(rgb.end(), c.begin(), c.end());
        glBindTexture(GL_TEXTURE_2D, paletteTexture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB32F_ARB, 256, 1, 0, GL_RGB, GL_FLOAT, rgb.data());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    }
    glActiveTextureARB(GL_TEXTURE1_ARB);
    glBindTexture(GL_TEXTURE_2D, paletteTexture);
    glActiveTextureARB(GL_TEXTURE0_ARB);
    glBindTexture(GL_TEXTURE_2D, texture);
    glUseProgramObjectARB(program);
    glUniform1iARB(glGetUniformLocationARB(program, "tex"), 0);
    glUniform1iARB(glGetUniformLocationARB(program, "palette"), 1);
    uploadTexparams(program);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_DST_COLOR, GL_ZERO); // the grey picture times the palette's colour
    drawTexturedRect(mat4(1.0f), {-100, -100, 0.5f}, {100, 100, 0.5f});
    glBlendFunc(GL_ONE, GL_ONE);
    glDisable(GL_BLEND);
    glUseProgramObjectARB(0);
}
