#include "app/frame_loop.h"
#include "app/camera.h"
#include "app/console.h"
#include "app/design_files.h"
#include "app/panel.h"
#include "app/refinement.h"
#include "app/save_image.h"
#include "app/tuning_run.h"
#include "app/undo.h"
#include "app/settings.h"
#include "app/window.h"
#include "ifs/ifs_list.h"
#include "ifs/presets.h"
#include "measure/autotune.h"
#include "measure/ppm.h"
#include "measure/reference.h"
#include "render/final_output.h"
#include "render/iteration_inputs.h"
#include "render/forward_pass.h"
#include "render/render_ifs.h"
#include "render/render_target.h"
#include "render/view_level.h"
#include "shaders/program.h"
#include <GL/glew.h>
#include <GL/freeglut.h>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>

static int lastPresetIndex = -1;
static bool wasAnimating = false;
static float animStartMs = -1.0f;

void rotateMaps(std::vector<xForm>& list, double elapsedMs) {
    for (size_t i = 0; i < list.size(); i++) {
        double angle = (i * 0.1234 + 1) * 0.0002 * elapsedMs;
        float c = float(std::cos(angle)), s = float(std::sin(angle));
        xForm& m = list[i];
        vec2 x = m.X, y = m.Y;
        m.X = {c * x.x - s * y.x, c * x.y - s * y.y};
        m.Y = {s * x.x + c * y.x, s * x.y + c * y.y};
    }
}

// Brings xFormList in line with the panel; while animating the panel's maps are drawn turned.
static void followPanel(int t) {
    if (animate) {
        xFormList = listFromPanel();
        if (!wasAnimating) animStartMs = float(t);
        wasAnimating = true;
        glutPostRedisplay();
        rotateMaps(xFormList, t - double(animStartMs));
    } else {
        if (wasAnimating)
            copyListToPanel(xFormList); // continue from where the animation stopped
        else
            xFormList = listFromPanel();
        wasAnimating = false;
    }
}

// The window's texture iteration. A run longer than a slice of a frame goes on over the next frames, so
// the window keeps answering (input is taken between the frames, so between passes); an edit begins it
// again, and the stale run is dropped. Until it is done the window shows the last complete picture while
// the run has not written over it, then the run's latest pass.
double iterationSlice = 0.3;
static iterationRun windowRun;
static double runSeconds = 0;

// The last design whose iteration completed: what the window goes back to when a design's GLSL fails
// to build.
static struct {
    bool has = false;
    design inputs;
    int preset = 0;
    bool opened = false;
} lastBuilt;

struct shownPicture {
    GLuint texture = 0;
    bool complete = false;
};

static shownPicture iterateIfChanged(bool wholeRun) {
    static design lastInputs;
    static GLuint lastTexture = 0; // the last complete picture, and whether it is still intact
    static int lastTextureLevel = 0;
    static bool lastConserving = false, lastIntact = false;
    design now = currentDesign();
    if (windowRun.renderNumber != renderCount) lastIntact = false; // somebody else drew into the levels
    if (windowRun.renderNumber != renderCount || !sameIteration(now, lastInputs)) {
        beginIteration(windowRun);
        lastInputs = std::move(now);
        runSeconds = 0;
    }
    if (!windowRun.done) {
        auto start = std::chrono::steady_clock::now();
        double spent = 0;
        do {
            stepIteration(windowRun);
            if (!wholeRun) glFinish(); // the GPU's time, not the time to queue its commands
            spent = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        } while (!windowRun.done && (wholeRun || spent < iterationSlice));
        runSeconds += spent;
        if (windowRun.level >= lastTextureLevel) lastIntact = false;
        if (windowRun.done) {
            lastBuilt = {true, lastInputs, presetIndex, openedDesignShown};
            lastTexture = windowRun.result;
            lastTextureLevel = lastLevel;
            lastConserving = conserveMass;
            lastIntact = lastTexture != 0;
            static std::vector<std::string> told;
            std::vector<std::string> notes = leftOutNotes();
            if (notes != told)
                for (const std::string& note : notes)
                    std::printf("The texture iteration: %s\n", note.c_str());
            told = std::move(notes);
        } else {
            glutPostRedisplay(); // the next pass
        }
    }
    if (windowRun.done) return {windowRun.result, true};
    if (lastIntact && lastConserving == bool(conserveMass)) return {lastTexture, false};
    return {iterationPreview(windowRun), false};
}

