/*
 * Holds a table of flame variations as point functions, each paired with a GLSL snippet of its
 * formula, and applies a weighted list of them to a point. applyFieldTerms runs the affine map,
 * lets the pre_blur terms move the point, sums the other terms and applies the optional post map.
 * A lambda takes its random numbers in the order in which its snippet names u0, u1 and so on, and
 * the entry's draw count says how many there are. realisationDraws produces evenly spread values
 * for such draws. A change to a formula or to its draws has to be made in both languages.
 */
#include "ifs/field_variations.h"
#include <algorithm>
#include <cmath>

namespace {

// eps keeps divisions by a radius or a squared coefficient finite at zero. FEPS in the GLSL
// helpers has the same value, and the two must stay equal.
constexpr double eps = 1e-10, pi = 3.14159265358979323846;

using in = variationInput;
using rnd = fieldRandom;

double sumsq(const in& v) { return v.t.x * v.t.x + v.t.y * v.t.y; }
double radius(const in& v) { return std::sqrt(sumsq(v)); }
// The angle from the y axis, so its sine is x / r and its cosine y / r; phi is the usual angle
// from the x axis.
double theta(const in& v) { return std::atan2(v.t.x, v.t.y); } // x first, as most classic variations
double phi(const in& v) { return std::atan2(v.t.y, v.t.x); }
// The plain case, weight times result. Lambdas that build a point2 themselves have already worked
// the weight in, and must not pass through here as well.
point2 scaled(const in& v, double x, double y) { return {v.weight * x, v.weight * y}; }
// The field's renderer turns doubles into ints with C's cast, and on x86 a value beyond the int range
// becomes INT_MIN: rings2 and fan2 with a parameter of 0 divide by 1e-10 and land there, so their
// pictures depend on it.
double fieldInt(double x) { return std::fabs(x) < 2147483648.0 ? std::trunc(x) : -2147483648.0; }
// The sum of four uniforms less two: a cheap bell in [-2, 2].
double bell(rnd& r) { return r.uniform() + r.uniform() + r.uniform() + r.uniform() - 2; }

} // namespace

