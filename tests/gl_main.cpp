// Runs the GL tests on a real context: a hidden-from-nobody GLUT window, as the program makes.
#include "app/frame_loop.h"
#include "app/refinement.h"
#include "app/window.h"
#include <GL/glew.h>
#include <GL/freeglut.h>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    if (!GTEST_FLAG_GET(list_tests)) {
        openMainWindow(&argc, argv, 64, 64);
        refineWhenStill = 0;   // the frames the tests draw are the texture iteration's; one test turns it on
        iterationSlice = 1e30; // and each draws its whole iteration; the iteration-run tests slice them
    }
    return RUN_ALL_TESTS();
}