// Whether the camera stands exactly where it stood.
static bool samePose(const vec3& p, const orientation& o, const vec3& q, const orientation& r) {
    auto same = [](const vec3& a, const vec3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; };
    return same(p, q) && same(o.X, r.X) && same(o.Y, r.Y) && same(o.Z, r.Z);
}

static std::string viewNote;

const std::string& viewLevelNote() { return viewNote; }

// The view level of the shown picture, drawn again only when the picture, the camera, the window's
// size or the view level's settings change: a camera move re-runs the view passes alone. 0 when the
// design is one it cannot draw.
static GLuint viewLevelOf(GLuint whole, int width, int height) {
    static GLuint last = 0;
    static unsigned lastRender = 0;
    static vec3 lastPosition;
    static orientation lastView;
    static int lastSize[4] = {0, 0, 0, 0};
    const int size[4] = {width, height, viewLevel, viewLevelPasses};
    if (last && lastRender == renderCount && samePose(lastPosition, lastView, cameraPos, viewOrient) &&
        std::equal(size, size + 4, lastSize))
        return last;
    viewNote = viewLevelRefusal();
    viewLevelResult r = renderViewLevel(whole, width, height);
    if (r.guarded)
        viewNote = "the view level's passes grew the mass (a map expands): the plane's texture shown";
    last = r.texture;
    lastRender = renderCount;
    lastPosition = cameraPos;
    lastView = viewOrient;
    std::copy(size, size + 4, lastSize);
    return last;
}

std::string iterationProgress() {
    if (windowRun.done) return "";
    char line[160];
    std::snprintf(line, sizeof line, "drawing: level %d, pass %d/%d, %.1f s",
                  std::min(windowRun.level, lastLevel), windowRun.passesDone + 1, windowRun.passesTotal,
                  runSeconds);
    return line;
}

// The sign of work over the picture: a bar along its bottom edge as far as the run has come.
static void drawProgressBar(int width, int height) {
    if (windowRun.done || windowRun.passesTotal <= 0) return;
    float done = float(windowRun.passesDone) / float(windowRun.passesTotal);
    glViewport(0, 0, width, height);
    glUseProgramObjectARB(0);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, width, 0, height, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glColor4f(0.2f, 0.6f, 1.0f, 0.8f);
    glRectf(0, 0, done * float(width), 4);
    glColor4f(1, 1, 1, 1);
    glDisable(GL_BLEND);
}

static bool stopRequested = false;

void requestStop() {
    stopRequested = true;
    glutPostRedisplay();
}

// ESC, served between frames, never inside an evaluation: a tuning run stops and keeps its best
// settings; with none running the program ends.
static void serveStopRequest() {
    if (!stopRequested) return;
    stopRequested = false;
    if (tuningState().running) {
        stopTuning();
        tuneRequested = 0;
        panelNeedsRefresh = true;
        std::printf("Tuning stopped by ESC; the best settings stay. ESC again quits.\n");
        return;
    }
    std::exit(0);
}

// "Save Image"'s texture: the raw last level; false when there is none, and then nothing is saved.
static bool readSavedTexture(GLuint T, rgbPicture& texture) {
    if (!T) {
        errorLine("Nothing saved: the first level (%d) is above the last (%d), so nothing was rendered.\n",
                  firstLevel, lastLevel);
        return false;
    }
    texture.width = texture.height = 1 << lastLevel;
    texture.rgb = levelTextureRgb(T, lastLevel);
    return true;
}

bool presetPending() { return presetIndex != lastPresetIndex; }
void markPresetServed() { lastPresetIndex = presetIndex; }

static bool secondFrameWanted = false;

void redrawTwice() {
    secondFrameWanted = true;
    glutPostRedisplay();
}

bool openedDesignShown = false;

void showDesign(const std::vector<xForm>& maps) {
    lastPresetIndex = presetIndex; // the preset is served: the design replaces it
    openedDesignShown = true;
    copyListToPanel(maps);
    xFormList = maps;
    glutPostRedisplay();
}

