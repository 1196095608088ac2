/*
 * Compares generated GLSL as text, so no graphics context is needed. A map is built by named(),
 * asked for its forward or inverse code, and the result is matched whole for the linear variation
 * and by its parts for others. The rewriters replaceAll and rewriteCasts are checked with tables
 * of their own.
 */
#include "ifs/xform.h"
#include "shaders/map_code.h"
#include "shaders/mesa_compat.h"
#include <gtest/gtest.h>

namespace {
// The map refers to its variation by table index, so the variation's address is turned into one
// first. The name matters as well: it becomes the suffix of the generated identifiers, as in
// applyMap12 for "12".
xForm named(const std::string& name, const variation& v) {
    xForm m(name);
    m.variationIndex = findVariation(&v);
    return m;
}
// The search moves on by one character after a match, so overlapping matches count too: "aa"
// occurs twice in "aaa".
size_t count(const std::string& text, const std::string& pattern) {
    size_t n = 0;
    for (size_t at = text.find(pattern); at != std::string::npos; at = text.find(pattern, at + 1)) n++;
    return n;
}
} // namespace

TEST(ReplaceAll, Cases) {
    struct {
        const char *text, *pattern, *replacement, *result;
    } cases[] = {
        {"", "f(", "f0(", ""},
        {"return 1.0;", "f(", "f0(", "return 1.0;"},
        {"return f(p);", "f(", "f0(", "return f0(p);"},
        {"f(f(x))+f(", "f(", "f12(", "f12(f12(x))+f12("},
        {"aaa", "aa", "a", "aa"}, // matches do not overlap
        {"ab", "b", "bb", "abb"}, // the replacement is not searched again
    };
    for (auto& c : cases) EXPECT_EQ(replaceAll(c.text, c.pattern, c.replacement), c.result) << c.text;
}

const char* const declaration0 =
    "uniform vec2 xf0[8]; // Forward xyo[0-2], inverse XYO[3-5], vec2(wvar,1.0/wvar)[6], affinearea[7]\n";

TEST(MapCode, ForwardTextOfALinearMap) {
    xForm m = named("0", linearVariation);
    // getMapCode also prints the code to standard output; the capture allows that text to be
    // checked below.
    testing::internal::CaptureStdout();
    std::string code = m.getMapCode();
    std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(code,
              std::string(declaration0) +
                  "vec2 applyMap0(vec2 t) {\n\tt=xf0[0]*t.x+xf0[1]*t.y+xf0[2];\n \tvec2 p;\n{\tp=t;\n}\n"
                  "\treturn xf0[6].x*p;\n}\nfloat jacobian0(vec2 t) {\nreturn 1.0;}\n"
                  "float getDensity(vec2 t) {\n\tt=xf0[0]*t.x+xf0[1]*t.y+xf0[2];\n"
                  "\treturn 1.0/(1.0e-3+abs(xf0[7].x*jacobian0(t)));\n}\n");
    EXPECT_EQ(printed, "Shader map GLSL code: " + code + "\n\n\n");
}

TEST(MapCode, InverseTextOfALinearMap) {
    EXPECT_EQ(named("0", linearVariation).getInverseCode(),
              std::string(declaration0) +
                  "float jacobian0(vec2 t) {return 1.0;}\n"
                  "vec4 f0(vec2 inv) { /* called by nonlinear inverters, invert linear part of map */ \n"
                  "\tfloat areaScale=1.0/(1.0e-2+abs(xf0[7].x*jacobian0(inv)));\n"
                  "\tvec2 p=xf0[3]*inv.x+xf0[4]*inv.y+xf0[5];\n\treturn areaScale*g0(p);\n}\n"
                  "vec4 nonlinear_inverse0(vec2 p) {\n\tp=p*xf0[6].y;\n\treturn f0(p);\n}\n");
}

// Every sampler call of every inverse fragment is bound to the map's own f, and nothing else changes.
TEST(MapCode, EverySamplerCallIsRenamed) {
    for (int i = 0; i < variationCount; i++) {
        const variation& v = *variationTable[i];
        if (!v.hasInverse()) continue;
        SCOPED_TRACE(v.getName());
        std::string code = named("12", v).getInverseCode();
        size_t start = code.find("p=p*xf12[6].y;\n\t") + std::string("p=p*xf12[6].y;\n\t").size();
        // The body lies between the line that scales p and the last three characters, "\n}\n",
        // which close the function.
        std::string body = code.substr(start, code.size() - start - 3);
        EXPECT_EQ(body, replaceAll(v.getInverseCode(), "f(", "f12("));
        EXPECT_EQ(count(body, "f12("), count(v.getInverseCode(), "f("));
        // "f12(" does not contain "f(", so a count of zero proves that no call kept its old name.
        EXPECT_EQ(count(body, "f("), 0u);
        for (const char* id : {"uniform vec2 xf12[8];", "float jacobian12(", "vec4 f12(vec2 inv)",
                               "vec4 nonlinear_inverse12(vec2 p)", "g12(p)"})
            EXPECT_NE(code.find(id), std::string::npos) << id;
    }
    testing::internal::CaptureStdout();
    std::string forward = named("12", swirlVariation).getMapCode();
    testing::internal::GetCapturedStdout();
    for (const char* id : {"uniform vec2 xf12[8];", "vec2 applyMap12(", "float jacobian12(", "jacobian12(t)"})
        EXPECT_NE(forward.find(id), std::string::npos) << id;
}

TEST(MesaCompat, CastsBecomeConstructors) {
    // A cast applies just to the operand after it: a name with its call, a number or a group in
    // parentheses. So (float)1.0/sin(a) becomes float(1.0)/sin(a) with the division left outside,
    // and a group keeps its own parentheses inside the new ones.
    struct {
        const char *in, *out;
    } cases[] = {
        {"pow((float)length(p),(float)1.0/sin(a))", "pow(float(length(p)),float(1.0)/sin(a))"},
        {"pow((float)r,(float)(2.0*(t.x*ir)-2.0))*(t.x*ir)",
         "pow(float(r),float((2.0*(t.x*ir)-2.0)))*(t.x*ir)"},
        {"no casts (here)", "no casts (here)"},
        {"x=(float)y", "x=float(y)"},
    };
    for (auto& c : cases) EXPECT_EQ(rewriteCasts(c.in), c.out);
    std::string adapted = forMesa("void main(void) {}");
    // With a start position of 0, rfind can match only at the beginning of the text.
    EXPECT_EQ(adapted.rfind("#version 120\n", 0), 0u); // must be the very first line
    EXPECT_NE(adapted.find("void main(void) {}"), std::string::npos);
}
