// The one place where the program's GLSL texts are adapted to a strict compiler such as Mesa's.
#pragma once
#include <string>

// The text as it is handed to the driver: a language version that accepts integers in float
// expressions, the functions the texts assume but GLSL 1.20 lacks (texture2DLod in fragment shaders
// among them), and C-style casts rewritten as constructors. Every formula stays as written.
std::string forMesa(const std::string& code);

// "(float)x" becomes "float(x)", x being a number, a name, a call or a parenthesised group.
std::string rewriteCasts(const std::string& code);
