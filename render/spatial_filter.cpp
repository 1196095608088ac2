#include "render/spatial_filter.h"
#include "app/settings.h"
#include "ifs/design.h"
#include <algorithm>
#include <cmath>

// The weights are normalised over the taps drawn, as the field's separable kernel is over its reach of
// ceil(3 sigma) pixels. A pixel's neighbours are read through their own footprints, so a turned or
// tilted view filters in screen pixels, as the field's picture of that view would.
const char* const spatialFilterText =
    "uniform float filterSigma, filterReach; vec4 pixelLogDensity(sampler2D s, vec2 p); vec4 "
    "spatiallyFiltered(sampler2D s, vec3 w) { if (filterReach<=0.0) return "
    "pixelLogDensity(s,vec2(w.x,-w.y)); "
    "vec2 ex=dFdx(w.xy), ey=dFdy(w.xy); vec4 sum=vec4(0.0); float total=0.0; for (float j=-filterReach;"
    "j<=filterReach;j++) for (float i=-filterReach;i<=filterReach;i++) { float k=exp(-0.5*(i*i+j*j)/"
    "(filterSigma*filterSigma)); vec2 q=w.xy+i*ex+j*ey; sum+=k*pixelLogDensity(s,vec2(q.x,-q.y)); "
    "total+=k; } return sum/total; } ";

int fieldFilterReach(double filter) { return int(std::ceil(1.5 * filter)); }

void uploadSpatialFilter(GLhandleARB program) {
    float sigma = 0, reach = 0;
    if (fieldTone && hasDesignLook && designLook.filter > 0) {
        sigma = float(designLook.filter / 2);
        reach = float(std::min(fieldFilterReach(designLook.filter), maxFilterReach));
    }
    GLint at = glGetUniformLocationARB(program, "filterSigma");
    if (at >= 0) glUniform1fARB(at, sigma);
    if ((at = glGetUniformLocationARB(program, "filterReach")) >= 0) glUniform1fARB(at, reach);
}
