#pragma once
#include <string>

// Constants for the variations' texts and the plane <-> texture mapping driven by `texparams`.
extern const std::string glslPrelude;
