#include "render/render_ifs.h"
#include "app/settings.h"
#include "ifs/ifs_list.h"
#include "render/conserving_iteration.h"
#include "render/field_colour.h"
#include "render/fold_pass.h"
#include "render/forward_pass.h"
#include "render/inverse_pass.h"
#include "render/inverse_reach.h"
#include "render/render_target.h"
#include "render/source_support.h"
#include "render/splat_pass.h"
#include "shaders/program.h"
#include <GL/freeglut.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

GLuint levelTextures[levelCount][2];
static GLenum levelFormat[levelCount]; // 0 until the level's storage is defined
static GLuint iterationFramebuffer = 0;
static GLhandleARB seedProgram = 0;

// The passes sample without mipmaps. Anisotropic probes there would only smooth the squeezed texture
// edges, and llvmpipe runs up to 16 of them per fetch: one 2048^2 iteration went from tens of
// milliseconds to many seconds. So the iteration textures sample with one probe.
const float iterationAnisotropy = 1;

static void setIterationSampling() {
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, iterationAnisotropy);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
}

// Where a map contracts, the neighbouring texels of its inverse pass sample the source far apart, and a
// thin curve of the source falls between the samples: its mass is lost (a curve the chaos game draws
// went missing from the picture). So the conserving iteration's inverse passes read their source
// through its mipmaps: a sample reads the level whose texels have the area of the source that one
// target texel stands for, from the map's own area factor (the text is in conserving_iteration.cpp),
// up to inverseMipmapLevels levels coarser (a map's area factor is at most 100 there; the flame of the
// missing curve ranked 0.54 against flam3 with 2, 0.58 with 3, -0.13 before). The level is not taken
// from the screen-space derivatives: those also follow the texture's squeeze, so maps that only turn
// the plane read coarser levels, and the blur they add is never contracted away (a flame with a
// threefold symmetry grew a halo).
const int inverseMipmapLevels = 3;

static void sampleThroughMipmaps(GLuint source, bool generate) {
    glBindTexture(GL_TEXTURE_2D, source);
    if (generate) glGenerateMipmapEXT(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_LOD, float(inverseMipmapLevels));
}

// Back to level 0 alone, and every level for the final output that may show the texture.
static void sampleLevelZero(GLuint source) {
    glBindTexture(GL_TEXTURE_2D, source);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_LOD, 1000);
}

// The source texels one inverse sample reads around its point: bilinear's and rounding's three, and
// with mipmaps twice the texels of the coarsest level read.
static int sampledTexels() { return conserveMass ? 2 * (1 << inverseMipmapLevels) + 3 : 3; }

// Storage is defined the first time a level is used, so a run pays memory only for its levels
// (level 13 alone is over 700 MB with mipmaps), and again when the iteration changes its format.
static void defineLevel(int k) {
    if (levelFormat[k] == levelTextureFormat()) return;
    levelFormat[k] = levelTextureFormat();
    for (GLuint texture : levelTextures[k]) {
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexImage2D(GL_TEXTURE_2D, 0, levelFormat[k], 1 << k, 1 << k, 0, GL_LUMINANCE, GL_FLOAT, nullptr);
        glGenerateMipmapEXT(GL_TEXTURE_2D);
        setIterationSampling();
    }
}

float seedEdge(float size, float scale) {
    auto T = [](double x) { return (x / std::sqrt(x * x + 1) + 1) * 0.5; };
    return float(size * (T(scale) - T(0)));
}

static void drawSeed() {
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_TEXTURE_2D);
    glPushMatrix();
    glTranslatef(0.5f, 0.5f, 0);
    if (!seedProgram)
        seedProgram =
            buildProgram("varying vec3 worldCoords; varying vec4 color;void main(void) { worldCoords = "
                         "vec3( gl_ModelViewMatrix * gl_Vertex ); color=gl_Color; gl_Position = "
                         "gl_ProjectionMatrix * gl_ModelViewMatrix * gl_Vertex; }",
                         "varying vec3 worldCoords; varying vec4 color;void main(void) { float "
                         "r=fract(123.4*worldCoords.x); float g=fract(567.8*worldCoords.y); float "
                         "b=fract(901.2*worldCoords.z); gl_FragColor = color; }");
    glUseProgramObjectARB(seedProgram);
    // Blending adds both the front and the back face, so the square holds twice the colour.
    float edge = seedEdge(initSize, texparams.z);
    vec4 seed = seedColour(seedFaceColor(initGrey, edge));
    // The colour channels' seed is in alpha too; the classic iteration's alpha stays 1.
    glColor4f(seed.x, seed.y, seed.z, fieldColourInTexture() ? seed.w : 1.0f);
    if (glutGet(GLUT_INIT_STATE)) {
        glutSolidCube(edge);
    } else {
        // Without GLUT (the headless renderer) the cube's two faces that cover the square, as two
        // squares: the side faces are edge-on in this view and cover nothing.
        float h = edge / 2;
        for (float z : {h, -h}) {
            glBegin(GL_QUADS);
            glVertex3f(-h, -h, z);
            glVertex3f(h, -h, z);
            glVertex3f(h, h, z);
            glVertex3f(-h, h, z);
            glEnd();
        }
    }
    glUseProgramObjectARB(0);
    glPopMatrix();
    glColor3f(1, 1, 1);
    glFinish();
}