// Whether nothing has changed since the last frame: the design, every setting, the camera and the
// window, with no key or button held, no tuning run and no animation.
static bool viewIsStill(int width, int height) {
    static design last;
    static int lastWidth = 0, lastHeight = 0;
    design now = currentDesign();
    bool still = sameIteration(now, last) && sameSettings(now.settings, last.settings, false) &&
                 samePose(now.camera.position, now.camera.view, last.camera.position, last.camera.view) &&
                 width == lastWidth && height == lastHeight && keysDown == 0 && buttonsDown == 0 &&
                 !tuningState().running && !animate;
    last = std::move(now);
    lastWidth = width;
    lastHeight = height;
    return still;
}

// The refined picture over the whole window (its rows top first, as the chaos game bins them).
static void drawRefined(GLuint texture, int width, int height) {
    glViewport(0, 0, width, height);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, 1, 0, 1, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 1);
    glVertex2f(0, 0);
    glTexCoord2f(1, 1);
    glVertex2f(1, 0);
    glTexCoord2f(1, 0);
    glVertex2f(1, 1);
    glTexCoord2f(0, 0);
    glVertex2f(0, 1);
    glEnd();
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE); // GL's default, for the other draws
    glDisable(GL_TEXTURE_2D);
}

// The SNR on the panel's status line, and against what: a reference drawn for other maps is named as
// such (once on the console too, when that changes).
static void showSnr(double snr) {
    std::string name;
    int madeFor = referenceIsFor(xFormList, name);
    static int lastMadeFor = 1;
    char line[200];
    std::snprintf(line, sizeof line, "SNR %.3f dB against reference.ppm", snr);
    panelStatus = line;
    if (madeFor == 0) {
        panelStatus += ", which was drawn for another design" + (name.empty() ? "" : " ('" + name + "')");
        if (lastMadeFor != 0)
            std::printf("The reference was drawn for another design%s: the SNR measures "
                        "the distance to that design's picture\n",
                        name.empty() ? "" : (" ('" + name + "')").c_str());
    } else if (madeFor < 0) {
        panelStatus += " (the design it was drawn for is not known)";
    }
    lastMadeFor = madeFor;
}

