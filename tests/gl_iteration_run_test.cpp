// The texture iteration taken a pass at a time: the window's way of drawing a long run over frames.
#include "app/frame_loop.h"
#include "app/settings.h"
#include "ifs/ifs_list.h"
#include "ifs/presets.h"
#include "render/final_output.h"
#include "render/render_ifs.h"
#include "gl_test.h"
#include <GL/freeglut.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using IterationRun = GlTest;

namespace {

// The stored floats themselves: both ways must draw the same texture bit for bit.
std::vector<float> texels(GLuint texture) {
    GLint size = 0;
    glBindTexture(GL_TEXTURE_2D, texture);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &size);
    std::vector<float> v(size_t(size) * size * 4);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_FLOAT, v.data());
    return v;
}

struct keptSettings {
    renderSettings settings = rendering;
    int preset = presetIndex, snr = saveSnr;
    ~keptSettings() {
        rendering = settings;
        presetIndex = preset;
        saveSnr = snr;
    }
};

} // namespace

// Between two passes the window draws its picture (another program, matrices, blending, the default
// framebuffer); the run must not depend on any of it.
TEST_F(IterationRun, PassesWithFramesBetweenThemDrawTheWholeRunsTexture) {
    keptSettings keep;
    for (int preset : {3, 6, 0})
        for (int conserving : {0, 1}) {
            SCOPED_TRACE("preset " + std::to_string(preset) + (conserving ? ", conserving" : ""));
            presetIndex = preset;
            xFormList = buildPreset();
            conserveMass = conserving;
            firstLevel = 4;
            lastLevel = 9; // two bands a pass at the top
            std::vector<float> whole = texels(renderIfs());
            iterationRun run;
            beginIteration(run);
            int passes = 0;
            while (!stepIteration(run)) {
                passes++;
                GLuint shown = iterationPreview(run);
                ASSERT_NE(shown, 0u);
                drawFinalOutput(shown, 200, 160);
            }
            EXPECT_EQ(run.passesDone, run.passesTotal);
            EXPECT_GT(passes, 3);
            EXPECT_EQ(texels(run.result), whole) << "the stepped run drew another texture";
        }
}

// Preset 5's sinusoidal map samples 100 preimages a texel: its run goes over frames, and the frame loop
// must hand back control between them, say where it is, and begin again on an edit.
TEST_F(IterationRun, ALongRunGoesOverFramesAndAnEditBeginsItAgain) {
    keptSettings keep;
    saveSnr = 0;
    presetIndex = 3;
    testing::internal::CaptureStdout();
    displayFrame();
    ASSERT_EQ(iterationProgress(), "") << "a whole run is drawn within its frame";
    presetIndex = 5;
    double wholeRuns = iterationSlice;
    iterationSlice = 0.02;
    displayFrame();
    std::string first = iterationProgress();
    ASSERT_EQ(first.rfind("drawing: level ", 0), 0u) << "preset 5 was drawn in one frame";

    unsigned before = renderCount;
    panelMaps[0].weight *= 1.5f; // an edit while the run goes on
    displayFrame();
    EXPECT_EQ(renderCount, before + 1) << "the edit did not begin the run again";
    int frames = 0;
    while (!iterationProgress().empty() && frames < 500) {
        displayFrame();
        frames++;
    }
    EXPECT_EQ(iterationProgress(), "");
    EXPECT_EQ(renderCount, before + 1) << "a frame began a run that nothing had made stale";
    displayFrame(); // complete: nothing is drawn again
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(renderCount, before + 1);
    iterationSlice = wholeRuns;
}