// In the order of the field's table, those built here, each with its parameters and their defaults when
// a file gives none.
const std::vector<fieldVariation> fieldVariations = {
    {"linear", {}, {}, [](const in& v, rnd&) { return scaled(v, v.t.x, v.t.y); }, "d=w*t;", 0, false},
    {"sinusoidal",
     {},
     {},
     [](const in& v, rnd&) { return scaled(v, std::sin(v.t.x), std::sin(v.t.y)); },
     "d=w*sin(t);",
     0,
     false},
    {"spherical",
     {},
     {},
     [](const in& v, rnd&) {
         // Inversion in the unit circle: (2, 0) goes to (0.5, 0). At the origin eps makes k 1e10
         // instead of infinite, and the result is still (0, 0).
         double k = 1 / (sumsq(v) + eps);
         return scaled(v, k * v.t.x, k * v.t.y);
     },
     "d=w*t/(dot(t,t)+FEPS);",
     0,
     false},
    {"swirl",
     {},
     {},
     [](const in& v, rnd&) {
         // s and c belong to one angle, so their squares add up to 1 and the output keeps the
         // input's distance from the origin.
         double r2 = sumsq(v), s = std::sin(r2), c = std::cos(r2);
         return scaled(v, s * v.t.x - c * v.t.y, c * v.t.x + s * v.t.y);
     },
     "float r2=dot(t,t),s=sin(r2),c=cos(r2); d=w*vec2(s*t.x-c*t.y,c*t.x+s*t.y);",
     0,
     false},
    {"horseshoe",
     {},
     {},
     [](const in& v, rnd&) {
         // The complex square divided by the radius, which doubles the angle and keeps the length:
         // (3, 4) gives (-1.4, 4.8), again of length 5.
         double k = 1 / (radius(v) + eps);
         return scaled(v, k * (v.t.x - v.t.y) * (v.t.x + v.t.y), k * 2 * v.t.x * v.t.y);
     },
     "d=w/(length(t)+FEPS)*vec2((t.x-t.y)*(t.x+t.y),2.0*t.x*t.y);",
     0,
     false},
    {"polar",
     {},
     {},
     [](const in& v, rnd&) { return scaled(v, theta(v) / pi, radius(v) - 1); },
     "d=w*vec2(fTheta(t)*M_1_PI,length(t)-1.0);",
     0,
     false},
    {"handkerchief",
     {},
     {},
     [](const in& v, rnd&) {
         double a = theta(v), r = radius(v);
         return scaled(v, r * std::sin(a + r), r * std::cos(a - r));
     },
     "float a=fTheta(t),r=length(t); d=w*r*vec2(sin(a+r),cos(a-r));",
     0,
     false},
    {"heart",
     {},
     {},
     [](const in& v, rnd&) {
         // Mirroring x negates theta, which flips the sine and leaves the cosine, so the image is
         // symmetric about the y axis.
         double a = theta(v), r = radius(v);
         return scaled(v, r * std::sin(a * r), -r * std::cos(a * r));
     },
     "float a=fTheta(t),r=length(t); d=w*r*vec2(sin(a*r),-cos(a*r));",
     0,
     false},
    {"disc",
     {},
     {},
     [](const in& v, rnd&) {
         // Angle and radius change places: a, in -1 to 1, becomes a signed distance, and the
         // radius becomes the angle, one full turn for 2 units.
         double a = theta(v) / pi, r = pi * radius(v);
         return scaled(v, a * std::sin(r), a * std::cos(r));
     },
     "float a=fTheta(t)*M_1_PI,r=M_PI*length(t); d=w*a*vec2(sin(r),cos(r));",
     0,
     false},
    {"spiral",
     {},
     {},
     [](const in& v, rnd&) {
         double r0 = radius(v), r = r0 + eps, s = v.t.x / r, c = v.t.y / r;
         return scaled(v, (c + std::sin(r)) / r, (s - std::cos(r)) / r);
     },
     "float r=length(t)+FEPS; d=w*vec2(t.y/r+sin(r),t.x/r-cos(r))/r;",
     0,
     false},
    {"hyperbolic",
     {},
     {},
     [](const in& v, rnd&) {
         double r = radius(v) + eps;
         return scaled(v, v.t.x / r / r, v.t.y);
     },
     "float r=length(t)+FEPS; d=w*vec2(t.x/(r*r),t.y);",
     0,
     false},
    {"diamond",
     {},
     {},
     [](const in& v, rnd&) {
         // x is sin(theta) * cos(r) and y is cos(theta) * sin(r), so before the weight the image
         // stays inside the square from -1 to 1.
         double r = radius(v) + eps;
         return scaled(v, v.t.x / r * std::cos(r), v.t.y / r * std::sin(r));
     },
     "float r=length(t)+FEPS; d=w*vec2(t.x/r*cos(r),t.y/r*sin(r));",
     0,
     false},
    {"ex",
     {},
     {},
     [](const in& v, rnd&) {
         double a = theta(v), r = radius(v), n0 = std::sin(a + r), n1 = std::cos(a - r);
         double m0 = n0 * n0 * n0 * r, m1 = n1 * n1 * n1 * r;
         return scaled(v, m0 + m1, m0 - m1);
     },
     "float a=fTheta(t),r=length(t),n0=sin(a+r),n1=cos(a-r),m0=n0*n0*n0*r,m1=n1*n1*n1*r; "
     "d=w*vec2(m0+m1,m0-m1);",
     0,
     false},
    {"julia",
     {},
     {},
     [](const in& v, rnd& r) {
         // A square root in polar form: half the angle and the root of the radius, with pi added
         // to reach the second root. The GLSL makes that choice from u0, so the entry counts one
         // draw.
         double a = 0.5 * theta(v) + (r.bit() ? pi : 0), k = std::sqrt(radius(v));
         return scaled(v, k * std::cos(a), k * std::sin(a));
     },
     "float a=0.5*fTheta(t)+(u0>=0.5?M_PI:0.0),k=sqrt(length(t)); d=w*k*vec2(cos(a),sin(a));",
     1,
     false},
    {"bent",
     {},
     {},
     [](const in& v, rnd&) {
         // Negative x is doubled and negative y halved: (-1, -1) gives (-2, -0.5). bent2 has the
         // two factors as parameters.
         return scaled(v, v.t.x < 0 ? 2 * v.t.x : v.t.x, v.t.y < 0 ? v.t.y / 2 : v.t.y);
     },
     "d=w*vec2(t.x<0.0?2.0*t.x:t.x,t.y<0.0?t.y*0.5:t.y);",
     0,
     false},
    {"waves",
     {},
     {},
     [](const in& v, rnd&) {
         // Takes its shape from the term's affine coefficients instead of parameters: c[2] and
         // c[3] are the amplitudes, the squares of c[4] and c[5] set the wavelengths. The GLSL
         // calls the four cc, cd, ce and cf.
         const double* c = v.coefs;
         return scaled(v, v.t.x + c[2] * std::sin(v.t.y / (c[4] * c[4] + eps)),
                       v.t.y + c[3] * std::sin(v.t.x / (c[5] * c[5] + eps)));
     },
     "d=w*vec2(t.x+cc*sin(t.y/(ce*ce+FEPS)),t.y+cd*sin(t.x/(cf*cf+FEPS)));",
     0,
     false},
    {"fisheye",
     {},
     {},
     [](const in& v, rnd&) {
         // The output swaps x and y; eyefish is the same formula unswapped. The length 2r / (r +
         // 1) stays below 2 before the weight.
         double k = 2 / (radius(v) + 1);
         return scaled(v, k * v.t.y, k * v.t.x);
     },
     "d=w*2.0/(length(t)+1.0)*t.yx;",
     0,
     false},
    {"popcorn",
     {},
     {},
     [](const in& v, rnd&) {
         const double* c = v.coefs;
         return scaled(v, v.t.x + c[4] * std::sin(std::tan(3 * v.t.y)),
                       v.t.y + c[5] * std::sin(std::tan(3 * v.t.x)));
     },
     "d=w*vec2(t.x+ce*sin(tan(3.0*t.y)),t.y+cf*sin(tan(3.0*t.x)));",
     0,
     false},
    {"exponential",
     {},
     {},
     [](const in& v, rnd&) {
         // The complex exponential with x lowered by 1 and y scaled by pi, so it repeats with
         // period 2 in y; exp has neither change.
         double e = std::exp(v.t.x - 1), b = pi * v.t.y;
         return scaled(v, e * std::cos(b), e * std::sin(b));
     },
     "float e=exp(t.x-1.0),b=M_PI*t.y; d=w*e*vec2(cos(b),sin(b));",
     0,
     false},
    {"power",
     {},
     {},
     [](const in& v, rnd&) {
         // The exponent is sin(theta), from -1 to 1: on the positive x axis the distance is about
         // r, on the negative one about 1 / r, and on the y axis 1.
         double r = radius(v) + eps, s = v.t.x / r, c = v.t.y / r, k = std::pow(r, s);
         return scaled(v, k * c, k * s);
     },
     "float r=length(t)+FEPS,s=t.x/r,c=t.y/r,k=pow(r,s); d=w*k*vec2(c,s);",
     0,
     false},
    {"cosine",
     {},
     {},
     [](const in& v, rnd&) {
         // The cosine of the complex number pi * x + i * y; y isn't scaled by pi.
         double a = pi * v.t.x;
         return scaled(v, std::cos(a) * std::cosh(v.t.y), -std::sin(a) * std::sinh(v.t.y));
     },
     "float a=M_PI*t.x; d=w*vec2(cos(a)*fCosh(t.y),-sin(a)*fSinh(t.y));",
     0,
     false},
    {"rings",
     {},
     {},
     [](const in& v, rnd&) {
         // k, half a ring's width, comes from the square of c[4]. Leaving out eps, c[4] = 0.5
         // gives k = 0.25, and r = 1 gives fmod(1.25, 0.5) - 0.25 + 0.75 = 0.75.
         double k = v.coefs[4] * v.coefs[4] + eps, r = radius(v) + eps;
         double rr = std::fmod(r + k, 2 * k) - k + r * (1 - k);
         return scaled(v, rr * v.t.y / r, rr * v.t.x / r);
     },
     "float k=ce*ce+FEPS,r=length(t)+FEPS,q=fFmod(r+k,2.0*k)-k+r*(1.0-k); d=w*q*t.yx/r;",
     0,
     false},
    {"fan",
     {},
     {},
     [](const in& v, rnd&) {
         // t is the width of a blade as an angle, and the point turns by half of it, one way or
         // the other. fmod keeps the sign of its first operand, so a negative a + c[5] fails the
         // test and turns by +t / 2; fFmod truncates as well and gives the same turn.
         double t = pi * (v.coefs[4] * v.coefs[4] + eps), a = theta(v), r = radius(v);
         a += std::fmod(a + v.coefs[5], t) > t / 2 ? -t / 2 : t / 2;
         return scaled(v, r * std::cos(a), r * std::sin(a));
     },
     "float f=M_PI*(ce*ce+FEPS),a=fTheta(t),r=length(t); a+=fFmod(a+cf,f)>f*0.5?-f*0.5:f*0.5; "
     "d=w*r*vec2(cos(a),sin(a));",
     0,
     false},
    {"blob",
     {"low", "high", "waves"},
     {0, 1, 1},
     [](const in& v, rnd&) {
         const double* p = v.params;
         double r0 = radius(v) + eps;
         // The sine moves the factor between low and high, and waves counts the bumps in a full
         // turn. A whole number closes the outline where theta jumps.
         double r = r0 * (p[0] + (p[1] - p[0]) * (0.5 + 0.5 * std::sin(p[2] * theta(v))));
         return scaled(v, v.t.x / r0 * r, v.t.y / r0 * r);
     },
     "float q=length(t)+FEPS,r=q*(p0+(p1-p0)*(0.5+0.5*sin(p2*fTheta(t)))); d=w*t/q*r;",
     0,
     false},
    {"pdj",
     {"a", "b", "c", "d"},
     {0, 0, 0, 0},
     [](const in& v, rnd&) {
         const double* p = v.params;
         return scaled(v, std::sin(p[0] * v.t.y) - std::cos(p[1] * v.t.x),
                       std::sin(p[2] * v.t.x) - std::cos(p[3] * v.t.y));
     },
     "d=w*vec2(sin(p0*t.y)-cos(p1*t.x),sin(p2*t.x)-cos(p3*t.y));",
     0,
     false},
    {"fan2",
     {"x", "y"},
     {0, 0},
     [](const in& v, rnd&) {
         const double* p = v.params;
         double f = pi * (p[0] * p[0] + eps), h = f / 2, a = theta(v), r = radius(v);
         // s is what remains of a + y after whole blades. With x = 0, f is pi * 1e-10; a + y = 1
         // then gives a quotient near 3.2e9, fieldInt returns -2147483648, and s becomes about
         // 1.67, far above h. fmod here would give other pictures.
         double s = a + p[1] - f * fieldInt((a + p[1]) / f);
         a += s > h ? -h : h;
         return scaled(v, r * std::sin(a), r * std::cos(a));
     },
     "float f=M_PI*(p0*p0+FEPS),h=0.5*f,a=fTheta(t),s=a+p1-f*fInt((a+p1)/f); a+=s>h?-h:h; "
     "d=w*length(t)*vec2(sin(a),cos(a));",
     0,
     false},
    {"rings2",
     {"val"},
     {0},
     [](const in& v, rnd&) {
         double q = radius(v), k = v.params[0] * v.params[0] + eps;
         // With val = 0.5, k is 0.25 and q = 1 gives 1 - 0.5 * 2 + 0.75 = 0.75. With val = 0 the
         // quotient is about 5e9, beyond int, so r becomes 1 + 0.43 + 1 = 2.43.
         double r = q - 2 * k * fieldInt((q + k) / (2 * k)) + q * (1 - k);
         return scaled(v, r * v.t.x / (q + eps), r * v.t.y / (q + eps));
     },
     "float q=length(t),k=p0*p0+FEPS,r=q-2.0*k*fInt((q+k)/(2.0*k))+q*(1.0-k); d=w*r*t/(q+FEPS);",
     0,
     false},
    {"eyefish",
     {},
     {},
     [](const in& v, rnd&) {
         double k = 2 / (radius(v) + 1);
         return scaled(v, k * v.t.x, k * v.t.y);
     },
     "d=w*2.0/(length(t)+1.0)*t;",
     0,
     false},
    {"bubble",
     {},
     {},
     [](const in& v, rnd&) {
         // The length 4r / (r * r + 4) is greatest at r = 2, where it is 1, so before the weight
         // the plane folds into the unit disc.
         double k = 4 / (sumsq(v) + 4);
         return scaled(v, k * v.t.x, k * v.t.y);
     },
     "d=w*4.0/(dot(t,t)+4.0)*t;",
     0,
     false},
    {"cylinder",
     {},
     {},
     [](const in& v, rnd&) { return scaled(v, std::sin(v.t.x), v.t.y); },
     "d=w*vec2(sin(t.x),t.y);",
     0,
     false},
    {"perspective",
     {"angle", "dist"},
     {0, 0},
     [](const in& v, rnd&) {
         // angle is in quarter turns, so 1 means 90 degrees. t has a pole where y * sin(a) equals
         // dist.
         double a = v.params[0] * pi / 2, d = v.params[1], t = 1 / (d - v.t.y * std::sin(a));
         return scaled(v, d * v.t.x * t, d * std::cos(a) * v.t.y * t);
     },
     "float a=p0*M_PI*0.5,s=1.0/(p1-t.y*sin(a)); d=w*vec2(p1*t.x*s,p1*cos(a)*t.y*s);",
     0,
     false},
    {"noise",
     {},
     {},
     [](const in& v, rnd& r) {
         // The radius factor is drawn first and the angle second, as u0 and u1. Separate
         // declarators fix that order; two calls in one argument list would not.
         double k = r.uniform(), a = 2 * pi * r.uniform();
         return scaled(v, k * v.t.x * std::cos(a), k * v.t.y * std::sin(a));
     },
     "float a=2.0*M_PI*u1; d=w*u0*vec2(t.x*cos(a),t.y*sin(a));",
     2,
     false},
    {"julian",
     {"power", "dist"},
     {1, 1},
     [](const in& v, rnd& r) {
         double power = v.params[0], dist = v.params[1];
         // Picks one of |power| branches: power 3 and a draw of 0.7 give trunc(2.1) = 2. The sign
         // of a negative power acts through the divisions below.
         double t = std::trunc(std::fabs(power) * r.uniform());
         // sumsq is the radius squared, so the exponent is halved: the result is the radius to the
         // power dist / power.
         double a = (phi(v) + 2 * pi * t) / power, k = std::pow(sumsq(v), dist / power / 2);
         return scaled(v, k * std::cos(a), k * std::sin(a));
     },
     "float n=fTrunc(abs(p0)*u0),a=(fPhi(t)+2.0*M_PI*n)/p0,k=pow(dot(t,t),p1/p0*0.5); "
     "d=w*k*vec2(cos(a),sin(a));",
     1,
     false},
    {"juliascope",
     {"power", "dist"},
     {1, 1},
     [](const in& v, rnd& r) {
         double power = v.params[0], dist = v.params[1];
         double t = std::trunc(std::fabs(power) * r.uniform());
         // Odd branches take the angle mirrored, so neighbouring branches meet at the same input
         // angle: for phi = pi, branches 0 and 1 both give pi / power. Otherwise this is julian.
         double a = (std::fmod(t, 2) != 0 ? 2 * pi * t - phi(v) : 2 * pi * t + phi(v)) / power;
         double k = std::pow(sumsq(v), dist / power / 2);
         return scaled(v, k * std::cos(a), k * std::sin(a));
     },
     "float "
     "n=fTrunc(abs(p0)*u0),a=(fFmod(n,2.0)!=0.0?2.0*M_PI*n-fPhi(t):2.0*M_PI*n+fPhi(t))/p0,k=pow(dot(t,t),p1/"
     "p0*0.5); d=w*k*vec2(cos(a),sin(a));",
     1,
     false},
    {"blur",
     {},
     {},
     [](const in& v, rnd& r) {
         // Ignores the point and fills a disc. The radius is uniform, not its square, so points
         // crowd towards the centre.
         double k = r.uniform(), a = 2 * pi * r.uniform();
         return scaled(v, k * std::cos(a), k * std::sin(a));
     },
     "float a=2.0*M_PI*u1; d=w*u0*vec2(cos(a),sin(a));",
     2,
     false},
    {"gaussian_blur",
     {},
     {},
     [](const in& v, rnd& r) {
         double a = 2 * pi * r.uniform(), k = bell(r);
         return scaled(v, k * std::cos(a), k * std::sin(a));
     },
     "float a=2.0*M_PI*u0,k=u1+u2+u3+u4-2.0; d=w*k*vec2(cos(a),sin(a));",
     5,
     false},
    {"radial_blur",
     {"angle"},
     {0},
     [](const in& v, rnd& r) { // the weight enters through the blur's spread alone
         // angle 0 makes b 0 and leaves g * t, a pure zoom. angle 1 makes cos(b) 0 and leaves the
         // point turned by g less the point itself, a pure spin. Values between mix the two.
         double g = v.weight * bell(r), b = v.params[0] * pi / 2, a = phi(v) + std::sin(b) * g;
         double z = std::cos(b) * g - 1, q = radius(v);
         return point2{q * std::cos(a) + z * v.t.x, q * std::sin(a) + z * v.t.y};
     },
     "float g=w*(u0+u1+u2+u3-2.0),b=p0*M_PI*0.5,a=fPhi(t)+sin(b)*g,z=cos(b)*g-1.0; "
     "d=length(t)*vec2(cos(a),sin(a))+z*t;",
     4,
     false},
    {"pie",
     {"slices", "rotation", "thickness"},
     {6, 0, 0.5},
     [](const in& v, rnd& r) {
         const double* p = v.params;
         // Adding 0.5 before truncating rounds to the nearest slice. With 6 slices the result is 0
         // to 6, where 0 and 6 share a direction and are half as likely as the others.
         double slice = std::trunc(r.uniform() * p[0] + 0.5);
         double a = p[1] + 2 * pi * (slice + r.uniform() * p[2]) / p[0], k = r.uniform();
         return scaled(v, k * std::cos(a), k * std::sin(a));
     },
     "float n=fTrunc(u0*p0+0.5),a=p1+2.0*M_PI*(n+u1*p2)/p0; d=w*u2*vec2(cos(a),sin(a));",
     3,
     false},
    {"ngon",
     {"sides", "power", "circle", "corners"},
     {5, 3, 1, 2},
     [](const in& v, rnd&) {
         const double* p = v.params;
         double factor = std::pow(sumsq(v), p[1] / 2), b = 2 * pi / p[0];
         // Folds the angle into one side's share, centred on 0. With 5 sides b is 72 degrees: phi
         // = 100 gives 28, while phi = 60 gives 60, which is over 36 and becomes -12.
         double a = phi(v) - b * std::floor(phi(v) / b);
         if (a > b / 2) a -= b;
         // 1 / cos(a) - 1 is 0 in the middle of a side's share and grows towards its ends, so
         // corners shapes the polygon and circle adds the round part.
         double amp = (p[3] * (1 / (std::cos(a) + eps) - 1) + p[2]) / (factor + eps);
         return scaled(v, v.t.x * amp, v.t.y * amp);
     },
     "float f=pow(dot(t,t),p1*0.5),b=2.0*M_PI/p0,a=fPhi(t)-b*floor(fPhi(t)/b); if(a>b*0.5)a-=b; "
     "d=w*(p3*(1.0/(cos(a)+FEPS)-1.0)+p2)/(f+FEPS)*t;",
     0,
     false},
    {"curl",
     {"c1", "c2"},
     {1, 0},
     [](const in& v, rnd&) {
         const double* p = v.params;
         // Complex t / (1 + c1 * t + c2 * t * t): re and im are the denominator, and the division
         // multiplies by its conjugate. With c1 and c2 both 0 the point is unchanged.
         double re = 1 + p[0] * v.t.x + p[1] * (v.t.x * v.t.x - v.t.y * v.t.y);
         double im = p[0] * v.t.y + 2 * p[1] * v.t.x * v.t.y, k = 1 / (re * re + im * im);
         return scaled(v, (v.t.x * re + v.t.y * im) * k, (v.t.y * re - v.t.x * im) * k);
     },
     "float re=1.0+p0*t.x+p1*(t.x*t.x-t.y*t.y),im=p0*t.y+2.0*p1*t.x*t.y,k=1.0/(re*re+im*im); "
     "d=w*k*vec2(t.x*re+t.y*im,t.y*re-t.x*im);",
     0,
     false},
    {"rectangles",
     {"x", "y"},
     {1, 1},
     [](const in& v, rnd&) {
         const double* p = v.params;
         // Mirrors the coordinate in the middle of its cell: size 1 and x = 0.3 give 1 - 0.3 =
         // 0.7. Size 0 passes it through, which also avoids the division.
         double x = p[0] == 0 ? v.t.x : (2 * std::floor(v.t.x / p[0]) + 1) * p[0] - v.t.x;
         double y = p[1] == 0 ? v.t.y : (2 * std::floor(v.t.y / p[1]) + 1) * p[1] - v.t.y;
         return scaled(v, x, y);
     },
     "d=w*vec2(p0==0.0?t.x:(2.0*floor(t.x/p0)+1.0)*p0-t.x,p1==0.0?t.y:(2.0*floor(t.y/p1)+1.0)*p1-t.y);",
     0,
     false},
    {"arch",
     {},
     {},
     [](const in& v, rnd& r) {
         // The weight sets the range of the angle besides scaling the result, so it can't be
         // factored out: at 0.5 the draws spread over a quarter turn, at 1 over a half turn.
         double a = r.uniform() * v.weight * pi, s = std::sin(a);
         return scaled(v, s, s * s / std::cos(a));
     },
     "float a=u0*w*M_PI,s=sin(a); d=w*vec2(s,s*s/cos(a));",
     1,
     false},
    {"tangent",
     {},
     {},
     [](const in& v, rnd&) { return scaled(v, std::sin(v.t.x) / std::cos(v.t.y), std::tan(v.t.y)); },
     "d=w*vec2(sin(t.x)/cos(t.y),tan(t.y));",
     0,
     false},
    {"square",
     {},
     {},
     [](const in& v, rnd& r) {
         double x = r.uniform() - 0.5, y = r.uniform() - 0.5; // in this order, as the GLSL reads them
         return scaled(v, x, y);
     },
     "d=w*vec2(u0-0.5,u1-0.5);",
     2,
     false},
    {"rays",
     {},
     {},
     [](const in& v, rnd& r) {
         // The weight enters three times, in a, k and t, and isn't applied again on return; the
         // snippet has no outer w for the same reason.
         double a = v.weight * r.uniform() * pi, k = v.weight / (sumsq(v) + eps),
                t = v.weight * std::tan(a) * k;
         return point2{t * std::cos(v.t.x), t * std::sin(v.t.y)};
     },
     "float a=w*u0*M_PI,k=w/(dot(t,t)+FEPS),s=w*tan(a)*k; d=vec2(s*cos(t.x),s*sin(t.y));",
     1,
     false},
    {"blade",
     {},
     {},
     [](const in& v, rnd& r) {
         double a = r.uniform() * v.weight * radius(v), s = std::sin(a), c = std::cos(a);
         return scaled(v, v.t.x * (c + s), v.t.x * (c - s));
     },
     "float a=u0*w*length(t),s=sin(a),c=cos(a); d=w*t.x*vec2(c+s,c-s);",
     1,
     false},
    {"secant2",
     {},
     {},
     [](const in& v, rnd&) {
         // Shifting the two branches of 1 / cos by 1 makes them meet at 0: c = 0.5 gives 1 and c =
         // -0.5 gives -1.
         double c = std::cos(v.weight * radius(v)), ic = 1 / c;
         return scaled(v, v.t.x, c < 0 ? ic + 1 : ic - 1);
     },
     "float c=cos(w*length(t)),k=1.0/c; d=w*vec2(t.x,c<0.0?k+1.0:k-1.0);",
     0,
     false},
    {"twintrian",
     {},
     {},
     [](const in& v, rnd& r) {
         double a = r.uniform() * v.weight * radius(v), s = std::sin(a);
         double d = std::log10(s * s) + std::cos(a);
         // A sine of 0 sends the logarithm to minus infinity, and -30 stands in for it. GLSL has
         // no log10, so the snippet scales the natural logarithm, and its range test catches NaN
         // too, since comparisons with NaN are false.
         if (!std::isfinite(d)) d = -30;
         return scaled(v, v.t.x * d, v.t.x * (d - s * pi));
     },
     "float a=u0*w*length(t),s=sin(a),e=log(s*s)*0.43429448190325176+cos(a); "
     "if(!(e>-1.0e30&&e<1.0e30))e=-30.0; d=w*t.x*vec2(e,e-s*M_PI);",
     1,
     false},
    {"cross",
     {},
     {},
     [](const in& v, rnd&) {
         // k is 1 / |x * x - y * y|, held by eps to 1e5 on the diagonals, where the squares are
         // equal.
         double s = v.t.x * v.t.x - v.t.y * v.t.y, k = std::sqrt(1 / (s * s + eps));
         return scaled(v, v.t.x * k, v.t.y * k);
     },
     "float s=t.x*t.x-t.y*t.y,k=sqrt(1.0/(s*s+FEPS)); d=w*k*t;",
     0,
     false},
    {"disc2",
     {"rot", "twist"},
     {0, 0},
     [](const in& v, rnd&) {
         const double* p = v.params;
         // Beyond a full turn of twist the offsets s and c grow: twist 7 gives m = 1 + 7 - 6.283 =
         // 1.717. Within a turn m is 1.
         double m = p[1] > 2 * pi ? 1 + p[1] - 2 * pi : p[1] < -2 * pi ? 1 + p[1] + 2 * pi : 1;
         double s = std::sin(p[1]) * m, c = (std::cos(p[1]) - 1) * m, e = p[0] * pi * (v.t.x + v.t.y);
         double r = v.weight * theta(v) / pi;
         return point2{(std::sin(e) + c) * r, (std::cos(e) + s) * r};
     },
     "float m=p1>2.0*M_PI?1.0+p1-2.0*M_PI:(p1<-2.0*M_PI?1.0+p1+2.0*M_PI:1.0),s=sin(p1)*m,c=(cos(p1)-1.0)*m,"
     "e=p0*M_PI*(t.x+t.y); d=w*fTheta(t)*M_1_PI*vec2(sin(e)+c,cos(e)+s);",
     0,
     false},
    {"super_shape",
     {"rnd", "m", "n1", "n2", "n3", "holes"},
     {0, 0, 1, 1, 1, 0},
     [](const in& v, rnd& r) {
         const double* p = v.params;
         double h = p[1] / 4 * phi(v) + pi / 4, q = radius(v);
         double k = std::pow(std::fabs(std::cos(h)), p[3]) + std::pow(std::fabs(std::sin(h)), p[4]);
         // rnd mixes the draw with the point's own radius: 0 uses q, 1 uses the draw. The draw is
         // taken in both cases, so the entry's count of 1 holds whatever the parameters are.
         double s = (p[0] * r.uniform() + (1 - p[0]) * q - p[5]) * std::pow(k, -1 / p[2]) / (q + eps);
         return scaled(v, s * v.t.x, s * v.t.y);
     },
     "float h=p1*0.25*fPhi(t)+M_PI*0.25,q=length(t),k=pow(abs(cos(h)),p3)+pow(abs(sin(h)),p4); "
     "d=w*(p0*u0+(1.0-p0)*q-p5)*pow(k,-1.0/p2)/(q+FEPS)*t;",
     1,
     false},
    {"flower",
     {"petals", "holes"},
     {0, 0},
     [](const in& v, rnd& r) {
         double s = (r.uniform() - v.params[1]) * std::cos(v.params[0] * phi(v)) / (radius(v) + eps);
         return scaled(v, s * v.t.x, s * v.t.y);
     },
     "d=w*(u0-p1)*cos(p0*fPhi(t))/(length(t)+FEPS)*t;",
     1,
     false},
    {"conic",
     {"eccentricity", "holes"},
     {1, 0},
     [](const in& v, rnd& r) {
         double q = radius(v) + eps, e = v.params[0];
         // x / q is the cosine of phi, so e / (1 + e * cos(phi)) is the polar form of a conic
         // section with a focus at the origin. The last division by q reduces the point to a
         // direction.
         double s = (r.uniform() - v.params[1]) * e / (1 + e * v.t.x / q) / q;
         return scaled(v, s * v.t.x, s * v.t.y);
     },
     "float q=length(t)+FEPS; d=w*(u0-p1)*p0/(1.0+p0*t.x/q)/q*t;",
     1,
     false},
    {"parabola",
     {"height", "width"},
     {0, 0},
     [](const in& v, rnd& r) {
         double q = radius(v), s = std::sin(q), a = r.uniform(), b = r.uniform(); // in the GLSL's order
         return scaled(v, v.params[0] * s * s * a, v.params[1] * std::cos(q) * b);
     },
     "float r=length(t),s=sin(r); d=w*vec2(p0*s*s*u0,p1*cos(r)*u1);",
     2,
     false},
    {"bent2",
     {"x", "y"},
     {1, 1},
     [](const in& v, rnd&) {
         return scaled(v, v.t.x < 0 ? v.t.x * v.params[0] : v.t.x, v.t.y < 0 ? v.t.y * v.params[1] : v.t.y);
     },
     "d=w*vec2(t.x<0.0?t.x*p0:t.x,t.y<0.0?t.y*p1:t.y);",
     0,
     false},
    {"bipolar",
     {"shift"},
     {0},
     [](const in& v, rnd&) {
         double s = sumsq(v), e = s + 1, x2 = 2 * v.t.x;
         double y = 0.5 * std::atan2(2 * v.t.y, s - 1) - pi / 2 * v.params[0];
         // The shift may carry y out of the half turn around 0, and this brings it back by
         // multiples of pi: y = 2 becomes -pi / 2 + fmod(3.571, pi) = -1.142, which is 2 - pi.
         if (y > pi / 2)
             y = -pi / 2 + std::fmod(y + pi / 2, pi);
         else if (y < -pi / 2)
             y = pi / 2 - std::fmod(pi / 2 - y, pi);
         // e + x2 and e - x2 are the squared distances to (-1, 0) and (1, 0), so the logarithm
         // compares the two poles.
         return scaled(v, 0.5 / pi * std::log((e + x2) / (e - x2)), 2 / pi * y);
     },
     "float s=dot(t,t),e=s+1.0,x2=2.0*t.x,y=0.5*atan(2.0*t.y,s-1.0)-M_PI*0.5*p0; "
     "if(y>M_PI*0.5)y=-M_PI*0.5+fFmod(y+M_PI*0.5,M_PI); else if(y<-M_PI*0.5)y=M_PI*0.5-fFmod(M_PI*0.5-y,M_PI); "
     "d=w*vec2(0.5*M_1_PI*log((e+x2)/(e-x2)),2.0*M_1_PI*y);",
     0,
     false},
    {"boarders",
     {},
     {},
     [](const in& v, rnd& r) {
         double nx = std::nearbyint(v.t.x), ny = std::nearbyint(v.t.y), ox = v.t.x - nx, oy = v.t.y - ny;
         // The point first moves halfway to its grid point; a draw below 0.75 then pushes it out
         // by 0.25. (1.4, 2.1) has offsets 0.4 and 0.1, shrinks to (1.2, 2.05) and is pushed to
         // (1.45, 2.1125).
         double x = ox * 0.5 + nx, y = oy * 0.5 + ny;
         if (r.uniform() < 0.75) { // towards the nearer border
             if (std::fabs(ox) >= std::fabs(oy)) {
                 double g = ox >= 0 ? 0.25 : -0.25;
                 x += g, y += g * oy / ox;
             } else {
                 double g = oy >= 0 ? 0.25 : -0.25;
                 x += g * ox / oy, y += g;
             }
         }
         return scaled(v, x, y);
     },
     "vec2 n=floor(t+0.5),o=t-n,e=o*0.5+n; if(u0<0.75){ if(abs(o.x)>=abs(o.y)){ float g=o.x>=0.0?0.25:-0.25; "
     "e+=vec2(g,g*o.y/o.x); } else { float g=o.y>=0.0?0.25:-0.25; e+=vec2(g*o.x/o.y,g); } } d=w*e;",
     1,
     false},
    {"butterfly",
     {},
     {},
     [](const in& v, rnd&) {
         // y counts double in the divisor and in the result. The product x * y makes k 0 on both
         // axes, so points there fall on the origin.
         double y2 = 2 * v.t.y;
         double k = 1.3029400317411197908970256609023 *
                    std::sqrt(std::fabs(v.t.y * v.t.x) / (eps + v.t.x * v.t.x + y2 * y2));
         return scaled(v, k * v.t.x, k * y2);
     },
     "float y2=2.0*t.y,k=1.3029400317411198*sqrt(abs(t.y*t.x)/(FEPS+t.x*t.x+y2*y2)); d=w*k*vec2(t.x,y2);",
     0,
     false},
    {"cell",
     {"size"},
     {1},
     [](const in& v, rnd&) {
         double size = v.params[0], cx = std::floor(v.t.x / size), cy = std::floor(v.t.y / size);
         // The cells interleaved: those of negative index go to the odd ones.
         double kx = cx >= 0 ? 2 * cx : -(2 * cx + 1), ky = cy >= 0 ? 2 * cy : -(2 * cy + 1);
         // Cells 0, 1, 2 go to 0, 2, 4 and cells -1, -2 to 1, 3. With size 1, x = -0.3 lies in
         // cell -1 at 0.7 and lands at 0.7 + 1 = 1.7. y also has its sign flipped.
         return scaled(v, v.t.x - cx * size + kx * size, -(v.t.y - cy * size + ky * size));
     },
     "vec2 c=floor(t/p0),e=t-c*p0,k=vec2(c.x>=0.0?2.0*c.x:-(2.0*c.x+1.0),c.y>=0.0?2.0*c.y:-(2.0*c.y+1.0)); "
     "d=w*vec2(e.x+k.x*p0,-(e.y+k.y*p0));",
     0,
     false},
    {"cpow",
     {"r", "i", "power"},
     {1, 0, 1},
     [](const in& v, rnd& r) {
         const double* p = v.params;
         // A complex power worked in logarithms: l and a are the real and imaginary parts of the
         // point's logarithm, c and e those of the exponent. floor(power * draw) picks the branch
         // added to the angle.
         double a = phi(v), l = 0.5 * std::log(sumsq(v)), c = p[0] / p[2], e = p[1] / p[2];
         double g = c * a + e * l + 2 * pi / p[2] * std::floor(p[2] * r.uniform()), m = std::exp(c * l - e * a);
         return scaled(v, m * std::cos(g), m * std::sin(g));
     },
     "float a=fPhi(t),l=0.5*log(dot(t,t)),c=p0/p2,e=p1/p2,g=c*a+e*l+2.0*M_PI/p2*floor(p2*u0); "
     "d=w*exp(c*l-e*a)*vec2(cos(g),sin(g));",
     1,
     false},
    {"curve",
     {"xamp", "yamp", "xlength", "ylength"},
     {0, 0, 1, 1},
     [](const in& v, rnd&) {
         const double* p = v.params;
         // The lower limit keeps the division in the exponent defined when a length is 0; the bump
         // then shrinks onto the axis.
         double a = std::max(p[2] * p[2], 1e-20), b = std::max(p[3] * p[3], 1e-20);
         return scaled(v, v.t.x + p[0] * std::exp(-v.t.y * v.t.y / a), v.t.y + p[1] * std::exp(-v.t.x * v.t.x / b));
     },
     "float a=max(p2*p2,1.0e-20),b=max(p3*p3,1.0e-20); d=w*vec2(t.x+p0*exp(-t.y*t.y/a),t.y+p1*exp(-t.x*t.x/b));",
     0,
     false},
    {"edisc",
     {},
     {},
     [](const in& v, rnd&) {
         // s + 2x is (x + 1) squared plus y squared, so m is half the sum of the distances to (-1,
         // 0) and (1, 0): (2, 0) gives (3 + 1) / 2 = 2.
         double s = sumsq(v) + 1, m = 0.5 * (std::sqrt(s + 2 * v.t.x) + std::sqrt(s - 2 * v.t.x));
         // m >= 1 and |x / m| <= 1 but for rounding, which would make NaN of them
         double a = std::log(m + std::sqrt(std::max(m - 1, 0.0))), b = -std::acos(std::clamp(v.t.x / m, -1.0, 1.0));
         double n = v.t.y > 0 ? -std::sin(a) : std::sin(a), k = 1 / 11.57034632;
         return scaled(v, k * std::cosh(b) * std::cos(a), k * std::sinh(b) * n);
     },
     "float s=dot(t,t)+1.0,m=0.5*(sqrt(s+2.0*t.x)+sqrt(s-2.0*t.x)),a=log(m+sqrt(max(m-1.0,0.0))),"
     "b=-acos(clamp(t.x/m,-1.0,1.0)),n=t.y>0.0?-sin(a):sin(a); d=w/11.57034632*vec2(fCosh(b)*cos(a),fSinh(b)*n);",
     0,
     false},
    {"elliptic",
     {},
     {},
     [](const in& v, rnd&) {
         double s = sumsq(v) + 1, m = 0.5 * (std::sqrt(s + 2 * v.t.x) + std::sqrt(s - 2 * v.t.x));
         // atan2(a, b) with this b is the arcsine of a. The max stops rounding from putting a
         // negative number under the root.
         double a = v.t.x / m, b = std::sqrt(std::max(1 - a * a, 0.0));
         double l = std::log(m + std::sqrt(std::max(m - 1, 0.0)));
         return scaled(v, 2 / pi * std::atan2(a, b), 2 / pi * (v.t.y > 0 ? l : -l));
     },
     "float s=dot(t,t)+1.0,m=0.5*(sqrt(s+2.0*t.x)+sqrt(s-2.0*t.x)),a=t.x/m,b=sqrt(max(1.0-a*a,0.0)),"
     "l=log(m+sqrt(max(m-1.0,0.0))); d=w*2.0*M_1_PI*vec2(atan(a,b),t.y>0.0?l:-l);",
     0,
     false},
    {"escher",
     {"beta"},
     {0},
     [](const in& v, rnd&) {
         // cpow's formula without the random branch, its exponent set by beta: 0 gives c = 1 and e
         // = 0, which returns the point itself.
         double a = phi(v), l = 0.5 * std::log(sumsq(v)), c = 0.5 * (1 + std::cos(v.params[0]));
         double e = 0.5 * std::sin(v.params[0]), n = c * a + e * l, m = std::exp(c * l - e * a);
         return scaled(v, m * std::cos(n), m * std::sin(n));
     },
     "float a=fPhi(t),l=0.5*log(dot(t,t)),c=0.5*(1.0+cos(p0)),e=0.5*sin(p0),n=c*a+e*l; "
     "d=w*exp(c*l-e*a)*vec2(cos(n),sin(n));",
     0,
     false},
    {"foci",
     {},
     {},
     [](const in& v, rnd&) {
         // 0.25 / ex is half of exp(-x), so ex - enx is sinh(x) and ex + enx is cosh(x), both from
         // one call of exp.
         double ex = 0.5 * std::exp(v.t.x), enx = 0.25 / ex, k = 1 / (ex + enx - std::cos(v.t.y));
         return scaled(v, k * (ex - enx), k * std::sin(v.t.y));
     },
     "float e=0.5*exp(t.x),f=0.25/e,k=1.0/(e+f-cos(t.y)); d=w*k*vec2(e-f,sin(t.y));",
     0,
     false},
    {"lazysusan",
     {"spin", "space", "twist", "x", "y"},
     {0, 0, 0, 0, 0},
     [](const in& v, rnd&) { // the weight is also the radius of the turned disc
         const double* p = v.params;
         // The centre is at (x, -y) of the parameters, so y is added here and taken off on return.
         // It is put back after weighting and so isn't scaled.
         double x = v.t.x - p[3], y = v.t.y + p[4], r = std::sqrt(x * x + y * y), w = v.weight;
         if (r < w) {
             // spin turns the disc as a whole; twist adds more towards the centre and fades to
             // nothing at the rim, where r reaches w.
             double a = std::atan2(y, x) + p[0] + p[2] * (w - r);
             return point2{w * r * std::cos(a) + p[3], w * r * std::sin(a) - p[4]};
         }
         // Outside the disc, space is added to the radius: k * (x, y) has length w * (r + space)
         // while r + space is positive.
         double k = w * (1 + p[1] / r);
         return point2{k * x + p[3], k * y - p[4]};
     },
     "vec2 q=vec2(t.x-p3,t.y+p4); float r=length(q); if(r<w){ float a=fPhi(q)+p0+p2*(w-r); "
     "d=w*r*vec2(cos(a),sin(a)); } else d=w*(1.0+p1/r)*q; d+=vec2(p3,-p4);",
     0,
     false},
    {"loonie",
     {},
     {},
     [](const in& v, rnd&) {
         double r2 = sumsq(v), w2 = v.weight * v.weight;
         // Inside the weight's circle the radius becomes sqrt(w * w - r * r) before scaling: w = 1
         // and r = 0.6 give 0.8. The r2 > 0 test keeps the origin out of the division.
         if (r2 < w2 && r2 > 0)
             return scaled(v, std::sqrt(w2 / r2 - 1) * v.t.x, std::sqrt(w2 / r2 - 1) * v.t.y);
         return scaled(v, v.t.x, v.t.y);
     },
     "float r2=dot(t,t),w2=w*w; d=w*(r2<w2&&r2>0.0?sqrt(w2/r2-1.0):1.0)*t;",
     0,
     false},
    {"pre_blur",
     {},
     {},
     [](const in& v, rnd& r) {
         // gaussian_blur's formula, but the true flag at the end makes applyFieldTerms add the
         // result to the input point instead of the sum.
         double a = 2 * pi * r.uniform(), k = bell(r);
         return scaled(v, k * std::cos(a), k * std::sin(a));
     },
     "float a=2.0*M_PI*u0,k=u1+u2+u3+u4-2.0; d=w*k*vec2(cos(a),sin(a));",
     5,
     true},
    {"modulus",
     {"x", "y"},
     {0, 0},
     [](const in& v, rnd&) {
         // Brings t into -m to m, with a case for either side because fmod truncates towards zero:
         // t = 2.5 and m = 1 give -1 + fmod(3.5, 2) = 0.5.
         auto wrap = [](double t, double m) {
             return t > m ? -m + std::fmod(t + m, 2 * m) : t < -m ? m - std::fmod(m - t, 2 * m) : t;
         };
         return scaled(v, wrap(v.t.x, v.params[0]), wrap(v.t.y, v.params[1]));
     },
     "d=w*vec2(t.x>p0?-p0+fFmod(t.x+p0,2.0*p0):(t.x<-p0?p0-fFmod(p0-t.x,2.0*p0):t.x),"
     "t.y>p1?-p1+fFmod(t.y+p1,2.0*p1):(t.y<-p1?p1-fFmod(p1-t.y,2.0*p1):t.y));",
     0,
     false},
    {"oscilloscope",
     {"separation", "frequency", "amplitude", "damping"},
     {1, pi, 1, 0},
     [](const in& v, rnd&) {
         const double* p = v.params;
         // e is a damped cosine wave along x, lifted by separation. Points whose |y| is within it
         // are mirrored in the x axis; a negative e mirrors nothing.
         double e = p[2] * std::exp(-std::fabs(v.t.x) * p[3]) * std::cos(2 * pi * p[1] * v.t.x) + p[0];
         return scaled(v, v.t.x, std::fabs(v.t.y) <= e ? -v.t.y : v.t.y);
     },
     "float e=p2*exp(-abs(t.x)*p3)*cos(2.0*M_PI*p1*t.x)+p0; d=w*vec2(t.x,abs(t.y)<=e?-t.y:t.y);",
     0,
     false},
    {"polar2",
     {},
     {},
     [](const in& v, rnd&) { return scaled(v, theta(v) / pi, std::log(sumsq(v)) / (2 * pi)); },
     "d=w*vec2(fTheta(t)*M_1_PI,log(dot(t,t))/(2.0*M_PI));",
     0,
     false},
    {"popcorn2",
     {"x", "y", "c"},
     {0, 0, 0},
     [](const in& v, rnd&) {
         const double* p = v.params;
         // popcorn with its amplitudes and inner factor as parameters, in place of c[4], c[5] and
         // 3.
         return scaled(v, v.t.x + p[0] * std::sin(std::tan(v.t.y * p[2])),
                       v.t.y + p[1] * std::sin(std::tan(v.t.x * p[2])));
     },
     "d=w*vec2(t.x+p0*sin(tan(t.y*p2)),t.y+p1*sin(tan(t.x*p2)));",
     0,
     false},
    {"scry",
     {},
     {},
     [](const in& v, rnd&) {
         // The root of t reduces the point to a direction, and the weight sits inside the
         // fraction: weight 1 and radius 1 give length 1 / (1 + 1) = 0.5. scaled would apply the
         // weight a second time.
         double t = sumsq(v), k = 1 / (std::sqrt(t) * (t + 1 / (v.weight + eps)));
         return point2{v.t.x * k, v.t.y * k};
     },
     "float s=dot(t,t); d=t/(sqrt(s)*(s+1.0/(w+FEPS)));",
     0,
     false},
    {"separation",
     {"x", "xinside", "y", "yinside"},
     {0, 0, 0, 0},
     [](const in& v, rnd&) {
         const double* p = v.params;
         // a doesn't fall below |x| of the parameters, which opens a gap around the y axis; a
         // positive xinside pulls points back in proportion to their distance. b does the same for
         // y.
         double a = std::sqrt(v.t.x * v.t.x + p[0] * p[0]), b = std::sqrt(v.t.y * v.t.y + p[2] * p[2]);
         return scaled(v, v.t.x > 0 ? a - v.t.x * p[1] : -(a + v.t.x * p[1]),
                       v.t.y > 0 ? b - v.t.y * p[3] : -(b + v.t.y * p[3]));
     },
     "float a=sqrt(t.x*t.x+p0*p0),b=sqrt(t.y*t.y+p2*p2); "
     "d=w*vec2(t.x>0.0?a-t.x*p1:-(a+t.x*p1),t.y>0.0?b-t.y*p3:-(b+t.y*p3));",
     0,
     false},
    {"split",
     {"xsize", "ysize"},
     {0, 0},
     [](const in& v, rnd&) {
         // The flips of x come from y and the other way round, so ysize goes with the first
         // output. Size 0 makes the cosine 1 and flips nothing.
         return scaled(v, std::cos(v.t.y * v.params[1] * pi) >= 0 ? v.t.x : -v.t.x,
                       std::cos(v.t.x * v.params[0] * pi) >= 0 ? v.t.y : -v.t.y);
     },
     "d=w*vec2(cos(t.y*p1*M_PI)>=0.0?t.x:-t.x,cos(t.x*p0*M_PI)>=0.0?t.y:-t.y);",
     0,
     false},
    {"splits",
     {"x", "y"},
     {0, 0},
     [](const in& v, rnd&) {
         const double* p = v.params;
         return scaled(v, v.t.x >= 0 ? v.t.x + p[0] : v.t.x - p[0], v.t.y >= 0 ? v.t.y + p[1] : v.t.y - p[1]);
     },
     "d=w*vec2(t.x>=0.0?t.x+p0:t.x-p0,t.y>=0.0?t.y+p1:t.y-p1);",
     0,
     false},
    {"stripes",
     {"space", "warp"},
     {0, 0},
     [](const in& v, rnd&) {
         // o is the offset from the nearest whole number. With space 0.2, x = 1.4 has o = 0.4 and
         // goes to 0.32 + 1 = 1.32, which leaves gaps between the stripes.
         double n = std::floor(v.t.x + 0.5), o = v.t.x - n;
         return scaled(v, o * (1 - v.params[0]) + n, v.t.y + o * o * v.params[1]);
     },
     "float n=floor(t.x+0.5),o=t.x-n; d=w*vec2(o*(1.0-p0)+n,t.y+o*o*p1);",
     0,
     false},
    {"wedge",
     {"angle", "hole", "count", "swirl"},
     {0, 0, 1, 0},
     [](const in& v, rnd&) {
         const double* p = v.params;
         double r = radius(v), a = phi(v) + p[3] * r, c = std::floor((p[2] * a + pi) / (2 * pi));
         // c numbers the wedge. The full turn shrinks by count times angle, and a wedge is then
         // moved on by c times angle, so a gap of angle opens between neighbours.
         a = a * (1 - p[0] * p[2] / (2 * pi)) + c * p[0];
         return scaled(v, (r + p[1]) * std::cos(a), (r + p[1]) * std::sin(a));
     },
     "float r=length(t),a=fPhi(t)+p3*r,c=floor((p2*a+M_PI)*M_1_PI*0.5); a=a*(1.0-p0*p2*M_1_PI*0.5)+c*p0; "
     "d=w*(r+p1)*vec2(cos(a),sin(a));",
     0,
     false},
    {"wedge_julia",
     {"angle", "count", "power", "dist"},
     {0, 1, 1, 0},
     [](const in& v, rnd& r) {
         const double* p = v.params;
         // julian's random branch comes first, then wedge's gaps on the resulting angle. The
         // parameter order differs from both, so the indices can't be copied across.
         double n = std::trunc(std::fabs(p[2]) * r.uniform()), a = (phi(v) + 2 * pi * n) / p[2];
         double c = std::floor((p[1] * a + pi) / (2 * pi)), k = std::pow(sumsq(v), p[3] / p[2] / 2);
         a = a * (1 - p[0] * p[1] / (2 * pi)) + c * p[0];
         return scaled(v, k * std::cos(a), k * std::sin(a));
     },
     "float n=fTrunc(abs(p2)*u0),a=(fPhi(t)+2.0*M_PI*n)/p2,c=floor((p1*a+M_PI)*M_1_PI*0.5); "
     "a=a*(1.0-p0*p1*M_1_PI*0.5)+c*p0; d=w*pow(dot(t,t),p3/p2*0.5)*vec2(cos(a),sin(a));",
     1,
     false},
    {"wedge_sph",
     {"angle", "count", "hole", "swirl"},
     {0, 1, 0, 0},
     [](const in& v, rnd&) {
         const double* p = v.params;
         // wedge on the inverted radius, which swirl uses as well. Here count is p[1] and hole
         // p[2], the reverse of wedge.
         double r = 1 / (radius(v) + eps), a = phi(v) + p[3] * r, c = std::floor((p[1] * a + pi) / (2 * pi));
         a = a * (1 - p[0] * p[1] / (2 * pi)) + c * p[0];
         return scaled(v, (r + p[2]) * std::cos(a), (r + p[2]) * std::sin(a));
     },
     "float r=1.0/(length(t)+FEPS),a=fPhi(t)+p3*r,c=floor((p1*a+M_PI)*M_1_PI*0.5); "
     "a=a*(1.0-p0*p1*M_1_PI*0.5)+c*p0; d=w*(r+p2)*vec2(cos(a),sin(a));",
     0,
     false},
    {"whorl",
     {"inside", "outside"},
     {0, 0},
     [](const in& v, rnd&) { // the weight is also the radius between inside and outside
         // The turn grows without bound as r nears the weight, and the divisor changes sign there,
         // so inside and outside twist opposite ways for parameters of one sign.
         double r = radius(v), a = phi(v) + (r < v.weight ? v.params[0] : v.params[1]) / (v.weight - r);
         return scaled(v, r * std::cos(a), r * std::sin(a));
     },
     "float r=length(t),a=fPhi(t)+(r<w?p0:p1)/(w-r); d=w*r*vec2(cos(a),sin(a));",
     0,
     false},
    {"waves2",
     {"scalex", "scaley", "freqx", "freqy"},
     {0, 0, 0, 0},
     [](const in& v, rnd&) {
         const double* p = v.params;
         // freqx goes with scalex although it multiplies y: the wave that shifts x runs along y.
         return scaled(v, v.t.x + p[0] * std::sin(v.t.y * p[2]), v.t.y + p[1] * std::sin(v.t.x * p[3]));
     },
     "d=w*vec2(t.x+p0*sin(t.y*p2),t.y+p1*sin(t.x*p3));",
     0,
     false},
    {"exp",
     {},
     {},
     [](const in& v, rnd&) {
         double e = std::exp(v.t.x);
         return scaled(v, e * std::cos(v.t.y), e * std::sin(v.t.y));
     },
     "d=w*exp(t.x)*vec2(cos(t.y),sin(t.y));",
     0,
     false},
    {"log",
     {},
     {},
     [](const in& v, rnd&) { return scaled(v, 0.5 * std::log(sumsq(v)), phi(v)); },
     "d=w*vec2(0.5*log(dot(t,t)),fPhi(t));",
     0,
     false},
    {"sin",
     {},
     {},
     [](const in& v, rnd&) {
         // This and the functions down to csch are the complex ones written out in real terms,
         // with the point read as x + i * y.
         return scaled(v, std::sin(v.t.x) * std::cosh(v.t.y), std::cos(v.t.x) * std::sinh(v.t.y));
     },
     "d=w*vec2(sin(t.x)*fCosh(t.y),cos(t.x)*fSinh(t.y));",
     0,
     false},
    {"cos",
     {},
     {},
     [](const in& v, rnd&) {
         return scaled(v, std::cos(v.t.x) * std::cosh(v.t.y), -std::sin(v.t.x) * std::sinh(v.t.y));
     },
     "d=w*vec2(cos(t.x)*fCosh(t.y),-sin(t.x)*fSinh(t.y));",
     0,
     false},
    {"tan",
     {},
     {},
     [](const in& v, rnd&) {
         // The double-angle form needs a single real division. The divisor is 0 on the x axis
         // where cos(2x) is -1, the poles of the tangent.
         double k = 1 / (std::cos(2 * v.t.x) + std::cosh(2 * v.t.y));
         return scaled(v, k * std::sin(2 * v.t.x), k * std::sinh(2 * v.t.y));
     },
     "float k=1.0/(cos(2.0*t.x)+fCosh(2.0*t.y)); d=w*k*vec2(sin(2.0*t.x),fSinh(2.0*t.y));",
     0,
     false},
    {"sec",
     {},
     {},
     [](const in& v, rnd&) {
         // The conjugate of the cosine over its squared modulus, (cos(2x) + cosh(2y)) / 2; hence
         // the factor 2 and the plus sign on the second part.
         double k = 2 / (std::cos(2 * v.t.x) + std::cosh(2 * v.t.y));
         return scaled(v, k * std::cos(v.t.x) * std::cosh(v.t.y), k * std::sin(v.t.x) * std::sinh(v.t.y));
     },
     "float k=2.0/(cos(2.0*t.x)+fCosh(2.0*t.y)); d=w*k*vec2(cos(t.x)*fCosh(t.y),sin(t.x)*fSinh(t.y));",
     0,
     false},
    {"csc",
     {},
     {},
     [](const in& v, rnd&) {
         // The squared modulus of the sine is (cosh(2y) - cos(2x)) / 2, so the poles lie on the x
         // axis at multiples of pi.
         double k = 2 / (std::cosh(2 * v.t.y) - std::cos(2 * v.t.x));
         return scaled(v, k * std::sin(v.t.x) * std::cosh(v.t.y), -k * std::cos(v.t.x) * std::sinh(v.t.y));
     },
     "float k=2.0/(fCosh(2.0*t.y)-cos(2.0*t.x)); d=w*k*vec2(sin(t.x)*fCosh(t.y),-cos(t.x)*fSinh(t.y));",
     0,
     false},
    {"cot",
     {},
     {},
     [](const in& v, rnd&) {
         double k = 1 / (std::cosh(2 * v.t.y) - std::cos(2 * v.t.x));
         return scaled(v, k * std::sin(2 * v.t.x), -k * std::sinh(2 * v.t.y));
     },
     "float k=1.0/(fCosh(2.0*t.y)-cos(2.0*t.x)); d=w*k*vec2(sin(2.0*t.x),-fSinh(2.0*t.y));",
     0,
     false},
    {"sinh",
     {},
     {},
     [](const in& v, rnd&) {
         return scaled(v, std::sinh(v.t.x) * std::cos(v.t.y), std::cosh(v.t.x) * std::sin(v.t.y));
     },
     "d=w*vec2(fSinh(t.x)*cos(t.y),fCosh(t.x)*sin(t.y));",
     0,
     false},
    {"cosh",
     {},
     {},
     [](const in& v, rnd&) {
         return scaled(v, std::cosh(v.t.x) * std::cos(v.t.y), std::sinh(v.t.x) * std::sin(v.t.y));
     },
     "d=w*vec2(fCosh(t.x)*cos(t.y),fSinh(t.x)*sin(t.y));",
     0,
     false},
    {"tanh",
     {},
     {},
     [](const in& v, rnd&) {
         // tan with the roles exchanged: the hyperbolic functions go with x, and the poles lie on
         // the y axis.
         double k = 1 / (std::cos(2 * v.t.y) + std::cosh(2 * v.t.x));
         return scaled(v, k * std::sinh(2 * v.t.x), k * std::sin(2 * v.t.y));
     },
     "float k=1.0/(cos(2.0*t.y)+fCosh(2.0*t.x)); d=w*k*vec2(fSinh(2.0*t.x),sin(2.0*t.y));",
     0,
     false},
    {"sech",
     {},
     {},
     [](const in& v, rnd&) {
         double k = 2 / (std::cos(2 * v.t.y) + std::cosh(2 * v.t.x));
         return scaled(v, k * std::cos(v.t.y) * std::cosh(v.t.x), -k * std::sin(v.t.y) * std::sinh(v.t.x));
     },
     "float k=2.0/(cos(2.0*t.y)+fCosh(2.0*t.x)); d=w*k*vec2(cos(t.y)*fCosh(t.x),-sin(t.y)*fSinh(t.x));",
     0,
     false},
    {"csch",
     {},
     {},
     [](const in& v, rnd&) {
         double k = 2 / (std::cosh(2 * v.t.x) - std::cos(2 * v.t.y));
         return scaled(v, k * std::sinh(v.t.x) * std::cos(v.t.y), -k * std::cosh(v.t.x) * std::sin(v.t.y));
     },
     "float k=2.0/(fCosh(2.0*t.x)-cos(2.0*t.y)); d=w*k*vec2(fSinh(t.x)*cos(t.y),-fCosh(t.x)*sin(t.y));",
     0,
     false},
    {"coth",
     {},
     {},
     [](const in& v, rnd&) {
         double k = 1 / (std::cosh(2 * v.t.x) - std::cos(2 * v.t.y));
         return scaled(v, k * std::sinh(2 * v.t.x), k * std::sin(2 * v.t.y));
     },
     "float k=1.0/(fCosh(2.0*t.x)-cos(2.0*t.y)); d=w*k*vec2(fSinh(2.0*t.x),sin(2.0*t.y));",
     0,
     false},
    {"auger",
     {"freq", "weight", "sym", "scale"},
     {1, 0.5, 0, 1},
     [](const in& v, rnd&) {
         const double* p = v.params;
         double s = std::sin(p[0] * v.t.x), e = std::sin(p[0] * v.t.y);
         // p[1] is the parameter named weight, not the term's weight. sym blends x from unchanged
         // at 0 to fully displaced at 1; y is displaced in full whatever sym is.
         double dx = v.t.x + p[1] * (p[3] * e / 2 + std::fabs(v.t.x) * e);
         return scaled(v, v.t.x + p[2] * (dx - v.t.x), v.t.y + p[1] * (p[3] * s / 2 + std::fabs(v.t.y) * s));
     },
     "float s=sin(p0*t.x),e=sin(p0*t.y),x=t.x+p1*(p3*e*0.5+abs(t.x)*e); "
     "d=w*vec2(t.x+p2*(x-t.x),t.y+p1*(p3*s*0.5+abs(t.y)*s));",
     0,
     false},
    {"flux",
     {"spread"},
     {0},
     [](const in& v, rnd&) { // the weight also places the two poles
         double w = v.weight, a = v.t.x + w, b = v.t.x - w, y = v.t.y;
         // The distance follows the ratio of the distances to (-w, 0) and (w, 0), and g is half
         // the difference of the angles seen from them. w is already in r, so the result isn't
         // scaled again.
         double r = w * (2 + v.params[0]) * std::sqrt(std::sqrt(y * y + a * a) / std::sqrt(y * y + b * b));
         double g = (std::atan2(y, b) - std::atan2(y, a)) / 2;
         return point2{r * std::cos(g), r * std::sin(g)};
     },
     "float a=t.x+w,b=t.x-w,r=w*(2.0+p0)*sqrt(sqrt(t.y*t.y+a*a)/sqrt(t.y*t.y+b*b)),"
     "g=(atan(t.y,b)-atan(t.y,a))*0.5; d=r*vec2(cos(g),sin(g));",
     0,
     false},
    {"mobius",
     {"re_a", "im_a", "re_b", "im_b", "re_c", "im_c", "re_d", "im_d"},
     {0, 0, 0, 0, 0, 0, 0, 0},
     [](const in& v, rnd&) { // (a t + b) / (c t + d) in complex numbers
         const double* p = v.params;
         double x = v.t.x, y = v.t.y;
         // u is the numerator and v the denominator; the division multiplies by v's conjugate, and
         // k is 1 over its squared modulus. The parameters come in pairs, real part first.
         double ur = p[0] * x - p[1] * y + p[2], ui = p[0] * y + p[1] * x + p[3];
         double vr = p[4] * x - p[5] * y + p[6], vi = p[4] * y + p[5] * x + p[7], k = 1 / (vr * vr + vi * vi);
         return scaled(v, k * (ur * vr + ui * vi), k * (ui * vr - ur * vi));
     },
     "vec2 u=vec2(p0*t.x-p1*t.y+p2,p0*t.y+p1*t.x+p3),e=vec2(p4*t.x-p5*t.y+p6,p4*t.y+p5*t.x+p7); "
     "d=w/dot(e,e)*vec2(u.x*e.x+u.y*e.y,u.y*e.x-u.x*e.y);",
     0,
     false},
};

