/*
 * Squeezes the infinite plane into the unit texture square and back, as GLSL text and as
 * double-precision CPU code; both read the shared texparams, so a change to one formula must be
 * made in the other.
 */
#include "shaders/glsl_prelude.h"
#include "app/settings.h"
#include <cmath>

// The texture holds the whole plane: u = z(p - m), s = 0.5 + 0.5 u / sqrt(1 + u^2), and back.
const std::string glslPrelude =
    "const float M_PI=3.14159265358979; const float M_1_PI=1.0/M_PI; const float EPS=1.0e-6; uniform vec4 "
    "texparams; float TXfmPL(float x) { x*=texparams.z; return x/sqrt(1.0+x*x)*0.5+0.5; } vec2 TXfmPL(const "
    "vec2 p) { return vec2(TXfmPL(p.x-texparams.x),TXfmPL(p.y-texparams.y)); } float PLfmTX(float s) { float "
    "u=2.0*s-1.0; return texparams.w*u/sqrt(1.0-u*u); } vec2 PLfmTX(const vec2 s) { return "
    "vec2(PLfmTX(s.x)+texparams.x,PLfmTX(s.y)+texparams.y); }";

// The program must already be in use, since glUniform writes to the current one; w is refreshed
// from z for the shader's PLfmTX.
void uploadTexparams(GLhandleARB program) {
    texparams.w = 1 / texparams.z;
    glUniform4fvARB(glGetUniformLocationARB(program, "texparams"), 1, &texparams.x);
}

// The edges s = 0 and 1 give infinities. With z = 2 and centre 0, s = 0.8 gives u = 0.6 and 0.6 /
// 0.8 / 2 = 0.375.
double planeFromTexture(double s, double centre) {
    double u = 2 * s - 1;
    return u / std::sqrt(1 - u * u) / texparams.z + centre;
}

// Inverts planeFromTexture: 0.375 scales to 0.75, and 0.75 / 1.25 * 0.5 + 0.5 = 0.8.
double textureFromPlane(double x, double centre) {
    x = (x - centre) * texparams.z;
    return x / std::sqrt(1 + x * x) * 0.5 + 0.5;
}

vec2 planePoint(double s, double t) {
    return {float(planeFromTexture(s, texparams.x)), float(planeFromTexture(t, texparams.y))};
}

vec2 texturePoint(vec2 p) {
    return {float(textureFromPlane(p.x, texparams.x)), float(textureFromPlane(p.y, texparams.y))};
}
