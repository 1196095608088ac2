#include "render/pixel_footprint.h"

// The pixel's sides in texels come from the derivatives of t, so a turned or tilted view reads along
// its own footprint. Reads at most a texel apart reach every texel the footprint covers; half a texel
// apart they weigh each within a factor of 1.5 of the others (always a texel apart, a thin curve's
// texels were read once or twice; corpus seed 22 ranked 0.423 against flam3-render, 0.442 so). A
// coarser level for half a texel everywhere blurred more than it mended (seed 9: mean dE 10.0
// against the chaos game in grey, 9.3 so).
const char* const footprintMeanText =
    "uniform float footprintSide; vec4 footprintMean(sampler2D s, vec2 t) { vec2 dx=dFdx(t)*footprintSide, "
    "dy=dFdy(t)*footprintSide; float lx=length(dx), ly=length(dy); if (max(lx,ly)<1.0) { vec2 "
    "f=t*footprintSide-0.5, i=floor(f), w=f-i; vec2 a=(i+0.5)/footprintSide, b=(i+1.5)/footprintSide; "
    "return mix(mix(texture2DLod(s,a,0.0),texture2DLod(s,vec2(b.x,a.y),0.0),w.x),mix(texture2DLod(s,"
    "vec2(a.x,b.y),0.0),texture2DLod(s,b,0.0),w.x),w.y); } float level=ceil(max(log2(max(lx,ly)/8.0),0.0)); "
    "vec2 n=clamp(ceil(2.0*vec2(lx,ly)/exp2(level)),1.0,8.0); vec4 sum=vec4(0.0); for (int j=0;j<8;j++) for "
    "(int i=0;i<8;i++) { if (float(i)<n.x && float(j)<n.y) { vec2 o=(vec2(float(i),float(j))+0.5)/n-0.5; "
    "sum+=texture2DLod(s,t+(o.x*dx+o.y*dy)/footprintSide,level); } } return sum/(n.x*n.y); } ";

void sampleForFootprints(GLhandleARB program, GLuint texture) {
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, 1);
    // Nearest at level 0 for a lod of 0 too: with a linear magnification filter a lod up to 0.5
    // would read bilinearly.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST_MIPMAP_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    GLint side = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &side);
    GLint at = glGetUniformLocationARB(program, "footprintSide");
    if (at >= 0) glUniform1fARB(at, float(side));
}
