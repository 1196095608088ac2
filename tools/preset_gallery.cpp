// Renders every preset through the window's start-up view and saves presetN.ppm (presetN-vertex.ppm
// with -vertex), for looking at all seven side by side. Presets write only some settings, so each is
// drawn as a user sees it on stepping there from the start-up preset 3, which sets the tone curve.
#include "app/settings.h"
#include "ifs/ifs_list.h"
#include "ifs/presets.h"
#include "measure/ppm.h"
#include "render/final_output.h"
#include "render/render_ifs.h"
#include "render/render_target.h"
#include "app/window.h"
#include <GL/glew.h>
#include <GL/freeglut.h>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    const int width = 1000, height = 800;
    openMainWindow(&argc, argv, width, height);
    perVertex = argc > 1 && std::strcmp(argv[1], "-vertex") == 0;

    viewOrient = cameraOrient; // the view as the window settles it
    presetIndex = 3;
    buildPreset();
    for (presetIndex = 0; presetIndex < presetCount; presetIndex++) {
        xFormList = buildPreset();
        char name[32];
        std::snprintf(name, sizeof name, perVertex ? "preset%d-vertex.ppm" : "preset%d.ppm", presetIndex);
        savePpm(drawToOutputTarget(renderIfs(), width, height), width, height, name);
    }
    return 0;
}
