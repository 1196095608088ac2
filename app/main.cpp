#include "app/benchmark.h"
#include "app/camera.h"
#include "app/commands.h"
#include "app/design_files.h"
#include "app/frame_loop.h"
#include "app/panel.h"
#include "app/refinement.h"
#include "app/settings.h"
#include "app/window.h"
#include "ifs/ifs_list.h"
#include "ifs/presets.h"
#include "shaders/program.h"
#include <GL/glew.h>
#include <GL/freeglut.h>
#include <cstdio>

int main(int argc, char** argv) {
    // Every line reaches a pipe or a file as it is written, not minutes later.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    takeQuietOption(argc, argv);
    takeNoRefineOption(argc, argv);
    if (asksForHelp(argc, argv)) {
        std::fputs(usageText, stdout);
        return 0;
    }
    int window = openMainWindow(&argc, argv, 1000, 800);

    commandLine options = parseCommandLine(argc, argv);
    if (options.vertex) perVertex = 1;
    if (options.bench) refineWhenStill = 0; // its frames are measured

    glutDisplayFunc(displayFrame);
    glutMouseFunc(mouseCallback);
    glutMotionFunc(motionCallback);
    glutKeyboardFunc(keyboardCallback);
    glutKeyboardUpFunc(keyboardUpCallback);
    glutEntryFunc(entryCallback);
    glutMouseWheelFunc(wheelCallback);
    glutSetKeyRepeat(GLUT_KEY_REPEAT_OFF);

    createPanel(window); // the map groups are drawn from the slots each frame: nothing to add later

    xFormList = buildPreset();
    if (!options.design.empty()) {
        std::string message;
        if (!openDesign(options.design, message)) return 1;
        if (options.vertex) perVertex = 1; // the command line wins over the file
    }

    if (options.bench) runBenchmark();
    shaderFailuresEndTheProcess = false; // the window's frames go back to the last design that built
    glutMainLoop();
    return 0;
}
