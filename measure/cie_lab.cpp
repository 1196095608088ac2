/*
 * Converts an sRGB colour to L*a*b* by undoing the sRGB transfer curve, mixing to white-relative
 * XYZ and applying a cube-root curve.
 */
#include "measure/cie_lab.h"
#include <cmath>

std::array<double, 3> cieLab(double red, double green, double blue) {
    double linear[3];
    const double srgb[3] = {red, green, blue};
    for (int k = 0; k < 3; k++) {
        double v = srgb[k];
        linear[k] = v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    }
    // sRGB to XYZ (D65), relative to the white point.
    double x = (0.4124 * linear[0] + 0.3576 * linear[1] + 0.1805 * linear[2]) / 0.95047;
    double y = 0.2126 * linear[0] + 0.7152 * linear[1] + 0.0722 * linear[2];
    double z = (0.0193 * linear[0] + 0.1192 * linear[1] + 0.9505 * linear[2]) / 1.08883;
    // Both branches give 6/29 at t = 216/24389, so the curve has no jump near black.
    auto f = [](double t) { return t > 216.0 / 24389 ? std::cbrt(t) : (24389.0 / 27 * t + 16) / 116; };
    return {116 * f(y) - 16, 500 * (f(x) - f(y)), 200 * (f(y) - f(z))};
}