unsigned long long inverseTexelsSkipped = 0;

// The cells where the last iteration can have put density, while they are bounded.
static std::vector<uint8_t> carriedReach;
static bool reachCarried = false;

// The box of the target that this pass's inverse maps can light; the rest of the target is cleared to
// what the full pass writes there (a bias lights every texel, so it keeps the full pass).
static texelBox inverseBoxOfPass(int size) {
    GLint sourceSize = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &sourceSize);
    const texelBox whole{0, 0, size, size};
    // Below 128 x 128 the whole pass costs less than finding its box (the cells' images, and at times
    // a read-back of the lit cells that stalls the pipeline).
    if (!restrictInversePasses || bias != 0 || size < 128) {
        reachCarried = false;
        return whole;
    }
    // The lit cells widened by the texels a sample reads; the GPU's come widened by bilinear's three.
    iterationReach r =
        reachOf(reachCarried ? widenedForSampling(carriedReach, sourceSize, sampledTexels())
                             : widenedForSampling(occupiedCells(reachCells), sourceSize, sampledTexels() - 3),
                size);
    // Forward meshes draw interpolated triangles, not the maps' images of cells: with any in the list
    // the next iteration asks the GPU again.
    reachCarried =
        r.bounded && !iterationFold.active() &&
        std::all_of(xFormList.begin(), xFormList.end(), [](const xForm& m) { return m.hasInverse(); });
    carriedReach = std::move(r.cells);
    texelBox box = r.bounded ? r.box : whole;
    if (box.x0 == 0 && box.y0 == 0 && box.x1 == size && box.y1 == size) return whole;
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    inverseTexelsSkipped +=
        (unsigned long long)size * size - (unsigned long long)(box.x1 - box.x0) * (box.y1 - box.y0);
    return box;
}

// The inverse maps over rows y0 to y1 of the box: each texel is drawn alone, so bands draw the same
// bytes as the whole box at once.
static void renderInverseBand(const texelBox& box, int size, int y0, int y1) {
    if (box.x0 == 0 && box.y0 == 0 && box.x1 == size && box.y1 == size && y0 == 0 && y1 == size) {
        renderInverseMaps();
        return;
    }
    y0 = std::max(y0, box.y0);
    y1 = std::min(y1, box.y1);
    if (box.x1 <= box.x0 || y1 <= y0) return;
    glEnable(GL_SCISSOR_TEST);
    glScissor(box.x0, y0, box.x1 - box.x0, y1 - y0);
    renderInverseMaps();
    glDisable(GL_SCISSOR_TEST);
}

// A pass over a large target is drawn in bands of 256 rows, so that one pass of a map with many
// preimages (a second or more on few cores) does not hold the window for all of its length.
static int bandsOfPass(int size) { return perVertex || size < 512 ? 1 : size / 256; }

static texelBox passBox;           // the box of the pass in progress (one run at a time)
static bool colourPlotted = false; // the run's last pass plotted the colour (field_colour.h)

// Which maps leave their contractions to the splat points: the inverse pass's (its text leaves them out
// for all of them) and those drawn by the field's forward programs.
static bool splatsItsContractions(const xForm& m) {
    return (m.hasInverse() && !perVertex) || readsThroughMipmaps(m);
}

