#include "app/frame_loop.h"
#include "app/console.h"
#include "app/design_files.h"
#include "app/panel.h"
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
#include "render/render_ifs.h"
#include "render/render_target.h"
#include <GL/glew.h>
#include <GL/freeglut.h>
#include <cmath>
#include <cstdio>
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

// The last texture the frame loop iterated, kept while nothing it depends on has changed and nobody
// else (the tuner, the benchmark) has rendered since. Saving an image iterates, so that its texture
// file is written from the iteration as before.
static GLuint iterateIfChanged() {
    static design lastInputs;
    static GLuint lastTexture = 0;
    static unsigned lastRender = 0;
    static int lastConserveMass = -1;
    design now = currentDesign();
    if (saveImage || renderCount != lastRender || !sameIteration(now, lastInputs) ||
        conserveMass != lastConserveMass) {
        lastTexture = renderIfs();
        lastRender = renderCount;
        lastConserveMass = conserveMass;
        lastInputs = std::move(now);
    }
    return lastTexture;
}

bool presetPending() { return presetIndex != lastPresetIndex; }
void markPresetServed() { lastPresetIndex = presetIndex; }

static bool secondFrameWanted = false;

void redrawTwice() {
    secondFrameWanted = true;
    glutPostRedisplay();
}

void showDesign(const std::vector<xForm>& maps) {
    lastPresetIndex = presetIndex; // the preset is served: the design replaces it
    copyListToPanel(maps);
    xFormList = maps;
    glutPostRedisplay();
}

void displayFrame() {
    glFinish();
    int t = glutGet(GLUT_ELAPSED_TIME);

    if (presetIndex != lastPresetIndex) {
        lastPresetIndex = presetIndex;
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
            reportMissingReference("there is nothing to tune against and the settings stay as they are");
            tuneRequested = 0;
        }
        refreshPanel();
    }
    if (tuning && !tuneRequested) stopTuning();
    if (tuning && tuneRequested) {
        stepTuning(0.25);
        if (!tuningState().running) tuneRequested = 0; // the run is complete
        glutPostRedisplay();
        refreshPanel();
    }

    GLuint T = iterateIfChanged();

    bool measured = false; // the output target holds this frame's picture at the reference's size
    // While a tuning run goes on, its own evaluations are the SNR lines: the console shows the run's
    // lines as a run in one piece prints them.
    if (saveSnr && !tuningState().running) {
        if (referenceAvailable()) {
            measureSnr(T);
            measured = true;
        } else {
            reportMissingReference("\"Save SNR\" is now off");
            saveSnr = 0;
            refreshPanel();
        }
    }

    if (saveImage && !T) {
        errorLine("Nothing saved: the first level (%d) is above the last (%d), so nothing was rendered.\n",
                  firstLevel, lastLevel);
        saveImage = 0;
        refreshPanel();
    }
    if (saveImage) {
        measured = false; // the output target is now the image's
        int n = 1 << lastLevel;
        bindOutputTarget(n, n);
        drawFinalOutput(T, n, n);
        char name[32];
        std::snprintf(name, sizeof name, "image%03d.ppm", imageCounter);
        writePpm(0, 0, n, n, name);
        std::snprintf(name, sizeof name, "image%03d.png", imageCounter++);
        savePicturePng(0, 0, n, n, name);
        saveImage = 0;
        refreshPanel();
    }

    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    int width = glutGet(GLUT_WINDOW_WIDTH), height = glutGet(GLUT_WINDOW_HEIGHT);
    // A window larger than GL can draw into is being made smaller by the reshape; until then it is
    // not drawn into at all. The driver sizes its buffers at the first draw after a swap, so the
    // check comes right before it.
    if (!clampToDrawable(width, height) && windowDrawable()) {
        // The picture measured is the picture shown: at the reference's size it is copied, not drawn again.
        if (measured && width == referenceWidth() && height == referenceHeight()) {
            glBindFramebufferEXT(GL_READ_FRAMEBUFFER_EXT, outputFramebuffer);
            glBlitFramebufferEXT(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
            glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
        } else {
            drawFinalOutput(T, width, height);
        }
        glutSwapBuffers();
    }
    glFinish();
    noteEdits(panelBusy());
    if (secondFrameWanted) {
        secondFrameWanted = false;
        glutPostRedisplay();
    }
    int ms = glutGet(GLUT_ELAPSED_TIME) - t;
    std::printf("%d msec/frame; %.2f fps\n", ms, 1000.0 / ms);
    std::fflush(stdout);
}
