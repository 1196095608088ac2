#include "ifs/field_variations.h"
#include <cmath>

namespace {

constexpr double eps = 1e-10, pi = 3.14159265358979323846;

using in = variationInput;
using rnd = fieldRandom;

double sumsq(const in& v) { return v.t.x * v.t.x + v.t.y * v.t.y; }
double radius(const in& v) { return std::sqrt(sumsq(v)); }
double theta(const in& v) { return std::atan2(v.t.x, v.t.y); } // x first, as most classic variations
double phi(const in& v) { return std::atan2(v.t.y, v.t.x); }
point2 scaled(const in& v, double x, double y) { return {v.weight * x, v.weight * y}; }
// The sum of four uniforms less two: a cheap bell in [-2, 2].
double bell(rnd& r) { return r.uniform() + r.uniform() + r.uniform() + r.uniform() - 2; }

} // namespace

// In the order of the field's table, those built here, each with its parameters and their defaults when
// a file gives none.
const std::vector<fieldVariation> fieldVariations = {
    {"linear", {}, {}, [](const in& v, rnd&) { return scaled(v, v.t.x, v.t.y); }, false, false},
    {"sinusoidal",
     {},
     {},
     [](const in& v, rnd&) { return scaled(v, std::sin(v.t.x), std::sin(v.t.y)); },
     false,
     false},
    {"spherical",
     {},
     {},
     [](const in& v, rnd&) {
         double k = 1 / (sumsq(v) + eps);
         return scaled(v, k * v.t.x, k * v.t.y);
     },
     false,
     false},
    {"swirl",
     {},
     {},
     [](const in& v, rnd&) {
         double r2 = sumsq(v), s = std::sin(r2), c = std::cos(r2);
         return scaled(v, s * v.t.x - c * v.t.y, c * v.t.x + s * v.t.y);
     },
     false,
     false},
    {"horseshoe",
     {},
     {},
     [](const in& v, rnd&) {
         double k = 1 / (radius(v) + eps);
         return scaled(v, k * (v.t.x - v.t.y) * (v.t.x + v.t.y), k * 2 * v.t.x * v.t.y);
     },
     false,
     false},
    {"polar",
     {},
     {},
     [](const in& v, rnd&) { return scaled(v, theta(v) / pi, radius(v) - 1); },
     false,
     false},
    {"handkerchief",
     {},
     {},
     [](const in& v, rnd&) {
         double a = theta(v), r = radius(v);
         return scaled(v, r * std::sin(a + r), r * std::cos(a - r));
     },
     false,
     false},
    {"heart",
     {},
     {},
     [](const in& v, rnd&) {
         double a = theta(v), r = radius(v);
         return scaled(v, r * std::sin(a * r), -r * std::cos(a * r));
     },
     false,
     false},
    {"disc",
     {},
     {},
     [](const in& v, rnd&) {
         double a = theta(v) / pi, r = pi * radius(v);
         return scaled(v, a * std::sin(r), a * std::cos(r));
     },
     false,
     false},
    {"spiral",
     {},
     {},
     [](const in& v, rnd&) {
         double r0 = radius(v), r = r0 + eps, s = v.t.x / r, c = v.t.y / r;
         return scaled(v, (c + std::sin(r)) / r, (s - std::cos(r)) / r);
     },
     false,
     false},
    {"hyperbolic",
     {},
     {},
     [](const in& v, rnd&) {
         double r = radius(v) + eps;
         return scaled(v, v.t.x / r / r, v.t.y);
     },
     false,
     false},
    {"diamond",
     {},
     {},
     [](const in& v, rnd&) {
         double r = radius(v) + eps;
         return scaled(v, v.t.x / r * std::cos(r), v.t.y / r * std::sin(r));
     },
     false,
     false},
    {"ex",
     {},
     {},
     [](const in& v, rnd&) {
         double a = theta(v), r = radius(v), n0 = std::sin(a + r), n1 = std::cos(a - r);
         double m0 = n0 * n0 * n0 * r, m1 = n1 * n1 * n1 * r;
         return scaled(v, m0 + m1, m0 - m1);
     },
     false,
     false},
    {"julia",
     {},
     {},
     [](const in& v, rnd& r) {
         double a = 0.5 * theta(v) + (r.bit() ? pi : 0), k = std::sqrt(radius(v));
         return scaled(v, k * std::cos(a), k * std::sin(a));
     },
     true,
     false},
    {"bent",
     {},
     {},
     [](const in& v, rnd&) {
         return scaled(v, v.t.x < 0 ? 2 * v.t.x : v.t.x, v.t.y < 0 ? v.t.y / 2 : v.t.y);
     },
     false,
     false},
    {"waves",
     {},
     {},
     [](const in& v, rnd&) {
         const double* c = v.coefs;
         return scaled(v, v.t.x + c[2] * std::sin(v.t.y / (c[4] * c[4] + eps)),
                       v.t.y + c[3] * std::sin(v.t.x / (c[5] * c[5] + eps)));
     },
     false,
     false},
    {"fisheye",
     {},
     {},
     [](const in& v, rnd&) {
         double k = 2 / (radius(v) + 1);
         return scaled(v, k * v.t.y, k * v.t.x);
     },
     false,
     false},
    {"popcorn",
     {},
     {},
     [](const in& v, rnd&) {
         const double* c = v.coefs;
         return scaled(v, v.t.x + c[4] * std::sin(std::tan(3 * v.t.y)),
                       v.t.y + c[5] * std::sin(std::tan(3 * v.t.x)));
     },
     false,
     false},
    {"exponential",
     {},
     {},
     [](const in& v, rnd&) {
         double e = std::exp(v.t.x - 1), b = pi * v.t.y;
         return scaled(v, e * std::cos(b), e * std::sin(b));
     },
     false,
     false},
    {"power",
     {},
     {},
     [](const in& v, rnd&) {
         double r = radius(v) + eps, s = v.t.x / r, c = v.t.y / r, k = std::pow(r, s);
         return scaled(v, k * c, k * s);
     },
     false,
     false},
    {"cosine",
     {},
     {},
     [](const in& v, rnd&) {
         double a = pi * v.t.x;
         return scaled(v, std::cos(a) * std::cosh(v.t.y), -std::sin(a) * std::sinh(v.t.y));
     },
     false,
     false},
    {"rings",
     {},
     {},
     [](const in& v, rnd&) {
         double k = v.coefs[4] * v.coefs[4] + eps, r = radius(v) + eps;
         double rr = std::fmod(r + k, 2 * k) - k + r * (1 - k);
         return scaled(v, rr * v.t.y / r, rr * v.t.x / r);
     },
     false,
     false},
    {"fan",
     {},
     {},
     [](const in& v, rnd&) {
         double t = pi * (v.coefs[4] * v.coefs[4] + eps), a = theta(v), r = radius(v);
         a += std::fmod(a + v.coefs[5], t) > t / 2 ? -t / 2 : t / 2;
         return scaled(v, r * std::cos(a), r * std::sin(a));
     },
     false,
     false},
    {"blob",
     {"low", "high", "waves"},
     {0, 1, 1},
     [](const in& v, rnd&) {
         const double* p = v.params;
         double r0 = radius(v) + eps;
         double r = r0 * (p[0] + (p[1] - p[0]) * (0.5 + 0.5 * std::sin(p[2] * theta(v))));
         return scaled(v, v.t.x / r0 * r, v.t.y / r0 * r);
     },
     false,
     false},
    {"pdj",
     {"a", "b", "c", "d"},
     {0, 0, 0, 0},
     [](const in& v, rnd&) {
         const double* p = v.params;
         return scaled(v, std::sin(p[0] * v.t.y) - std::cos(p[1] * v.t.x),
                       std::sin(p[2] * v.t.x) - std::cos(p[3] * v.t.y));
     },
     false,
     false},
    {"eyefish",
     {},
     {},
     [](const in& v, rnd&) {
         double k = 2 / (radius(v) + 1);
         return scaled(v, k * v.t.x, k * v.t.y);
     },
     false,
     false},
    {"bubble",
     {},
     {},
     [](const in& v, rnd&) {
         double k = 4 / (sumsq(v) + 4);
         return scaled(v, k * v.t.x, k * v.t.y);
     },
     false,
     false},
    {"cylinder", {}, {}, [](const in& v, rnd&) { return scaled(v, std::sin(v.t.x), v.t.y); }, false, false},
    {"perspective",
     {"angle", "dist"},
     {0, 0},
     [](const in& v, rnd&) {
         double a = v.params[0] * pi / 2, d = v.params[1], t = 1 / (d - v.t.y * std::sin(a));
         return scaled(v, d * v.t.x * t, d * std::cos(a) * v.t.y * t);
     },
     false,
     false},
    {"noise",
     {},
     {},
     [](const in& v, rnd& r) {
         double k = r.uniform(), a = 2 * pi * r.uniform();
         return scaled(v, k * v.t.x * std::cos(a), k * v.t.y * std::sin(a));
     },
     true,
     false},
    {"julian",
     {"power", "dist"},
     {1, 1},
     [](const in& v, rnd& r) {
         double power = v.params[0], dist = v.params[1];
         double t = std::trunc(std::fabs(power) * r.uniform());
         double a = (phi(v) + 2 * pi * t) / power, k = std::pow(sumsq(v), dist / power / 2);
         return scaled(v, k * std::cos(a), k * std::sin(a));
     },
     true,
     false},
    {"juliascope",
     {"power", "dist"},
     {1, 1},
     [](const in& v, rnd& r) {
         double power = v.params[0], dist = v.params[1];
         double t = std::trunc(std::fabs(power) * r.uniform());
         double a = (std::fmod(t, 2) != 0 ? 2 * pi * t - phi(v) : 2 * pi * t + phi(v)) / power;
         double k = std::pow(sumsq(v), dist / power / 2);
         return scaled(v, k * std::cos(a), k * std::sin(a));
     },
     true,
     false},
    {"blur",
     {},
     {},
     [](const in& v, rnd& r) {
         double k = r.uniform(), a = 2 * pi * r.uniform();
         return scaled(v, k * std::cos(a), k * std::sin(a));
     },
     true,
     false},
    {"gaussian_blur",
     {},
     {},
     [](const in& v, rnd& r) {
         double a = 2 * pi * r.uniform(), k = bell(r);
         return scaled(v, k * std::cos(a), k * std::sin(a));
     },
     true,
     false},
    {"pie",
     {"slices", "rotation", "thickness"},
     {6, 0, 0.5},
     [](const in& v, rnd& r) {
         const double* p = v.params;
         double slice = std::trunc(r.uniform() * p[0] + 0.5);
         double a = p[1] + 2 * pi * (slice + r.uniform() * p[2]) / p[0], k = r.uniform();
         return scaled(v, k * std::cos(a), k * std::sin(a));
     },
     true,
     false},
    {"ngon",
     {"sides", "power", "circle", "corners"},
     {5, 3, 1, 2},
     [](const in& v, rnd&) {
         const double* p = v.params;
         double factor = std::pow(sumsq(v), p[1] / 2), b = 2 * pi / p[0];
         double a = phi(v) - b * std::floor(phi(v) / b);
         if (a > b / 2) a -= b;
         double amp = (p[3] * (1 / (std::cos(a) + eps) - 1) + p[2]) / (factor + eps);
         return scaled(v, v.t.x * amp, v.t.y * amp);
     },
     false,
     false},
    {"curl",
     {"c1", "c2"},
     {1, 0},
     [](const in& v, rnd&) {
         const double* p = v.params;
         double re = 1 + p[0] * v.t.x + p[1] * (v.t.x * v.t.x - v.t.y * v.t.y);
         double im = p[0] * v.t.y + 2 * p[1] * v.t.x * v.t.y, k = 1 / (re * re + im * im);
         return scaled(v, (v.t.x * re + v.t.y * im) * k, (v.t.y * re - v.t.x * im) * k);
     },
     false,
     false},
    {"rectangles",
     {"x", "y"},
     {1, 1},
     [](const in& v, rnd&) {
         const double* p = v.params;
         double x = p[0] == 0 ? v.t.x : (2 * std::floor(v.t.x / p[0]) + 1) * p[0] - v.t.x;
         double y = p[1] == 0 ? v.t.y : (2 * std::floor(v.t.y / p[1]) + 1) * p[1] - v.t.y;
         return scaled(v, x, y);
     },
     false,
     false},
    {"arch",
     {},
     {},
     [](const in& v, rnd& r) {
         double a = r.uniform() * v.weight * pi, s = std::sin(a);
         return scaled(v, s, s * s / std::cos(a));
     },
     true,
     false},
    {"tangent",
     {},
     {},
     [](const in& v, rnd&) { return scaled(v, std::sin(v.t.x) / std::cos(v.t.y), std::tan(v.t.y)); },
     false,
     false},
    {"square",
     {},
     {},
     [](const in& v, rnd& r) { return scaled(v, r.uniform() - 0.5, r.uniform() - 0.5); },
     true,
     false},
    {"rays",
     {},
     {},
     [](const in& v, rnd& r) {
         double a = v.weight * r.uniform() * pi, k = v.weight / (sumsq(v) + eps),
                t = v.weight * std::tan(a) * k;
         return point2{t * std::cos(v.t.x), t * std::sin(v.t.y)};
     },
     true,
     false},
    {"blade",
     {},
     {},
     [](const in& v, rnd& r) {
         double a = r.uniform() * v.weight * radius(v), s = std::sin(a), c = std::cos(a);
         return scaled(v, v.t.x * (c + s), v.t.x * (c - s));
     },
     true,
     false},
    {"secant2",
     {},
     {},
     [](const in& v, rnd&) {
         double c = std::cos(v.weight * radius(v)), ic = 1 / c;
         return scaled(v, v.t.x, c < 0 ? ic + 1 : ic - 1);
     },
     false,
     false},
    {"twintrian",
     {},
     {},
     [](const in& v, rnd& r) {
         double a = r.uniform() * v.weight * radius(v), s = std::sin(a);
         double d = std::log10(s * s) + std::cos(a);
         if (!std::isfinite(d)) d = -30;
         return scaled(v, v.t.x * d, v.t.x * (d - s * pi));
     },
     true,
     false},
    {"cross",
     {},
     {},
     [](const in& v, rnd&) {
         double s = v.t.x * v.t.x - v.t.y * v.t.y, k = std::sqrt(1 / (s * s + eps));
         return scaled(v, v.t.x * k, v.t.y * k);
     },
     false,
     false},
    {"bent2",
     {"x", "y"},
     {1, 1},
     [](const in& v, rnd&) {
         return scaled(v, v.t.x < 0 ? v.t.x * v.params[0] : v.t.x, v.t.y < 0 ? v.t.y * v.params[1] : v.t.y);
     },
     false,
     false},
    {"butterfly",
     {},
     {},
     [](const in& v, rnd&) {
         double y2 = 2 * v.t.y;
         double k = 1.3029400317411197908970256609023 *
                    std::sqrt(std::fabs(v.t.y * v.t.x) / (eps + v.t.x * v.t.x + y2 * y2));
         return scaled(v, k * v.t.x, k * y2);
     },
     false,
     false},
    {"foci",
     {},
     {},
     [](const in& v, rnd&) {
         double ex = 0.5 * std::exp(v.t.x), enx = 0.25 / ex, k = 1 / (ex + enx - std::cos(v.t.y));
         return scaled(v, k * (ex - enx), k * std::sin(v.t.y));
     },
     false,
     false},
    {"loonie",
     {},
     {},
     [](const in& v, rnd&) {
         double r2 = sumsq(v), w2 = v.weight * v.weight;
         if (r2 < w2 && r2 > 0)
             return scaled(v, std::sqrt(w2 / r2 - 1) * v.t.x, std::sqrt(w2 / r2 - 1) * v.t.y);
         return scaled(v, v.t.x, v.t.y);
     },
     false,
     false},
    {"pre_blur",
     {},
     {},
     [](const in& v, rnd& r) {
         double a = 2 * pi * r.uniform(), k = bell(r);
         return scaled(v, k * std::cos(a), k * std::sin(a));
     },
     true,
     true},
    {"polar2",
     {},
     {},
     [](const in& v, rnd&) { return scaled(v, theta(v) / pi, std::log(sumsq(v)) / (2 * pi)); },
     false,
     false},
    {"popcorn2",
     {"x", "y", "c"},
     {0, 0, 0},
     [](const in& v, rnd&) {
         const double* p = v.params;
         return scaled(v, v.t.x + p[0] * std::sin(std::tan(v.t.y * p[2])),
                       v.t.y + p[1] * std::sin(std::tan(v.t.x * p[2])));
     },
     false,
     false},
    {"scry",
     {},
     {},
     [](const in& v, rnd&) {
         double t = sumsq(v), k = 1 / (std::sqrt(t) * (t + 1 / (v.weight + eps)));
         return point2{v.t.x * k, v.t.y * k};
     },
     false,
     false},
    {"splits",
     {"x", "y"},
     {0, 0},
     [](const in& v, rnd&) {
         const double* p = v.params;
         return scaled(v, v.t.x >= 0 ? v.t.x + p[0] : v.t.x - p[0], v.t.y >= 0 ? v.t.y + p[1] : v.t.y - p[1]);
     },
     false,
     false},
    {"exp",
     {},
     {},
     [](const in& v, rnd&) {
         double e = std::exp(v.t.x);
         return scaled(v, e * std::cos(v.t.y), e * std::sin(v.t.y));
     },
     false,
     false},
    {"log",
     {},
     {},
     [](const in& v, rnd&) { return scaled(v, 0.5 * std::log(sumsq(v)), phi(v)); },
     false,
     false},
    {"sin",
     {},
     {},
     [](const in& v, rnd&) {
         return scaled(v, std::sin(v.t.x) * std::cosh(v.t.y), std::cos(v.t.x) * std::sinh(v.t.y));
     },
     false,
     false},
    {"cos",
     {},
     {},
     [](const in& v, rnd&) {
         return scaled(v, std::cos(v.t.x) * std::cosh(v.t.y), -std::sin(v.t.x) * std::sinh(v.t.y));
     },
     false,
     false},
    {"sinh",
     {},
     {},
     [](const in& v, rnd&) {
         return scaled(v, std::sinh(v.t.x) * std::cos(v.t.y), std::cosh(v.t.x) * std::sin(v.t.y));
     },
     false,
     false},
    {"cosh",
     {},
     {},
     [](const in& v, rnd&) {
         return scaled(v, std::cosh(v.t.x) * std::cos(v.t.y), std::sinh(v.t.x) * std::sin(v.t.y));
     },
     false,
     false},
};

int findFieldVariation(const std::string& name) {
    for (size_t i = 0; i < fieldVariations.size(); i++)
        if (name == fieldVariations[i].name) return int(i);
    return -1;
}
