/*
 * Saves one picture as three files that share a number, and searches a folder for the highest
 * number in use. A save first lifts imageCounter past what the folder holds, then writes the files
 * in a fixed order. A name found taken undoes the attempt and moves on to the next number, while
 * another failure ends the save and keeps what was written. The count of files written so far
 * drives the cleanup, the console lines and the message.
 */
#include "app/save_image.h"
#include "app/console.h"
#include "app/settings.h"
#include "ifs/flame_file.h"
#include "measure/png_file.h"
#include "measure/ppm.h"
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <unistd.h>

int highestNumber(const std::string& folder, const char* stem, std::initializer_list<const char*> endings) {
    int highest = 0;
    DIR* d = opendir(folder.empty() ? "." : folder.c_str());
    if (!d) return 0;
    const size_t n = std::strlen(stem);
    while (dirent* e = readdir(d)) {
        const char* name = e->d_name;
        // A digit must follow the stem, because strtol would also accept a space or a sign there:
        // tex-5.ppm is passed over.
        if (std::strncmp(name, stem, n) != 0 || name[n] < '0' || name[n] > '9') continue;
        char* end = nullptr;
        long k = std::strtol(name + n, &end, 10);
        // strtol leaves end just after the digits, so the whole rest must equal an ending:
        // image012.png gives 12, image012.png.bak nothing. The cap at 1 << 30 keeps the cast to
        // int and a caller's + 1 from overflowing.
        for (const char* ending : endings)
            if (std::strcmp(end, ending) == 0)
                highest = int(std::min<long>(std::max<long>(highest, k), 1 << 30));
    }
    closedir(d);
    return highest;
}

int highestImageNumber(const std::string& folder) {
    return std::max(highestNumber(folder, "tex", {".ppm"}), highestNumber(folder, "image", {".ppm", ".png"}));
}

namespace {

std::string numbered(const char* stem, int number, const char* ending) {
    char name[64];
    std::snprintf(name, sizeof name, "%s%03d%s", stem, number, ending);
    return name;
}

// The console's line for each file written.
void sayWritten(const std::string* names, int written) {
    for (int k = 0; k < written; k++)
        std::printf(k < 2 ? "Saved PPM image to '%s'...\n" : "Saved PNG image with its design to '%s'...\n",
                    names[k].c_str());
}

} // namespace

bool saveImageFiles(const rgbPicture& texture, const rgbPicture& picture, std::string& message) {
    imageCounter = std::max(imageCounter, highestImageNumber() + 1);
    const std::string design = flameXml(currentDesign());
    for (int tries = 0; tries < 1000; tries++, imageCounter++) {
        const std::string names[3] = {numbered("tex", imageCounter, ".ppm"),
                                      numbered("image", imageCounter, ".ppm"),
                                      numbered("image", imageCounter, ".png")};
        bool taken = false;
        std::string error;
        int written = 0;
        for (; written < 3; written++) {
            const rgbPicture& p = written == 0 ? texture : picture;
            const char* name = names[written].c_str();
            bool ok = written < 2 ? writePpmRaster(p.rgb.data(), p.width, p.height, name, error, &taken)
                                  : writePng(name, p.rgb.data(), p.width, p.height, design, error, &taken);
            if (!ok) break;
        }
        if (taken) { // another program took this number meanwhile: ours of it go, and all three move on
            // names[written] is the other program's file, so only the names before it are removed.
            for (int k = 0; k < written; k++) unlink(names[k].c_str());
            continue;
        }
        sayWritten(names, written);
        // Both returns below skip the loop's own increment, so the number is used up here, after a
        // partial save too.
        imageCounter++;
        if (written == 3) {
            message = "Saved '" + names[0] + "', '" + names[1] + "' and '" + names[2] + "'.";
            return true;
        }
        message = "Could not write '" + names[written] + "': " + error + "; the image is not saved";
        if (written)
            message += " whole (only '" + names[0] + (written > 1 ? "' and '" + names[1] : "") + "')";
        message += ".";
        errorLine("%s\n", message.c_str());
        return false;
    }
    message = "Could not find a free image number; the image is not saved.";
    errorLine("%s\n", message.c_str());
    return false;
}