// The index is what fieldTerm's variation holds, so reordering the table changes the meaning of
// stored indices. Names are compared exactly, case included. The -1 must be caught before a term
// is made of it, because the functions below use the index unchecked.
int findFieldVariation(const std::string& name) {
    for (size_t i = 0; i < fieldVariations.size(); i++)
        if (name == fieldVariations[i].name) return int(i);
    return -1;
}

// Counts the pre_blur terms too. The sum is right as long as an entry's draws equals the uniforms
// its lambda takes: blur and gaussian_blur together need 2 + 5 = 7.
int drawsOf(const std::vector<fieldTerm>& terms) {
    int n = 0;
    for (const fieldTerm& t : terms) n += fieldVariations[size_t(t.variation)].draws;
    return n;
}

point2 applyFieldTerms(const std::vector<fieldTerm>& terms, const double coefs[6], const double* post,
                       point2 p, fieldRandom& random) {
    const double* c = coefs;
    // The coefficients are stored by columns: c[0] and c[1] multiply x, c[2] and c[3] multiply y,
    // c[4] and c[5] are the shift. {0.5, 0, 0, 0.5, 1, 0} takes (2, 4) to (2, 2). The 0 and
    // nullptr are placeholders until a term sets its weight and params.
    variationInput in{{c[0] * p.x + c[2] * p.y + c[4], c[1] * p.x + c[3] * p.y + c[5]}, c, 0, nullptr};
    // Draws are taken by the pre_blur terms first, then by the others, each in list order (the GLSL too).
    for (const fieldTerm& t : terms) { // pre_blur moves the point the others see
        const fieldVariation& v = fieldVariations[size_t(t.variation)];
        if (!v.preBlur) continue;
        in.weight = t.weight;
        // Borrowed from the term, which must hold at least as many values as its variation reads,
        // since no length is passed along.
        in.params = t.params.data();
        point2 d = v.apply(in, random);
        in.t.x += d.x;
        in.t.y += d.y;
    }
    point2 sum;
    // The point stays fixed in this loop, so the order of the terms decides which draws a term
    // gets but, save for rounding, not the sum of given results.
    for (const fieldTerm& t : terms) {
        const fieldVariation& v = fieldVariations[size_t(t.variation)];
        if (v.preBlur) continue;
        in.weight = t.weight;
        in.params = t.params.data();
        point2 d = v.apply(in, random);
        sum.x += d.x;
        sum.y += d.y;
    }
    // A null post means no post map; otherwise it is laid out by columns like coefs.
    if (!post) return sum;
    return {post[0] * sum.x + post[2] * sum.y + post[4], post[1] * sum.x + post[3] * sum.y + post[5]};
}

