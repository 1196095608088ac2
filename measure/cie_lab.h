// CIE L*a*b* of an sRGB colour, for colour differences (CIE76: the Euclidean distance of two).
#pragma once
#include <array>

// red, green and blue in 0..1 (sRGB, D65 white).
std::array<double, 3> cieLab(double red, double green, double blue);
