/*
 * Puts a frame number into a path, and judges a finished picture by its contents: a PNG by its
 * first 8 and last 12 bytes, without decoding it, and any other file by reading it as a reference.
 */
#include "measure/frame_files.h"
#include "measure/reference_file.h"
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

std::string frameName(const std::string& path, int frame) {
    char number[16];
    std::snprintf(number, sizeof number, "%05d", frame);
    // A dot counts as an extension only inside the last path component and not as its first
    // character, so a.b/out and a/.out get the number at the end.
    size_t slash = path.find_last_of('/');
    size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash) || dot == slash + 1)
        return path + number;
    return path.substr(0, dot) + number + path.substr(dot);
}

bool frameIsComplete(const std::string& path) {
    struct stat st;
    // 20 bytes are the PNG signature and end chunk together, so the two reads below cannot
    // overlap.
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 20) return false;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    unsigned char head[8], tail[12];
    bool complete = false;
    if (std::fread(head, 1, 8, f) == 8) {
        static const unsigned char png[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
        static const unsigned char iend[12] = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xae, 0x42, 0x60, 0x82};
        if (std::memcmp(head, png, 8) == 0) {
            complete = std::fseek(f, -12, SEEK_END) == 0 && std::fread(tail, 1, 12, f) == 12 &&
                       std::memcmp(tail, iend, 12) == 0;
        } else {
            referenceImage image;
            int numbers = 0;
            complete =
                readReference(path.c_str(), image, numbers) == referenceStatus::ok && !image.shortRaster;
        }
    }
    std::fclose(f);
    return complete;
}
