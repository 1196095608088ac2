// The nineteen variations: each class holds its CPU formulas beside the GLSL texts that compute the same
// map on the GPU. CPU arithmetic runs in double and stores 32-bit floats, as the shaders' results are.
#include "ifs/variation.h"
#include <cmath>

namespace {

const double pi = 3.14159265358979;
const double invPi = 0.318309886183791;
const double invTwoPi = 0.1591549430918955;
const double halfPi = 1.570796326794895;
const double twoPi = 6.28318530717958;
// Keeps the divisors in spherical, horseshoe and spiral above zero at the origin. The texts call
// it EPS, which the shader must define along with M_PI, M_1_PI and atan2, as GLSL has none of them
// built in.
const float eps = 1.0e-6f;

vec2 point(double x, double y) { return {float(x), float(y)}; }
// Widening one factor makes each product a double, so squares of large floats do not overflow:
// 1e20 squared is 1e40, past the float limit of about 3.4e38.
double length(const vec2& t) { return std::sqrt(double(t.x) * t.x + double(t.y) * t.y); }
double dot(const vec2& t) { return double(t.x) * t.x + double(t.y) * t.y; }
// The angle measured from +y towards +x: the texts' atan2(t.x,t.y), sine side first.
double angle(const vec2& t) { return std::atan2(double(t.x), double(t.y)); }

// The identity, and the pattern for the other classes: a CPU formula, then the text of the same
// formula. Nothing but care ties the two, so change them together.
class variation_linear final : public variation {
  public:
    vec2 apply(const vec2& t) const override { return t; }
    std::string getName() const override { return "linear"; }
    std::string getMapCode() const override { return "p=t;"; }
    bool hasInverse() const override { return true; }
    vec4 sampleInverse(const vec2& p, sampleFunction f) const override { return vec4() + f(p); }
    std::string getInverseCode() const override { return "return f(p);"; }
    float getArea(const vec2&) const override { return 1.0f; }
    std::string getAreaCode() const override { return "return 1.0;"; }
};

// Takes the sine of each coordinate, so the image fills the square from -1 to 1 and repeats every
// 2 pi along both axes.
class variation_sinusoidal final : public variation {
  public:
    vec2 apply(const vec2& t) const override { return point(std::sin(t.x), std::sin(t.y)); }
    std::string getName() const override { return "sinusoidal"; }
    std::string getMapCode() const override { return "p=vec2(sin(t.x),sin(t.y));"; }
    bool hasInverse() const override { return true; }
    vec4 sampleInverse(const vec2& p, sampleFunction f) const override {
        vec4 sum;
        // No sine lies outside -1 to 1, so there is no preimage; leaving here also keeps asin
        // inside its domain.
        if (std::fabs(p.x) > 1.0f || std::fabs(p.y) > 1.0f) return sum;
        double u = std::asin(double(p.x)), v = std::asin(double(p.y));
        // The preimages are endless, so only shifts of -2 to 2 periods per axis are visited: 5 * 5
        // shifts times 4 branches, 100 calls of f.
        const float img = 2;
        for (float dy = -img; dy <= img; dy++)
            for (float dx = -img; dx <= img; dx++) {
                // sin(x) equals sin(pi - x), so each axis has two branches, u plus even multiples
                // of pi and -u plus odd ones, and the four calls pair them up. For p.x = 0.5 the x
                // branches start from pi/6 and 5 pi/6.
                sum += f(point(u + pi * 2.0 * dx, v + pi * 2.0 * dy));
                sum += f(point(-u + pi * (1.0 + 2.0 * dx), v + pi * 2.0 * dy));
                sum += f(point(-u + pi * (1.0 + 2.0 * dx), -v + pi * (1.0 + 2.0 * dy)));
                sum += f(point(u + pi * 2.0 * dx, -v + pi * (1.0 + 2.0 * dy)));
            }
        return sum;
    }
    std::string getInverseCode() const override {
        return "if (abs(p.x)>1.0 || abs(p.y)>1.0) return vec4(0.0); vec4 sum=vec4(0.0); vec2 "
               "t=vec2(asin(p.x),asin(p.y)); float img=2; for (float dy=-img;dy<=img;dy++) for (float "
               "dx=-img;dx<=img;dx++) { sum+=f(vec2( t.x+M_PI*2.0*dx,t.y+M_PI*2.0*dy)); "
               "sum+=f(vec2(-t.x+M_PI*(1.0+2.0*dx),t.y+M_PI*2.0*dy)); "
               "sum+=f(vec2(-t.x+M_PI*(1.0+2.0*dx),-t.y+M_PI*(1.0+2.0*dy))); sum+=f(vec2( "
               "t.x+M_PI*2.0*dx,-t.y+M_PI*(1.0+2.0*dy))); } return sum;";
    }
    float getArea(const vec2& t) const override {
        return float(std::cos(double(t.x)) * std::cos(double(t.y)));
    }
    std::string getAreaCode() const override { return "return cos(t.x)*cos(t.y);"; }
};

// Inversion in the unit circle: the radius r becomes 1/r, so (2, 0) goes to about (0.5, 0).
// Inversion undoes itself, so the inverse is the same formula without eps.
class variation_spherical final : public variation {
  public:
    vec2 apply(const vec2& t) const override {
        double k = 1.0 / (dot(t) + eps);
        return point(t.x * k, t.y * k);
    }
    std::string getName() const override { return "spherical"; }
    std::string getMapCode() const override { return "float r2=dot(t,t) + EPS; p=t/r2;"; }
    bool hasInverse() const override { return true; }
    vec4 sampleInverse(const vec2& p, sampleFunction f) const override {
        double r2 = dot(p);
        return vec4() + f(point(p.x / r2, p.y / r2));
    }
    std::string getInverseCode() const override { return "float r2=dot(p,p); return f(p/r2);"; }
    // Lengths along and across the radius both scale by 1/r^2, which makes 1/r^4: at r = 2 the
    // factor is 1/16.
    float getArea(const vec2& t) const override {
        double r2 = dot(t);
        return float(1.0 / (r2 * r2));
    }
    std::string getAreaCode() const override { return "float r2=dot(t,t); return 1.0/(r2*r2);"; }
};

// Rotates each point about the origin by an angle that depends only on its squared radius. The
// radius is kept, and the inverse rests on that: r2 can be taken from p, and the transposed matrix
// turns the point back.
class variation_swirl final : public variation {
  public:
    vec2 apply(const vec2& t) const override {
        double r2 = dot(t), s = std::sin(r2), c = std::cos(r2);
        return point(s * t.x - c * t.y, c * t.x + s * t.y);
    }
    std::string getName() const override { return "swirl"; }
    std::string getMapCode() const override {
        return "float r2=dot(t,t); float s=sin(r2); float c=cos(r2); p=vec2( s*t.x-c*t.y, c*t.x+s*t.y );";
    }
    bool hasInverse() const override { return true; }
    vec4 sampleInverse(const vec2& p, sampleFunction f) const override {
        double r2 = dot(p);
        // The inverse covers only the disc of squared radius 10, a radius of about 3.16, and gives
        // zero outside; the text has the same limit.
        if (r2 > 10.0) return vec4();
        double s = std::sin(r2), c = std::cos(r2);
        return vec4() + f(point(s * p.x + c * p.y, -c * p.x + s * p.y));
    }
    std::string getInverseCode() const override {
        return "float r2=dot(p,p); if (r2>10.0) return vec4(0.0); float s=sin(r2); float c=cos(r2); return "
               "f(vec2( s*p.x+c*p.y, -c*p.x+s*p.y ));";
    }
    float getArea(const vec2&) const override { return 1.0f; }
    std::string getAreaCode() const override { return "return 1.0;"; }
};

// Squares t as a complex number and divides by its length, so the angle doubles while the radius
// stays, up to eps. That doubles areas and gives t and -t the same image.
class variation_horseshoe final : public variation {
  public:
    vec2 apply(const vec2& t) const override {
        double k = 1.0 / (length(t) + eps);
        return point((double(t.x) - t.y) * (double(t.x) + t.y) * k, 2.0 * t.x * t.y * k);
    }
    std::string getName() const override { return "horseshoe"; }
    std::string getMapCode() const override {
        return "float r=1.0/(length(t)+EPS); p=vec2( (t.x-t.y)*(t.x+t.y)*r, 2.0*t.x*t.y*r );";
    }
    bool hasInverse() const override { return true; }
    vec4 sampleInverse(const vec2& p, sampleFunction f) const override {
        double r2 = dot(p), r = std::sqrt(r2);
        // aspect is the preimage's x over y, because p.x + r = 2x^2/r and p.y = 2xy/r. w is the
        // size of its y, from x^2 - y^2 = p.x * r and x^2 + y^2 = r2. For p = (1.4, 4.8), r is 5,
        // aspect 4/3 and w 3, giving (-4, -3) and (4, 3).
        double aspect = (p.x + r) / p.y;
        double w = std::sqrt(0.5 * (r2 - p.x * r));
        vec4 sum = vec4() + f(point(-w * aspect, -w));
        return sum + f(point(w * aspect, w));
    }
    std::string getInverseCode() const override {
        return "float r2 = p.x*p.x + p.y*p.y; float r=sqrt(r2); float aspect = (p.x + r)/p.y; float y = "
               "sqrt(0.5*(r2 - p.x*r)); return f(vec2(y*aspect,y)) +f(vec2(-y*aspect,-y));";
    }
    float getArea(const vec2&) const override { return 2.0f; }
    std::string getAreaCode() const override { return "return 2.0;"; }
};

// Unrolls the plane into a strip: x is the angle over pi, from -1 to 1, and y is the radius less
// 1, so the unit circle lands on y = 0.
class variation_polar final : public variation {
  public:
    vec2 apply(const vec2& t) const override { return point(angle(t) * invPi, length(t) - 1.0); }
    std::string getName() const override { return "polar"; }
    std::string getMapCode() const override { return "p=vec2( atan2(t.x,t.y)*M_1_PI, length(t)-1.0 );"; }
    bool hasInverse() const override { return true; }
    vec4 sampleInverse(const vec2& p, sampleFunction f) const override {
        // Only the strip above y = -1, where the radius is positive, has a preimage. The negated
        // test also turns away NaN, which fails these comparisons.
        if (!(p.x >= -1.0f && p.x <= 1.0f && p.y > -1.0f)) return vec4();
        double k = p.y + 1.0;
        return vec4() + f(point(k * std::sin(p.x * pi), k * std::cos(p.x * pi)));
    }
    std::string getInverseCode() const override {
        return "if (p.x>=-1.0 && p.x<=1.0 && p.y>-1.0) return "
               "f((p.y+1)*vec2(sin(p.x*M_PI),cos(p.x*M_PI))); else return vec4(0.0);";
    }
    // A ring of radius r has circumference 2 pi r and becomes a segment of length 2, hence 1/(pi
    // r).
    float getArea(const vec2& t) const override { return float(invPi / length(t)); }
    std::string getAreaCode() const override { return "return M_1_PI/length(t);"; }
};

// Defines no inverse, so the base class reports false, samples zero and supplies an empty text.
// Disc, spiral, diamond, ex and cosine do the same.
class variation_handkerchief final : public variation {
  public:
    vec2 apply(const vec2& t) const override {
        double a = angle(t), r = length(t);
        return point(r * std::sin(a + r), r * std::cos(a - r));
    }
    std::string getName() const override { return "handkerchief"; }
    std::string getMapCode() const override {
        return "float a=atan2(t.x,t.y); float r=length(t); p=r*vec2( sin(a+r), cos(a-r) );";
    }
    // 2xy/r stands for r * sin(2a), since x = r sin(a) and y = r cos(a), so no atan2 is needed.
    float getArea(const vec2& t) const override {
        double r = length(t);
        return float(std::cos(2.0 * r) + 2.0 * t.x * t.y / r - r * std::sin(2.0 * r));
    }
    std::string getAreaCode() const override {
        return "float r=length(t); return cos(2.0*r) + 2.0*t.x*t.y/r - r*sin(2.0*r);";
    }
};

// Keeps the radius r and multiplies the angle by r, which also scales area by r. Beyond radius 1
// the image winds over itself, so a point can have several preimages.
class variation_heart final : public variation {
  public:
    vec2 apply(const vec2& t) const override {
        double a = angle(t), r = length(t);
        return point(r * std::sin(r * a), -r * std::cos(r * a));
    }
    std::string getName() const override { return "heart"; }
    std::string getMapCode() const override {
        return "float a=atan2(t.x,t.y); float r=length(t); p=vec2( r*sin(r*a), (-r)*cos(r*a) );";
    }
    bool hasInverse() const override { return true; }
    vec4 sampleInverse(const vec2& p, sampleFunction f) const override {
        vec4 sum;
        // b is the image's angle as apply forms it, hence the -p.y. The unknown angle a satisfies
        // r * a = b + 2 pi k and lies between -pi and pi, which bounds k.
        double r = length(p), b = std::atan2(double(p.x), -double(p.y));
        // With r = 2.5 and b = 0 the bounds are -1.25 and 1.25, so k takes -1, 0 and 1. With r =
        // 0.25 and b = 1 they are about -0.28 and -0.03: kmin is 0, kmax is -1 and the loop is
        // empty.
        float kmin = float(std::ceil((-pi * r - b) * invTwoPi));
        float kmax = float(std::floor((pi * r - b) * invTwoPi));
        // From 2^24 on, adding 1 to a float k no longer changes it, so an uncapped loop might not
        // end. A point over the cap gives zero, not a partial sum.
        if (kmax - kmin >= float(heartMaxSamples)) return sum;
        for (float k = kmin; k <= kmax; k++) {
            double a = (b + twoPi * k) / r;
            sum += f(point(r * std::sin(a), r * std::cos(a)));
        }
        return sum;
    }
    // The cap is spliced in from heartMaxSamples with .0 appended, so the text compares floats and
    // follows the constant.
    std::string getInverseCode() const override {
        // The winding cap is the one statement added to the classic text; without it the loop is unbounded.
        return "float r=length(p); float at2=atan2(p.x,-p.y); float pilo=ceil((-M_PI*r-at2)/(2.0*M_PI)); "
               "float pihi=floor((+M_PI*r-at2)/(2.0*M_PI)); if (pihi-pilo>=" +
               std::to_string(heartMaxSamples) +
               ".0) return vec4(0.0); vec4 sum=vec4(0.0); for (float pic=pilo;pic<=pihi;pic++) { float "
               "a=(at2+pic*2.0*M_PI)/r; sum+=f(r*vec2(sin(a),cos(a))); } return sum;";
    }
    float getArea(const vec2& t) const override { return float(length(t)); }
    std::string getAreaCode() const override { return "return length(t);"; }
};

// Swaps the roles of the polar coordinates: the angle over pi becomes a signed distance from the
// origin, at most 1 in size, and the radius times pi becomes the direction. Radii 2 apart
// therefore coincide.
class variation_disc final : public variation {
  public:
    vec2 apply(const vec2& t) const override {
        double a = angle(t) * invPi, s = length(t) * pi;
        return point(a * std::sin(s), a * std::cos(s));
    }
    std::string getName() const override { return "disc"; }
    std::string getMapCode() const override {
        return "float a=atan2(t.x,t.y)*M_1_PI; float r=length(t)*M_PI; p=a*vec2( sin(r), cos(r) );";
    }
    float getArea(const vec2& t) const override { return float(invPi * angle(t) / length(t)); }
    std::string getAreaCode() const override { return "float a=atan2(t.x,t.y); return M_1_PI*a/length(t);"; }
};

// Adds a unit vector set by the angle to one set by the radius, then divides by rho, so the image
// lies within 2/rho of the origin.
class variation_spiral final : public variation {
  public:
    vec2 apply(const vec2& t) const override {
        // eps enters rho before anything uses it, so the division, sine and cosine see the same
        // shifted radius, as in the text.
        double a = angle(t), rho = length(t) + eps, k = 1.0 / rho;
        return point(k * (std::cos(a) + std::sin(rho)), k * (std::sin(a) - std::cos(rho)));
    }
    std::string getName() const override { return "spiral"; }
    std::string getMapCode() const override {
        return "float a=atan2(t.x,t.y); float r=length(t)+EPS; float r1=1.0/r; p=r1*vec2( cos(a)+sin(r), "
               "sin(a)-cos(r) );";
    }
    float getArea(const vec2& t) const override {
        double r2 = dot(t), r = std::sqrt(r2), a = angle(t);
        return float((1 - r * std::cos(r - a) + std::sin(r - a)) / r2);
    }
    std::string getAreaCode() const override {
        return "float r2=dot(t,t); float r=sqrt(r2); float a=atan2(t.x,t.y); return (1 - r*cos(r - a) + "
               "sin(r - a))/r2;";
    }
};

// Divides x by the squared radius and leaves y alone, so the inverse has to solve only for x.
class variation_hyperbolic final : public variation {
  public:
    vec2 apply(const vec2& t) const override { return point(t.x / (dot(t) + 1.0e-6), t.y); }
    std::string getName() const override { return "hyperbolic"; }
    std::string getMapCode() const override { return "float r2=dot(t,t)+1.0e-6; p=vec2(t.x/r2,t.y);"; }
    bool hasInverse() const override { return true; }
    vec4 sampleInverse(const vec2& p, sampleFunction f) const override {
        // Solving p.x * (x^2 + y^2) = x with y = p.y gives x = v * (1 +- sqrt(d)) / 2, and a
        // negative d means no preimage. For p = (0.4, 1), d is 0.36 and v is 2.5, so x is 2 or
        // 0.5.
        double v = 1.0 / p.x, d = 1.0 - 4.0 * p.x * p.x * p.y * p.y;
        if (!(d >= 0.0)) return vec4();
        double s = std::sqrt(d);
        vec4 sum = vec4() + f(point(v * (1.0 + s) / 2.0, p.y));
        return sum + f(point(v * (1.0 - s) / 2.0, p.y));
    }
    std::string getInverseCode() const override {
        return "float v01 = 1.0/p.x; float det=1.0 - 4.0*p.x*p.x*p.y*p.y; if (det>=0.0) { float v03 = "
               "sqrt(det); return f(vec2(((v01*(1.0 - v03))/2.0),p.y)) +f(vec2(((v01*(1.0 + "
               "v03))/2.0),p.y)); } else { return vec4(0.0); }";
    }
    // The derivative of x/r^2 by x with its sign turned: positive where |x| > |y|.
    float getArea(const vec2& t) const override {
        double r2 = dot(t);
        return float((1.0 - 2.0 * t.y * t.y / r2) / r2);
    }
    std::string getAreaCode() const override { return "float r2=dot(t,t); return (1.0-2.0*t.y*t.y/r2)/r2;"; }
};

// The image stays in the unit disc, as its squared length is at most sin(a)^2 + cos(a)^2 = 1.
class variation_diamond final : public variation {
  public:
    vec2 apply(const vec2& t) const override {
        double a = angle(t), r = length(t);
        return point(std::sin(a) * std::cos(r), std::cos(a) * std::sin(r));
    }
    std::string getName() const override { return "diamond"; }
    std::string getMapCode() const override {
        return "float a=atan2(t.x,t.y); float r=length(t); p=vec2(sin(a)*cos(r),cos(a)*sin(r));";
    }
    // y^2/r2 stands for cos(a)^2, so the factor needs no atan2.
    float getArea(const vec2& t) const override {
        double r2 = dot(t), r = std::sqrt(r2);
        return float((std::cos(2.0 * r) + 2 * t.y * t.y / r2 - 1) / (2.0 * r));
    }
    std::string getAreaCode() const override {
        return "float r2=dot(t,t); float r=sqrt(r2); return (cos(2.0*r)+2*t.y*t.y/r2-1)/(2.0*r);";
    }
};

// m0 and m1 are r times a cube of at most 1 in size, so their sum and difference stay within 2r.
class variation_ex final : public variation {
  public:
    vec2 apply(const vec2& t) const override {
        double a = angle(t), r = length(t), g = std::sin(a + r), h = std::cos(a - r);
        double m0 = g * g * g * r, m1 = h * h * h * r;
        return point(m0 + m1, m0 - m1);
    }
    std::string getName() const override { return "ex"; }
    std::string getMapCode() const override {
        return "float a=atan2(t.x,t.y); float r=length(t); float n0=sin(a+r); float n1=cos(a-r); float "
               "m0=n0*n0*n0*r; float m1=n1*n1*n1*r; p=vec2(m0+m1,m0-m1);";
    }
    float getArea(const vec2& t) const override {
        double r2 = dot(t), r = std::sqrt(r2), s2r = std::sin(2.0 * r), c2r = std::cos(2.0 * r);
        double inner = s2r + t.x * t.y / r2;
        return float(1.5 / r * (6.0 * t.x * t.y + r * c2r - 3 * r2 * s2r) * inner * inner);
    }
    std::string getAreaCode() const override {
        return "float r2=dot(t,t); float r=sqrt(r2); float s2r=sin(2.0*r); float c2r=cos(2.0*r); float "
               "inner=s2r+t.x*t.y/r2; return 1.5/r*(6.0*t.x*t.y+r*c2r-3*r2*s2r)*inner*inner;";
    }
};

// A complex square root: the radius becomes sqrt(r) and the angle halves, measured from +y in t
// and from +x in the image. Of the two roots it returns the one with x >= 0, so the inverse gives
// zero for negative x.
class variation_julia final : public variation {
  public:
    vec2 apply(const vec2& t) const override {
        double r = length(t);
        // r is at least |t.y|, so neither root sees a negative number. The roots lose the sign of
        // t.x, which is then put back on p.y.
        vec2 p = point(std::sqrt(0.5 * (r + t.y)), std::sqrt(0.5 * (r - t.y)));
        if (t.x < 0.0f) p.y = -p.y;
        return p;
    }
    std::string getName() const override { return "julia"; }
    std::string getMapCode() const override {
        return "float r=length(t); p=vec2(sqrt(0.5*(r+t.y)),sqrt(0.5*(r-t.y))); if (t.x<0.0) p.y=-p.y;";
    }
    bool hasInverse() const override { return true; }
    vec4 sampleInverse(const vec2& p, sampleFunction f) const override {
        if (p.x < 0.0f) return vec4();
        // Squaring takes the image back: t = (-4, 3) gives p = (2, -1), and this gives 2 * 2 * -1
        // = -4 and (2 + 1) * (2 - 1) = 3.
        return vec4() + f(point(2.0 * p.x * p.y, (double(p.x) - p.y) * (double(p.x) + p.y)));
    }
    std::string getInverseCode() const override {
        return "if (p.x<0) return vec4(0.0); return f(vec2( 2*p.x*p.y, (p.x - p.y)*(p.x + p.y) ));";
    }
    float getArea(const vec2& t) const override { return float(1.0 / (4.0 * length(t))); }
    std::string getAreaCode() const override { return "return 1.0/(4.0*length(t));"; }
};

// Doubles negative x and halves negative y, so (-1, -4) goes to (-2, -2). Scaling keeps signs, so
// the inverse can tell from p which factors to undo.
class variation_bent final : public variation {
  public:
    vec2 apply(const vec2& t) const override {
        vec2 n = t;
        if (n.x < 0.0f) n.x *= 2.0f;
        if (n.y < 0.0f) n.y *= 0.5f;
        return n;
    }
    std::string getName() const override { return "bent"; }
    std::string getMapCode() const override {
        return "vec2 n=t; if (n.x<0.0) n.x*=2.0; if (n.y<0.0) n.y*=0.5; p=n;";
    }
    bool hasInverse() const override { return true; }
    vec4 sampleInverse(const vec2& p, sampleFunction f) const override {
        vec2 n = p;
        if (n.x < 0.0f) n.x *= 0.5f;
        if (n.y < 0.0f) n.y *= 2.0f;
        return vec4() + f(n);
    }
    std::string getInverseCode() const override {
        return "vec2 n=p; if (n.x<0.0) n.x*=0.5; if (n.y<0.0) n.y*=2.0; return f(n);";
    }
    float getArea(const vec2& t) const override {
        float scale = 1.0f;
        if (t.x < 0.0f) scale = 2.0f;
        // Multiplies rather than assigns, so the lower left quadrant combines both factors: 2 *
        // 0.5 = 1.
        if (t.y < 0.0f) scale *= 0.5f;
        return scale;
    }
    std::string getAreaCode() const override {
        return "float scale=1.0; if (t.x<0.0) scale=2.0; if (t.y<0.0) scale*=0.5; return scale;";
    }
};

// Swaps x and y and squeezes the plane into a disc: a radius r becomes 2r/(r + 1), which stays
// below 2.
class variation_fisheye final : public variation {
  public:
    vec2 apply(const vec2& t) const override {
        double k = 2.0 / (length(t) + 1.0);
        return point(k * t.y, k * t.x);
    }
    std::string getName() const override { return "fisheye"; }
    std::string getMapCode() const override { return "float r=length(t); r=2/(r+1); p=r*vec2(t.y,t.x);"; }
    bool hasInverse() const override { return true; }
    vec4 sampleInverse(const vec2& p, sampleFunction f) const override {
        // From |p| = 2r/(r + 1) follows (r + 1)/2 = 1/(2 - |p|), the factor that undoes apply's k.
        // For p = (1.5, 0) it is 2, giving (0, 3). Past radius 2 it is negative and nothing maps
        // there.
        double k = 1.0 / (2.0 - length(p));
        if (!(k >= 0.0)) return vec4();
        return vec4() + f(point(k * p.y, k * p.x));
    }
    std::string getInverseCode() const override {
        return "float s=length(p); float r=1.0/(2.0-s); if (r>=0.0) return f(r*vec2(p.y,p.x)); else return "
               "vec4(0.0);";
    }
    // The radial stretch 2/(1 + r)^2 times the stretch around the circle 2/(1 + r): at r = 3 that
    // is 4/64.
    float getArea(const vec2& t) const override {
        double r1 = 1.0 + length(t);
        return float(4.0 / (r1 * r1 * r1));
    }
    std::string getAreaCode() const override {
        return "float r=length(t); float r1=1.0+r; return 4.0/(r1*r1*r1);";
    }
};

// x sets the radius e^(x - 1) and y the angle pi * y, so points 2 apart in y share an image.
class variation_exponential final : public variation {
  public:
    vec2 apply(const vec2& t) const override {
        double e = std::exp(t.x - 1.0), b = pi * t.y;
        return point(e * std::cos(b), e * std::sin(b));
    }
    std::string getName() const override { return "exponential"; }
    std::string getMapCode() const override {
        return "float dx=exp(t.x-1.0); float dy=M_PI*t.y; p=dx*vec2(cos(dy),sin(dy));";
    }
    bool hasInverse() const override { return true; }
    vec4 sampleInverse(const vec2& p, sampleFunction f) const override {
        // Measured from +x, y first, unlike angle. It lies between -pi and pi, so only the
        // preimage with y between -1 and 1 is sampled.
        double b = std::atan2(double(p.y), double(p.x));
        return vec4() + f(point(std::log(length(p)) + 1.0, b * invPi));
    }
    std::string getInverseCode() const override {
        return "float r=length(p); float a=atan2(p.y,p.x); return f(vec2(log(r)+1.0,a*M_1_PI));";
    }
    float getArea(const vec2& t) const override { return float(pi * std::exp(2.0 * t.x - 2.0)); }
    std::string getAreaCode() const override { return "return M_PI*exp(2.0*t.x-2.0);"; }
};

// Raises the radius to the power sin(a), where a is measured from +y in t but from +x in the
// image.
class variation_power final : public variation {
  public:
    vec2 apply(const vec2& t) const override {
        double a = angle(t), k = std::pow(length(t), std::sin(a));
        return point(std::cos(a) * k, std::sin(a) * k);
    }
    std::string getName() const override { return "power"; }
    std::string getMapCode() const override {
        return "float a=atan2(t.x,t.y); p=vec2(cos(a),sin(a))*pow(length(t),sin(a));";
    }
    bool hasInverse() const override { return true; }
    vec4 sampleInverse(const vec2& p, sampleFunction f) const override {
        // b equals apply's a, so the exponent is known and 1/sin(b) undoes it. For p = (0, -0.5),
        // sin(b) is -1, r is 0.5^-1 = 2 and the preimage is (-2, 0).
        double b = std::atan2(double(p.y), double(p.x));
        float r = std::pow(float(length(p)), float(1.0 / std::sin(b)));
        // Near sin(b) = 0 the exponent grows without bound and r can run to 0 or infinity. r + 1
        // == r holds for infinity and for floats from 2^24 up, so such points give zero.
        if (r == 0.0f || r + 1.0f == r) return vec4();
        return vec4() + f(point(r * std::sin(b), r * std::cos(b)));
    }
    std::string getInverseCode() const override {
        return "float a=atan2(p.y,p.x); float r=pow((float)length(p),(float)1.0/sin(a)); if (r==0.0 || "
               "r+1.0==r) return vec4(0.0); else return f(r*vec2(sin(a),cos(a)));";
    }
    float getArea(const vec2& t) const override {
        // t.x * ir is sin(a), so the factor is sin(a) * r^(2 sin(a) - 2), negative for x < 0.
        double ir = 1.0 / length(t), r = 1.0 / ir;
        return float(std::pow(float(r), float(2.0 * (t.x * ir) - 2.0)) * (t.x * ir));
    }
    std::string getAreaCode() const override {
        return "float ir=1.0/length(t); float r=1.0/ir; return "
               "pow((float)r,(float)(2.0*(t.x*ir)-2.0))*(t.x*ir);";
    }
};

// The complex cosine of pi * x + i * y, which repeats every 2 in x.
class variation_cosine final : public variation {
  public:
    vec2 apply(const vec2& t) const override {
        double n = pi * t.x;
        return point(std::cos(n) * std::cosh(double(t.y)), -std::sin(n) * std::sinh(double(t.y)));
    }
    std::string getName() const override { return "cosine"; }
    std::string getMapCode() const override {
        return "float n=t.x*M_PI; p=vec2(cos(n)*cosh(t.y),-sin(n)*sinh(t.y));";
    }
    // Not negative, as cosh is at least 1 and cos at most 1; it vanishes at whole x on y = 0.
    float getArea(const vec2& t) const override {
        return float(halfPi * (std::cosh(2.0 * t.y) - std::cos(2.0 * pi * t.x)));
    }
    std::string getAreaCode() const override { return "return 0.5*M_PI*(-cos(2.0*M_PI*t.x)+cosh(2.0*t.y));"; }
};

// The objects hold no data, so one constant instance of each can be shared. They are told apart by
// address: findVariation compares pointers, and so does the symmetry fold's test for linear.
const variation_linear theLinear;
const variation_sinusoidal theSinusoidal;
const variation_spherical theSpherical;
const variation_swirl theSwirl;
const variation_horseshoe theHorseshoe;
const variation_polar thePolar;
const variation_handkerchief theHandkerchief;
const variation_heart theHeart;
const variation_disc theDisc;
const variation_spiral theSpiral;
const variation_hyperbolic theHyperbolic;
const variation_diamond theDiamond;
const variation_ex theEx;
const variation_julia theJulia;
const variation_bent theBent;
const variation_fisheye theFisheye;
const variation_exponential theExponential;
const variation_power thePower;
const variation_cosine theCosine;

} // namespace