static void drawFrame() {
    glFinish();
    int t = glutGet(GLUT_ELAPSED_TIME);
    serveStopRequest();
    updateCamera(1.0f); // once a frame: every picture of the frame shows the same pose

    if (presetIndex != lastPresetIndex) {
        lastPresetIndex = presetIndex;
        openedDesignShown = false;
        copyListToPanel(buildPreset());
    }
    followPanel(t);

    // A tuning run takes a few evaluations each frame, so the window keeps drawing; unticking ends it.
    bool tuning = tuningState().running;
    if (tuneRequested && !tuning) {
        if (referenceAvailable()) {
            startTuning();
            tuning = true;
        } else {
            panelStatus =
                "\"Tune SNR\" is off: " +
                reportMissingReference("there is nothing to tune against and the settings stay as they are");
            tuneRequested = 0;
        }
        refreshPanel();
    }
    if (tuning && !tuneRequested) stopTuning();
    if (tuning && tuneRequested) {
        stepTuning(0.1);
        if (!tuningState().running) tuneRequested = 0; // the run is complete
        glutPostRedisplay();
        refreshPanel();
    }

    // A tuning run's frames show its best settings' whole picture, as its evaluations draw them.
    shownPicture shown = iterateIfChanged(tuningState().running);
    GLuint T = shown.texture;
    {
        static bool waiting = false; // the pointer says so too while a run goes over frames
        if (waiting != !shown.complete) {
            waiting = !shown.complete;
            glutSetCursor(waiting ? GLUT_CURSOR_WAIT : GLUT_CURSOR_INHERIT);
            refreshPanel();
        } else if (waiting) {
            refreshPanel();
        }
    }
    // Pictures are saved and measured once complete: "Save Image" stays ticked until then.
    rgbPicture savedTexture;
    bool savingImage = shown.complete && saveImage && readSavedTexture(T, savedTexture);
    if (saveImage && shown.complete) {
        saveImage = 0;
        panelNeedsRefresh = true;
    }

    bool measured = false; // the output target holds this frame's picture at the reference's size
    // While a tuning run goes on, its own evaluations are the SNR lines: the console shows the run's
    // lines as a run in one piece prints them.
    if (saveSnr && !tuningState().running && shown.complete) {
        if (referenceAvailable()) {
            showSnr(measureSnr(T));
            measured = true;
        } else {
            panelStatus = reportMissingReference("\"Save SNR\" is now off");
            saveSnr = 0;
            refreshPanel();
        }
    }

    int width = glutGet(GLUT_WINDOW_WIDTH), height = glutGet(GLUT_WINDOW_HEIGHT);
    if (savingImage) {
        measured = false; // the output target is now the image's
        // The picture as the window frames it, at the window's size.
        rgbPicture picture;
        picture.width = std::max(width, 1);
        picture.height = std::max(height, 1);
        picture.rgb = drawToOutputTarget(T, picture.width, picture.height);
        saveImageFiles(savedTexture, picture, panelStatus);
        panelNeedsRefresh = true;
    }

    GLuint refined = refinedPicture(viewIsStill(width, height), width, height);
    // Which picture is on screen, said on the console when it changes (the panel's View line says it too).
    static bool refinedShown = false;
    if (bool(refined) != refinedShown) {
        refinedShown = refined;
        std::printf("On screen: %s\n", refinementStatus().c_str());
    }

    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    // A window larger than GL can draw into is being made smaller by the reshape; until then it is
    // not drawn into at all. The driver sizes its buffers at the first draw after a swap, so the
    // check comes right before it.
    if (!clampToDrawable(width, height) && windowDrawable()) {
        // The picture measured is the picture shown: at the reference's size it is copied, not drawn again.
        GLuint viewed = !refined && viewLevel && shown.complete ? viewLevelOf(T, width, height) : 0;
        if (refined) {
            drawRefined(refined, width, height);
        } else if (viewed) {
            drawViewLevel(T, viewed, width, height);
        } else if (measured && width == referenceWidth() && height == referenceHeight()) {
            glBindFramebufferEXT(GL_READ_FRAMEBUFFER_EXT, outputFramebuffer);
            glBlitFramebufferEXT(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
            glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
        } else {
            drawFinalOutput(T, width, height);
        }
        drawProgressBar(width, height);
        glutSwapBuffers();
    }
    glFinish();
    noteEdits(panelBusy());
    if (panelNeedsRefresh) {
        panelNeedsRefresh = false;
        refreshPanel();
    }
    if (secondFrameWanted) {
        secondFrameWanted = false;
        glutPostRedisplay();
    }
    int ms = glutGet(GLUT_ELAPSED_TIME) - t;
    std::printf("%d msec/frame; %.2f fps\n", ms, 1000.0 / ms);
    std::fflush(stdout);
}

static std::string firstLine(const std::string& text) {
    size_t start = text.find_first_not_of(" \n");
    if (start == std::string::npos) return "no log";
    return text.substr(start, text.find('\n', start) - start);
}

// A design whose GLSL the driver refuses: the window says so and goes back to the last design that
// built. With none to go back to, or when that one failed too, it cannot carry on and ends with status 1
// (the source and the driver's log are on the console already).
void carryOnAfterFailedBuild(const shaderBuildError& failure) {
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    glUseProgramObjectARB(0);
    design now = currentDesign();
    if (!lastBuilt.has || (sameIteration(now, lastBuilt.inputs) &&
                           sameSettings(now.settings, lastBuilt.inputs.settings, true))) {
        errorLine("The window cannot carry on: no design it can draw is left (%s)\n",
                  firstLine(failure.what()).c_str());
        std::exit(1);
    }
    rendering = lastBuilt.inputs.settings;
    hasFinalMap = lastBuilt.inputs.hasFinal;
    finalMap = lastBuilt.inputs.finalMap;
    presetIndex = lastPresetIndex = lastBuilt.preset;
    openedDesignShown = lastBuilt.opened;
    copyListToPanel(lastBuilt.inputs.maps);
    xFormList = lastBuilt.inputs.maps;
    panelStatus = "The driver could not build this design's GLSL (" + firstLine(failure.what()) +
                  "; the source and its log are on the console), so the last design it built is back.";
    std::printf("%s\n", panelStatus.c_str());
    panelNeedsRefresh = true;
    refreshPanel();
    glutPostRedisplay();
}

void displayFrame() {
    try {
        drawFrame();
    } catch (const shaderBuildError& failure) {
        carryOnAfterFailedBuild(failure);
    }
}
