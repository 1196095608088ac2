// The window's refinement of a still view, frame by frame: it takes over once it has enough samples,
// and the first frame after an edit shows the texture iteration again.
#include "app/frame_loop.h"
#include "app/refinement.h"
#include "app/settings.h"
#include "ifs/design.h"
#include "ifs/flame_file.h"
#include "gl_test.h"
#include <GL/freeglut.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <string>
#include <vector>

using Refinement = GlTest;

namespace {
// With refinement on, draws frames 50 ms apart (their console lines kept off the test's) until the View
// line holds text, for at most 30 s; whether it came.
bool refineUntilStatus(const std::string& text) {
    saveSnr = 0;
    refineWhenStill = 1;
    testing::internal::CaptureStdout();
    displayFrame();
    bool came = false;
    for (int i = 0; i < 600 && !came; i++) {
        usleep(50000);
        displayFrame();
        came = refinementStatus().find(text) != std::string::npos;
    }
    testing::internal::GetCapturedStdout();
    return came;
}

// Refinement off and the design of before on screen again.
void restore(const design& before) {
    refineWhenStill = 0;
    applyDesign(before);
    showDesign(before.maps);
    displayFrame();
}
} // namespace

TEST_F(Refinement, AStillViewSharpensAndAnEditShowsTheTextureAgain) {
    presetIndex = 3;
    // Half a second still, then enough samples.
    ASSERT_TRUE(refineUntilStatus("refined: ")) << refinementStatus();

    exposure *= 1.01f; // an edit
    displayFrame();
    EXPECT_EQ(refinementStatus(), "texture iteration") << "the refinement outlived an edit";
    exposure /= 1.01f;
    refineWhenStill = 0;
    displayFrame();
}

// A design from the field with its palette, seen from straight above: the refined picture is the
// field's, in colour (a square of four maps, the left two of the palette's red end, the right two of its
// blue end).
TEST_F(Refinement, ADesignWithTheFieldsLookIsRefinedInColour) {
    const std::string file =
        "<flames><flame size=\"64 64\" center=\"0 0\" scale=\"20\">"
        "<xform weight=\"1\" coefs=\"0.5 0 0 0.5 -0.5 -0.5\" linear=\"1\" color=\"0\" color_speed=\"1\"/>"
        "<xform weight=\"1\" coefs=\"0.5 0 0 0.5 -0.5 0.5\" linear=\"1\" color=\"0\" color_speed=\"1\"/>"
        "<xform weight=\"1\" coefs=\"0.5 0 0 0.5 0.5 -0.5\" linear=\"1\" color=\"1\" color_speed=\"1\"/>"
        "<xform weight=\"1\" coefs=\"0.5 0 0 0.5 0.5 0.5\" linear=\"1\" color=\"1\" color_speed=\"1\"/>"
        "<color index=\"0\" rgb=\"255 0 0\"/><color index=\"255\" rgb=\"0 0 255\"/></flame></flames>";
    design before = currentDesign();
    flameRead read = readFlameText(file, before);
    ASSERT_TRUE(read.ok) << read.error;
    showDesign(applyDesign(read.d));
    ASSERT_TRUE(refineUntilStatus("refined in the field's colour: ")) << refinementStatus();
    // The picture the frame shows (the test's window may be covered, so not its pixels).
    int w = glutGet(GLUT_WINDOW_WIDTH), h = glutGet(GLUT_WINDOW_HEIGHT);
    GLuint shown = refinedPicture(true, w, h);
    ASSERT_NE(shown, 0u);
    std::vector<unsigned char> rgb(size_t(w) * h * 3);
    glBindTexture(GL_TEXTURE_2D, shown);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    int reds = 0, blues = 0; // the left half red, the right half blue
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            const unsigned char* p = &rgb[3 * (size_t(y) * w + x)];
            reds += x < w / 2 && p[0] > 2 * p[2] + 20;
            blues += x >= w / 2 && p[2] > 2 * p[0] + 20;
        }
    EXPECT_GT(reds, w * h / 20);
    EXPECT_GT(blues, w * h / 20);
    restore(before);
}

// A design whose orbits run off to infinity puts no point in view: the refinement stops and says so,
// and the texture iteration's picture stays instead of a black one.
TEST_F(Refinement, NoPointInViewStopsItAndKeepsTheTexture) {
    design before = currentDesign(), expanding = before;
    expanding.maps = {makeMap("0", 1, {3, 0}, {0, 3}, {0.1f, 0}, 1, linearVariation)};
    showDesign(applyDesign(expanding));
    EXPECT_TRUE(refineUntilStatus("refinement stopped: no orbit point in view")) << refinementStatus();
    EXPECT_EQ(refinedPicture(true, glutGet(GLUT_WINDOW_WIDTH), glutGet(GLUT_WINDOW_HEIGHT)), 0u);
    restore(before);
}

// A window whose counts could not fit in memory is not refined: the run is refused before it starts,
// the View line says why, and the texture iteration's picture stays.
TEST_F(Refinement, AWindowBeyondTheMemoryIsRefusedBeforeItStarts) {
    refineWhenStill = 1;
    const int side = 1 << 20; // 2^40 pixels: more than any machine holds
    GLuint shown = 0;
    for (int i = 0; i < 30; i++) { // past the half second of stillness
        shown = refinedPicture(true, side, side);
        usleep(50000);
    }
    EXPECT_EQ(shown, 0u);
    EXPECT_NE(refinementStatus().find("refinement stopped: it needs "), std::string::npos)
        << refinementStatus();
    EXPECT_NE(refinementStatus().find("MB are free"), std::string::npos) << refinementStatus();
    refinedPicture(false, side, side);
    refineWhenStill = 0;
    displayFrame();
}