// Gives realisation k its values for count draws; k must lie in 0 to realisations - 1. With one
// draw and 4 realisations the coordinates are 0.118, 0.736, 0.354 and 0.972, their ranks 0, 2, 1
// and 3, so the draws are 0.125, 0.625, 0.375 and 0.875.
std::vector<double> realisationDraws(int k, int count, int realisations) {
    // Realisation j's point of the R_d sequence in count dimensions: frac(1/2 + (j + 1) a_n), a_n the
    // powers of 1 / phi_d, phi_d the positive root of x^(d+1) = x + 1.
    const int d = std::max(count, 1);
    double phi = 2;
    // Fixed-point iteration: the map's slope at the root is below 1 / 2, so 64 steps from 2 reach
    // double precision. For d = 1 the root is the golden ratio, 1.618.
    for (int i = 0; i < 64; i++) phi = std::pow(1 + phi, 1.0 / (d + 1));
    std::vector<double> draws(size_t(std::max(count, 0)));
    for (int n = 0; n < count; n++) {
        const double a = std::pow(phi, -(n + 1));
        auto coordinate = [&](int j) {
            double u = 0.5 + (j + 1) * a;
            return u - std::floor(u);
        };
        // The rank replaces the coordinate so that in a given dimension the realisations take the
        // middles of equal steps, one apiece, which also keeps the draws off 0 and 1.
        int rank = 0; // of realisation k's coordinate among the K realisations'
        for (int j = 0; j < realisations; j++) rank += coordinate(j) < coordinate(k);
        draws[size_t(n)] = (rank + 0.5) / realisations;
    }
    return draws;
}

// The table's snippets call these, so this text has to come before them in a shader. fFmod
// truncates like C's fmod, where GLSL's mod floors: fFmod(-1, 3) is -1, mod gives 2. fTheta and
// fPhi return 0 at the origin, where GLSL leaves atan undefined. fInt repeats fieldInt with its
// int limit.
const char* const fieldGlslHelpers =
    "const float FEPS=1.0e-10; float fTheta(vec2 t) { return t.x==0.0&&t.y==0.0?0.0:atan(t.x,t.y); } "
    "float fPhi(vec2 t) { return t.x==0.0&&t.y==0.0?0.0:atan(t.y,t.x); } float fTrunc(float x) { return "
    "x<0.0?-floor(-x):floor(x); } float fInt(float x) { return abs(x)<2147483648.0?fTrunc(x):-2147483648.0; "
    "} float fFmod(float x,float y) { return x-y*fTrunc(x/y); } float "
    "fSinh(float x) { return 0.5*(exp(x)-exp(-x)); } float fCosh(float x) { return 0.5*(exp(x)+exp(-x)); }\n";
