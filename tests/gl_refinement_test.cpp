// The window's refinement of a still view, frame by frame: it takes over once it has enough samples,
// and the first frame after an edit shows the texture iteration again.
#include "app/frame_loop.h"
#include "app/refinement.h"
#include "app/settings.h"
#include "gl_test.h"
#include <GL/freeglut.h>
#include <gtest/gtest.h>
#include <unistd.h>

using Refinement = GlTest;

TEST_F(Refinement, AStillViewSharpensAndAnEditShowsTheTextureAgain) {
    presetIndex = 3;
    saveSnr = 0;
    refineWhenStill = 1;
    displayFrame();
    bool refined = false;
    for (int i = 0; i < 600 && !refined; i++) { // half a second still, then two samples a pixel
        usleep(50000);
        displayFrame();
        refined = refinementStatus().rfind("refined: ", 0) == 0;
    }
    ASSERT_TRUE(refined) << refinementStatus();

    exposure *= 1.01f; // an edit
    displayFrame();
    EXPECT_EQ(refinementStatus(), "texture iteration") << "the refinement outlived an edit";
    exposure /= 1.01f;
    refineWhenStill = 0;
    displayFrame();
}