// Band `band` of the operator's pass from source into the bound target; the forward maps come with the
// last band. True once the pass is complete.
static bool applyOperatorBand(GLuint source, int size, int band) {
    glBindTexture(GL_TEXTURE_2D, source);
    setIterationSampling();
    glEnable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    const int bands = bandsOfPass(size);
    // The source's mipmaps are made once a pass, by its first band when the inverse maps read them.
    const bool mipmapped =
        !perVertex && conserveMass &&
        std::any_of(xFormList.begin(), xFormList.end(), [](const xForm& m) { return m.hasInverse(); });
    if (!perVertex) {
        if (band == 0) passBox = inverseBoxOfPass(size);
        const int rows = size / bands;
        if (mipmapped) sampleThroughMipmaps(source, band == 0);
        renderInverseBand(passBox, size, band * rows, band == bands - 1 ? size : (band + 1) * rows);
        if (mipmapped) sampleLevelZero(source);
    } else {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    if (band < bands - 1) return false;
    glEnable(GL_BLEND);
    if (std::any_of(xFormList.begin(), xFormList.end(), [](const xForm& m) { return !m.hasInverse(); }))
        prepareForwardMaps();
    bool mipmapsMade = mipmapped;
    for (size_t j = 0; j < xFormList.size(); j++) {
        if (xFormList[j].hasInverse() || foldedMap(j)) continue;
        const bool throughMipmaps = readsThroughMipmaps(xFormList[j]);
        if (throughMipmaps) sampleThroughMipmaps(source, !mipmapsMade);
        mipmapsMade = mipmapsMade || throughMipmaps;
        renderForwardMap(int(j));
        if (throughMipmaps) sampleLevelZero(source);
    }
    if (splattingContractions()) {
        glBindTexture(GL_TEXTURE_2D, source);
        beginSplatPass();
        for (size_t j = 0; j < xFormList.size(); j++)
            if (splatsItsContractions(xFormList[j]) && !foldedMap(j))
                splatMap(xFormList[j], mapColor(int(j)), int(j),
                         plottingPass ? plottedSplatPoints : splatPoints);
    }
    return true;
}

unsigned renderCount = 0;

// The GL state every pass of the iteration draws with; the caller's frames may change it between passes.
static void enterIterationState() {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, iterationFramebuffer);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    glDisable(GL_CULL_FACE);
    // The unit square fills the target; z is squeezed so the seed cube stays inside the clip volume.
    glScalef(1, 1, 0.01f);
    glScalef(2, 2, 1);
    glTranslatef(-0.5f, -0.5f, 0);
}

void beginIteration(iterationRun& run) {
    renderCount++;
    texparams.w = 1 / texparams.z;
    forgetMapImages();
    reachCarried = false;
    plottingPass = plottingColour = colourPlotted = false; // what is shown keeps its own until replaced
    leftOutOf.clear();
    iterationFold = conserveMass ? symmetryFoldOf(xFormList) : symmetryFold{};
    if (!levelTextures[0][0]) glGenTextures(2 * levelCount, &levelTextures[0][0]);
    if (!iterationFramebuffer) glGenFramebuffersEXT(1, &iterationFramebuffer);
    run = iterationRun{};
    run.level = firstLevel;
    run.done = firstLevel > lastLevel;
    for (int k = firstLevel; k <= lastLevel; k++)
        run.passesTotal += std::max(0, k == firstLevel ? firstLevelIterations(iterPerLevel) : iterPerLevel);
    run.result = run.done ? 0 : levelTextures[firstLevel][1];
    run.renderNumber = renderCount;
}

// The final map moves the converged density once, after the passes (none: nothing to move).
static bool finalMapApplied() { return hasFinalMap && lastLevel >= firstLevel && iterPerLevel > 0; }

