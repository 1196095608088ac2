// libFuzzer target: the reference reader on any bytes, through a real file as the program reads it.
#include "measure/reference_file.h"
#include <cstdint>
#include <cstdio>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    int fd = memfd_create("reference", 0);
    if (fd < 0) return 0;
    if (size && write(fd, data, size) != ssize_t(size)) {
        close(fd);
        return 0;
    }
    std::string path = "/proc/self/fd/" + std::to_string(fd);
    referenceImage image;
    int n = 0;
    if (readReference(path.c_str(), image, n) == referenceStatus::ok &&
        image.picture.size() != size_t(image.width) * image.height)
        __builtin_trap();
    close(fd);
    return 0;
}
