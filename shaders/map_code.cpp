// The GLSL side of a map: its uniform array, its forward text (vertex shaders) and its inverse text
// (the per-pixel fragment shader). Every identifier of a map ends with the map's name.
#include "shaders/map_code.h"
#include "ifs/xform.h"
#include "app/settings.h"
#include <cstdio>
#include <vector>

// The pattern must not be empty, because each round moves on by its length. Matching is on bare
// text, not whole names: with "f(" becoming "f0(", "2*f(f(x))" gives "2*f0(f0(x))".
std::string replaceAll(const std::string& text, const std::string& pattern, const std::string& replacement) {
    std::string result;
    size_t from = 0;
    for (size_t at; (at = text.find(pattern, from)) != std::string::npos; from = at + pattern.size())
        result += text.substr(from, at - from) + replacement;
    return result + text.substr(from);
}

// The final line break is needed: the GLSL comment runs up to it and would otherwise swallow the
// code appended next. The size 8 has to match the count setUniforms loads.
std::string xForm::uniformDeclaration() const {
    return "uniform vec2 xf" + name +
           "[8]; // Forward xyo[0-2], inverse XYO[3-5], vec2(wvar,1.0/wvar)[6], affinearea[7]\n";
}

// The field's map: the affine part, pre_blur terms and then the sum, each term reading its weight and
// parameters from ft<name> and its draws from fd<name>, then the post-affine (the identity when there is
// none). The area factor by central differences, as xForm::getArea takes it.
static std::string fieldMapCode(const xForm& m) {
    const std::string& n = m.name;
    // The values in term order, the post transform's six after them; the draws with pre_blur's terms
    // first, as applyFieldTerms draws them.
    std::vector<int> valueAt, drawAt(m.terms.size());
    int value = 0, draw = 0;
    // A term takes one float for its weight and one per parameter. Terms with 2 and 0 parameters
    // start at 0 and 3, value ends at 4, and the post transform takes 4 to 9. setUniforms pushes
    // its floats in this order, so the two must change together.
    for (const fieldTerm& t : m.terms) {
        valueAt.push_back(value);
        value += 1 + int(fieldVariations[size_t(t.variation)].params.size());
    }
    // A sum term with 2 draws listed ahead of a pre_blur term with 1 gets draws 1 and 2, and the
    // pre_blur term gets 0.
    for (bool pre : {true, false})
        for (size_t j = 0; j < m.terms.size(); j++) {
            const fieldVariation& v = fieldVariations[size_t(m.terms[j].variation)];
            if (v.preBlur != pre) continue;
            drawAt[j] = draw;
            draw += v.draws;
        }
    std::string code =
        m.uniformDeclaration() + "uniform float ft" + n + "[" + std::to_string(value + 6) + "];\n";
    // GLSL has no arrays of size zero, so a map without draws declares no fd array and setUniforms
    // skips its upload.
    if (draw) code += "uniform float fd" + n + "[" + std::to_string(draw) + "];\n";
    code += fieldGlslHelpers;
    code += "vec2 applyMap" + n + "(vec2 q) {\n\tfloat ca=xf" + n + "[0].x, cb=xf" + n + "[0].y, cc=xf" + n +
            "[1].x, cd=xf" + n + "[1].y, ce=xf" + n + "[2].x, cf=xf" + n + "[2].y;\n\tvec2 t=xf" + n +
            "[0]*q.x+xf" + n + "[1]*q.y+xf" + n + "[2];\n\tvec2 fieldSum=vec2(0.0);\n";
    // The pre_blur terms add to t before the first sum term, so the sum starts from the moved
    // point. The outer braces let each term declare d, w, p0 and u0 anew; the variation's text
    // must leave its result in d.
    for (bool pre : {true, false})
        for (size_t j = 0; j < m.terms.size(); j++) {
            const fieldVariation& v = fieldVariations[size_t(m.terms[j].variation)];
            if (v.preBlur != pre) continue;
            code += "\t{ vec2 d; float w=ft" + n + "[" + std::to_string(valueAt[j]) + "];";
            for (size_t k = 0; k < v.params.size(); k++)
                code += " float p" + std::to_string(k) + "=ft" + n + "[" +
                        std::to_string(valueAt[j] + 1 + int(k)) + "];";
            for (int k = 0; k < v.draws; k++)
                code +=
                    " float u" + std::to_string(k) + "=fd" + n + "[" + std::to_string(drawAt[j] + k) + "];";
            code +=
                std::string(" { ") + v.glsl + " } " + (pre ? "t" : "fieldSum") + "+=d; } // " + v.name + "\n";
        }
    auto at = [&](int k) { return "ft" + n + "[" + std::to_string(value + k) + "]"; };
    code += "\treturn vec2(" + at(0) + "*fieldSum.x+" + at(2) + "*fieldSum.y+" + at(4) + "," + at(1) +
            "*fieldSum.x+" + at(3) + "*fieldSum.y+" + at(5) + ");\n}\n";
    // Each difference spans 2h, hence the division by 4h*h. A map that halves both axes gives a.x
    // = b.y = h, a factor of 0.25 and a density of 1/0.251, about 3.98; a factor of 0 gives 1000
    // instead of a division by zero.
    code += "float getDensity(vec2 q) {\n\tfloat h=" + std::to_string(fieldAreaStep) +
            "*(1.0+abs(q.x)+abs(q.y));\n\tvec2 a=applyMap" + n + "(q+vec2(h,0.0))-applyMap" + n +
            "(q-vec2(h,0.0));\n\tvec2 b=applyMap" + n + "(q+vec2(0.0,h))-applyMap" + n +
            "(q-vec2(0.0,h));\n\treturn 1.0/(1.0e-3+abs(a.x*b.y-a.y*b.x)/(4.0*h*h));\n}\n";
    return code;
}

