// write_presets FOLDER: writes the seven presets as flame files, presetN.flame, as the program would
// save each one just after switching to it (the camera at its start-up position, the view settled).
#include "app/camera.h"
#include "app/settings.h"
#include "ifs/flame_file.h"
#include "ifs/presets.h"
#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "Usage: write_presets FOLDER\n");
        return 2;
    }
    viewOrient = cameraOrient; // the view as it settles in the window, without the start-up swing
    for (presetIndex = 0; presetIndex < presetCount; presetIndex++) {
        design d = currentDesign();
        d.maps = buildPreset();
        d = currentDesign(); // with the settings the preset wrote
        d.maps = buildPreset();
        d.name = "preset " + std::to_string(presetIndex);
        std::string path = std::string(argv[1]) + "/preset" + std::to_string(presetIndex) + ".flame", error;
        if (!writeFlameFile(path, d, error)) {
            std::fprintf(stderr, "write_presets: cannot write '%s': %s\n", path.c_str(), error.c_str());
            return 1;
        }
        std::printf("wrote %s\n", path.c_str());
    }
    return 0;
}
