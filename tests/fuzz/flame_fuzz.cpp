// libFuzzer target: the flame reader on any text, and the PNG design reader on any file.
#include "ifs/flame_file.h"
#include "measure/png_file.h"
#include <cstdint>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    flameRead r = readFlameText(std::string(reinterpret_cast<const char*>(data), size), design());
    if (r.ok && (r.d.maps.empty() || r.d.maps.size() > 10)) __builtin_trap();
    int fd = memfd_create("design", 0);
    if (fd < 0) return 0;
    if (size && write(fd, data, size) == ssize_t(size)) {
        std::string text, error;
        readPngDesign("/proc/self/fd/" + std::to_string(fd), text, error);
    }
    close(fd);
    return 0;
}