// getDensity carries no map name, so one shader can hold the forward text of only one map.
std::string xForm::getMapCode() const {
    if (isFieldMap()) {
        std::string code = fieldMapCode(*this);
        if (!quietConsole) std::printf("Shader map GLSL code: %s\n\n\n", code.c_str());
        return code;
    }
    const variation& v = selected();
    const std::string& n = name;
    // By the time the variation's text runs, t holds the affine image. The text must set p, which
    // is declared outside its braces so that the return can still scale it.
    std::string code = uniformDeclaration() + "vec2 applyMap" + n + "(vec2 t) {\n\tt=xf" + n + "[0]*t.x+xf" +
                       n + "[1]*t.y+xf" + n + "[2];\n \tvec2 p;\n{\t" + v.getMapCode() + "\n}\n\treturn xf" +
                       n + "[6].x*p;\n}\nfloat jacobian" + n + "(vec2 t) {\n" + v.getAreaCode() +
                       "}\nfloat getDensity(vec2 t) {\n\tt=xf" + n + "[0]*t.x+xf" + n + "[1]*t.y+xf" + n +
                       "[2];\n\treturn 1.0/(1.0e-3+abs(xf" + n + "[7].x*jacobian" + n + "(t)));\n}\n";
    if (!quietConsole) std::printf("Shader map GLSL code: %s\n\n\n", code.c_str());
    return code;
}

// Undoes the forward steps in reverse order: post transform, weight, variation, affine part. The
// variation's calls to f are renamed to this map's f, which ends in g plus the map's name; the
// shader must declare that function ahead of this text. The 1.0e-2 caps the area scale at 100.
std::string xForm::getInverseCode() const {
    const variation& v = *invertedVariation();
    const std::string& n = name;
    // A field's map with a post transform undoes it first, from a uniform of its own.
    const std::string postDeclaration = invertsPost() ? "uniform vec2 xp" + n + "[3];\n" : "";
    const std::string undoPost =
        invertsPost() ? "p=xp" + n + "[0]*p.x+xp" + n + "[1]*p.y+xp" + n + "[2];\n\t" : "";
    return uniformDeclaration() + postDeclaration + "float jacobian" + n + "(vec2 t) {" + v.getAreaCode() +
           "}\nvec4 f" + n +
           "(vec2 inv) { /* called by nonlinear inverters, invert linear part of map */ \n\tfloat "
           "areaScale=1.0/(1.0e-2+abs(xf" +
           n + "[7].x*jacobian" + n + "(inv)));\n\tvec2 p=xf" + n + "[3]*inv.x+xf" + n + "[4]*inv.y+xf" + n +
           "[5];\n\treturn areaScale*g" + n + "(p);\n}\nvec4 nonlinear_inverse" + n + "(vec2 p) {\n\t" +
           undoPost + "p=p*xf" + n + "[6].y;\n\t" + replaceAll(v.getInverseCode(), "f(", "f" + n + "(") +
           "\n}\n";
}

// The program must be in use, since glUniform writes to the current one. A uniform the linker
// dropped has location -1, which GL ignores.
void xForm::setUniforms(GLhandleARB program) const {
    std::array<vec2, 8> values = uniformValues();
    glUniform2fvARB(glGetUniformLocationARB(program, ("xf" + name).c_str()), 8, &values[0].x);
    if (!isFieldMap()) return;
    if (invertsPost()) {
        std::array<vec2, 3> undo = inversePost();
        glUniform2fvARB(glGetUniformLocationARB(program, ("xp" + name).c_str()), 3, &undo[0].x);
    }
    std::vector<float> terms;
    for (const fieldTerm& t : this->terms) {
        terms.push_back(float(t.weight));
        for (double p : t.params) terms.push_back(float(p));
    }
    // The shader applies the post transform in any case, so a map without one still has to load
    // these six floats.
    const std::array<float, 6> identity = {1, 0, 0, 1, 0, 0};
    const std::array<float, 6>& after = hasPost ? post : identity;
    terms.insert(terms.end(), after.begin(), after.end());
    glUniform1fvARB(glGetUniformLocationARB(program, ("ft" + name).c_str()), GLsizei(terms.size()),
                    terms.data());
    std::vector<double> draws = realisationDraws(realisation, drawsOf(this->terms), realisations);
    std::vector<float> fd(draws.begin(), draws.end());
    if (!fd.empty())
        glUniform1fvARB(glGetUniformLocationARB(program, ("fd" + name).c_str()), GLsizei(fd.size()),
                        fd.data());
}
