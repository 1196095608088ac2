#include "shaders/mesa_compat.h"
#include <cctype>

namespace {

// atan with two arguments already takes the sine side first; cosh and sinh are built in only from 1.30;
// pow of a vector by a float is not built in at all. A user function named pow would hide every
// built-in pow, so the texts' pow is renamed to a full set of overloads defined ahead of the rename.
// A fragment shader reads a chosen mipmap level (texture2DLod) only through an extension in 1.20.
const char* const header = "#version 120\n"
                           "#extension GL_ARB_shader_texture_lod : enable\n"
                           "#define atan2 atan\n"
                           "float cosh(float x) { return 0.5*(exp(x)+exp(-x)); }\n"
                           "float sinh(float x) { return 0.5*(exp(x)-exp(-x)); }\n"
                           "float powAny(float x, float y) { return pow(x, y); }\n"
                           "vec2 powAny(vec2 x, vec2 y) { return pow(x, y); }\n"
                           "vec3 powAny(vec3 x, vec3 y) { return pow(x, y); }\n"
                           "vec4 powAny(vec4 x, vec4 y) { return pow(x, y); }\n"
                           "vec2 powAny(vec2 x, float y) { return pow(x, vec2(y)); }\n"
                           "vec3 powAny(vec3 x, float y) { return pow(x, vec3(y)); }\n"
                           "vec4 powAny(vec4 x, float y) { return pow(x, vec4(y)); }\n"
                           "#define pow powAny\n";

bool isWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.'; }

// The end of the balanced group that opens at code[open] == '('.
size_t groupEnd(const std::string& code, size_t open) {
    int depth = 0;
    for (size_t i = open; i < code.size(); i++) {
        if (code[i] == '(') depth++;
        if (code[i] == ')' && --depth == 0) return i + 1;
    }
    return code.size();
}

} // namespace

std::string rewriteCasts(const std::string& code) {
    const std::string cast = "(float)";
    std::string out;
    size_t from = 0;
    for (size_t at; (at = code.find(cast, from)) != std::string::npos;) {
        size_t begin = at + cast.size(), end = begin;
        while (end < code.size() && isWordChar(code[end])) end++;
        if (end < code.size() && code[end] == '(') end = groupEnd(code, end);
        out += code.substr(from, at - from) + "float(" + code.substr(begin, end - begin) + ")";
        from = end;
    }
    return out + code.substr(from);
}

std::string forMesa(const std::string& code) { return header + rewriteCasts(code); }