// Positions are the indices findVariation returns, so reordering changes them. The nullptr stops
// its search and must stay last. The header's extern declaration makes the array visible outside;
// a const array is otherwise local to its file.
const variation* const variationTable[variationCount + 1] = {
    &theLinear, &theSinusoidal, &theSpherical,   &theSwirl,      &theHorseshoe, &thePolar, &theHandkerchief,
    &theHeart,  &theDisc,       &theSpiral,      &theHyperbolic, &theDiamond,   &theEx,    &theJulia,
    &theBent,   &theFisheye,    &theExponential, &thePower,      &theCosine,    nullptr};

// Each name binds to the object in the table, not to a copy, so findVariation can look up its
// address.
const variation& linearVariation = theLinear;
const variation& sinusoidalVariation = theSinusoidal;
const variation& sphericalVariation = theSpherical;
const variation& swirlVariation = theSwirl;
const variation& horseshoeVariation = theHorseshoe;
const variation& polarVariation = thePolar;
const variation& handkerchiefVariation = theHandkerchief;
const variation& heartVariation = theHeart;
const variation& discVariation = theDisc;
const variation& spiralVariation = theSpiral;
const variation& hyperbolicVariation = theHyperbolic;
const variation& diamondVariation = theDiamond;
const variation& exVariation = theEx;
const variation& juliaVariation = theJulia;
const variation& bentVariation = theBent;
const variation& fisheyeVariation = theFisheye;
const variation& exponentialVariation = theExponential;
const variation& powerVariation = thePower;
const variation& cosineVariation = theCosine;
