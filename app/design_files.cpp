#include "app/design_files.h"
#include "app/console.h"
#include "app/frame_loop.h"
#include "ifs/flame_file.h"
#include "measure/png_file.h"
#include "render/render_target.h"
#include <GL/glew.h>
#include <cstdio>
#include <vector>

flameRead readDesign(const std::string& path, const std::string& wanted) {
    flameRead r;
    std::string text, error;
    if (readPngDesign(path, text, error))
        r = readFlameText(text, wanted);
    else if (error == "not a PNG file")
        r = readFlameFile(path, wanted);
    else
        r.error = error;
    return r;
}

bool openDesign(const std::string& path, std::string& message) {
    flameRead r = readDesign(path);
    if (!r.ok) {
        message = "Could not open '" + path + "': " + r.error + "; nothing changed.";
        errorLine("%s\n", message.c_str());
        return false;
    }
    showDesign(applyDesign(r.d));
    message = "Opened '" + path + "': " + std::to_string(r.d.maps.size()) + " maps" +
              (r.notes.empty() ? "" : ", " + std::to_string(r.notes.size()) + " changes (see the console)") +
              (r.d.hasSettings ? "" : "; not a Quorrin file, so the rendering settings stay") + ".";
    std::printf("%s\n", message.c_str());
    for (const std::string& note : r.notes) std::printf("  %s: %s\n", path.c_str(), note.c_str());
    std::fflush(stdout);
    return true;
}

bool saveDesign(const std::string& path, std::string& message) {
    std::string error;
    if (!writeFlameFile(path, currentDesign(), error)) {
        message = "Could not save '" + path + "': " + error + "; nothing was written.";
        errorLine("%s\n", message.c_str());
        return false;
    }
    message = "Saved the design to '" + path + "'.";
    std::printf("%s\n", message.c_str());
    std::fflush(stdout);
    return true;
}

bool savePicturePng(int x, int y, int width, int height, const std::string& path) {
    std::vector<unsigned char> rgb = readRgb(x, y, width, height);
    std::string error;
    if (!writePng(path, rgb.data(), width, height, flameXml(currentDesign()), error)) {
        errorLine("Could not write PNG image '%s': %s; the image is not saved.\n", path.c_str(),
                  error.c_str());
        return false;
    }
    std::printf("Saved PNG image with its design to '%s'...\n", path.c_str());
    return true;
}