// After the last pass: the final map, the mipmaps of what is shown and its mass.
static void finishIteration(iterationRun& run) {
    GLuint source = run.source;
    // The final map moves the plotted points, not the orbit: it is applied once, to the converged
    // density, into the last level's other texture.
    if (source && finalMapApplied()) {
        GLuint target =
            source == levelTextures[lastLevel][0] ? levelTextures[lastLevel][1] : levelTextures[lastLevel][0];
        glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, target, 0);
        glViewport(0, 0, 1 << lastLevel, 1 << lastLevel);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glBindTexture(GL_TEXTURE_2D, source);
        setIterationSampling();
        glEnable(GL_TEXTURE_2D);
        glEnable(GL_BLEND);
        prepareForwardMaps();
        plottingColour = true;
        renderFinalMap();
        if (splattingContractions() && readsThroughMipmaps(finalMap)) {
            glBindTexture(GL_TEXTURE_2D, source);
            beginSplatPass();
            splatMap(finalMap, {1, 1, 1, 1}, int(xFormList.size()), plottedSplatPoints); // the picture
        }
        plottingColour = false;
        colourPlotted = true;
        source = target;
    }
    // Only what is shown samples mipmaps: the iterations read level 0, and a mipmap generation costs
    // as much for a small texture as for a large one.
    if (source) {
        glBindTexture(GL_TEXTURE_2D, source);
        glGenerateMipmapEXT(GL_TEXTURE_2D);
    }
    shownMassScale =
        conserveMass && source ? densityMassScale(massScaleOf(source, lastLevel)) : vec4{1, 1, 1, 1};
    // The plotting pass's mass is the plotted share of the orbit's, as the field's pictures are dimmed.
    if (conserveMass) shownMassScale = shownMassScale * plottedShare();
    if (source) run.result = source;
    shownColourPlotted = colourPlotted;
    run.done = true;
}

bool stepIteration(iterationRun& run) {
    if (run.done) return true;
    enterIterationState();
    const int k = run.level;
    const int iterations = k == firstLevel ? firstLevelIterations(iterPerLevel) : iterPerLevel;
    if (run.pass == 0) {
        defineLevel(k);
        run.target = levelTextures[k][0];
        if (k == firstLevel) run.source = levelTextures[k][1];
    }
    if (run.pass < iterations) {
        // With the symmetry fold the other maps draw into the level's scratch texture, folded into the
        // target at the pass's end.
        const bool seeding = run.pass == 0 && k == firstLevel;
        const GLuint drawnInto =
            iterationFold.active() && !seeding ? foldScratch(k, levelFormat[k]) : run.target;
        glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, drawnInto, 0);
        GLenum status = glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT);
        if (status != GL_FRAMEBUFFER_COMPLETE_EXT) reportFramebufferStatus(status);
        glDisable(GL_DEPTH_TEST);
        glViewport(0, 0, 1 << k, 1 << k);
        if (seeding) {
            drawSeed();
        } else {
            plottingPass = k == lastLevel && run.pass == iterations - 1;
            plottingColour = plottingPass && !finalMapApplied(); // else the final map's pass plots it
            const bool whole = applyOperatorBand(run.source, 1 << k, run.band++);
            if (whole && plottingColour) colourPlotted = true;
            plottingPass = plottingColour = false;
            if (!whole) {
                glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
                return false; // the pass's next band comes with the next step
            }
            if (drawnInto != run.target) {
                glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D,
                                          run.target, 0);
                drawFold(drawnInto);
            }
        }
        run.band = 0;
        std::swap(run.source, run.target);
        massCorrection = {1, 1, 1, 1};
        // The first iteration of a higher level read the level below; its partner is the other texture.
        if (run.pass == 0 && k != firstLevel) run.target = levelTextures[k][1];
        run.pass++;
        run.passesDone++;
    }
    if (run.pass >= iterations) {
        if (conserveMass && k < lastLevel) {
            glBindTexture(GL_TEXTURE_2D, run.source);
            glGenerateMipmapEXT(GL_TEXTURE_2D);
            massCorrection = densityMassScale(massScaleOf(run.source, k));
        }
        run.level++;
        run.pass = 0;
        if (run.level > lastLevel) finishIteration(run);
    }
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    return run.done;
}

GLuint iterationPreview(const iterationRun& run) {
    if (run.done) return run.result;
    if (!run.source || run.passesDone == 0) return 0;
    glBindTexture(GL_TEXTURE_2D, run.source);
    glGenerateMipmapEXT(GL_TEXTURE_2D);
    shownColourPlotted = false; // the passes before the last carry the bins
    // The level the source was drawn at: the one in progress, or the one just finished.
    int drawnAt = run.pass > 0 ? run.level : run.level - 1;
    shownMassScale = conserveMass ? densityMassScale(massScaleOf(run.source, drawnAt)) : vec4{1, 1, 1, 1};
    return run.source;
}

GLuint renderIfs() {
    iterationRun run;
    beginIteration(run);
    while (!stepIteration(run)) {
    }
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    return run.result;
}

std::vector<unsigned char> levelTextureRgb(GLuint texture, int level) {
    int n = 1 << level;
    if (conserveMass) return classicEncoding(texture, n);
    std::vector<unsigned char> rgb(size_t(n) * n * 3);
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    return rgb;
}
