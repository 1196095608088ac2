#include "app/design_files.h"
#include "app/fitted_settings.h"
#include "app/console.h"
#include "app/frame_loop.h"
#include "ifs/flame_file.h"
#include "measure/png_file.h"
#include <cstdio>
#include <sys/stat.h>
#include <vector>

namespace {

struct designReader {
    bool (*recognises)(const std::string& path); // by the file's own signature
    bool (*text)(const std::string& path, std::string& text, std::string& error);
};

// The first reader that recognises a file reads it. The flame reader comes last and takes every file:
// XML has no fixed signature, and its errors say what the file is not.
const designReader designReaders[] = {
    {hasPngSignature, readPngDesign},
    {[](const std::string&) { return true; }, loadFlameXml},
};

} // namespace

bool readDesignText(const std::string& path, std::string& text, std::string& error) {
    for (const designReader& reader : designReaders)
        if (reader.recognises(path)) return reader.text(path, text, error);
    return false;
}

flameRead readDesign(const std::string& path, const design& defaults, const std::string& wanted) {
    flameRead r;
    std::string text;
    if (!readDesignText(path, text, r.error)) return r;
    return readFlameText(text, defaults, wanted);
}

std::string designPath;

bool openDesign(const std::string& path, std::string& message) {
    flameRead r = readDesign(path, currentDesign());
    if (!r.ok) {
        message = "Could not open '" + path + "': " + r.error + "; nothing changed.";
        errorLine("%s\n", message.c_str());
        return false;
    }
    showDesign(applyDesign(r.d, &r.notes));
    // Another program's file brings none of Quorrin's settings: they are fitted to it.
    if (!r.d.hasSettings) r.notes.push_back(fitSettingsToDesign(r.brightness, r.gamma));
    designPath = path;
    message = "Opened '" + path + "': " + std::to_string(r.d.maps.size()) + " maps" +
              (r.notes.empty() ? "" : ", " + std::to_string(r.notes.size()) + " changes (see the console)") +
              (r.d.hasSettings ? "" : "; not a Quorrin file, so the rendering settings are fitted to it") +
              ".";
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
    designPath = path;
    message = "Saved the design to '" + path + "'.";
    std::printf("%s\n", message.c_str());
    std::fflush(stdout);
    return true;
}

bool saveDesignChecked(const std::string& path, std::string& message) {
    static std::string confirming; // the path whose replacement the last press asked about
    struct stat st;
    bool another = path != designPath && stat(path.c_str(), &st) == 0;
    if (another && path != confirming) {
        confirming = path;
        message = "'" + path + "' is another file; Save again to replace it.";
        std::printf("%s\n", message.c_str());
        std::fflush(stdout);
        return false;
    }
    confirming.clear();
    return saveDesign(path, message);
}
