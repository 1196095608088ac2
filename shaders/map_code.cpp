// The GLSL side of a map: its uniform array, its forward text (vertex shaders) and its inverse text
// (the per-pixel fragment shader). Every identifier of a map ends with the map's name.
#include "shaders/map_code.h"
#include "ifs/xform.h"
#include "app/settings.h"
#include <cstdio>

std::string replaceAll(const std::string& text, const std::string& pattern, const std::string& replacement) {
    std::string result;
    size_t from = 0;
    for (size_t at; (at = text.find(pattern, from)) != std::string::npos; from = at + pattern.size())
        result += text.substr(from, at - from) + replacement;
    return result + text.substr(from);
}

std::string xForm::uniformDeclaration() const {
    return "uniform vec2 xf" + name +
           "[8]; // Forward xyo[0-2], inverse XYO[3-5], vec2(wvar,1.0/wvar)[6], affinearea[7]\n";
}

std::string xForm::getMapCode() const {
    const variation& v = selected();
    const std::string& n = name;
    std::string code = uniformDeclaration() + "vec2 applyMap" + n + "(vec2 t) {\n\tt=xf" + n + "[0]*t.x+xf" +
                       n + "[1]*t.y+xf" + n + "[2];\n \tvec2 p;\n{\t" + v.getMapCode() + "\n}\n\treturn xf" +
                       n + "[6].x*p;\n}\nfloat jacobian" + n + "(vec2 t) {\n" + v.getAreaCode() +
                       "}\nfloat getDensity(vec2 t) {\n\tt=xf" + n + "[0]*t.x+xf" + n + "[1]*t.y+xf" + n +
                       "[2];\n\treturn 1.0/(1.0e-3+abs(xf" + n + "[7].x*jacobian" + n + "(t)));\n}\n";
    if (!quietConsole) std::printf("Shader map GLSL code: %s\n\n\n", code.c_str());
    return code;
}

std::string xForm::getInverseCode() const {
    const variation& v = selected();
    const std::string& n = name;
    return uniformDeclaration() + "float jacobian" + n + "(vec2 t) {" + v.getAreaCode() + "}\nvec4 f" + n +
           "(vec2 inv) { /* called by nonlinear inverters, invert linear part of map */ \n\tfloat "
           "areaScale=1.0/(1.0e-2+abs(xf" +
           n + "[7].x*jacobian" + n + "(inv)));\n\tvec2 p=xf" + n + "[3]*inv.x+xf" + n + "[4]*inv.y+xf" + n +
           "[5];\n\treturn areaScale*g" + n + "(p);\n}\nvec4 nonlinear_inverse" + n + "(vec2 p) {\n\tp=p*xf" +
           n + "[6].y;\n\t" + replaceAll(v.getInverseCode(), "f(", "f" + n + "(") + "\n}\n";
}

void xForm::setUniforms(GLhandleARB program) const {
    std::array<vec2, 8> values = uniformValues();
    glUniform2fvARB(glGetUniformLocationARB(program, ("xf" + name).c_str()), 8, &values[0].x);
}
