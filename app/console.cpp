/*
 * Prints an error to standard output and, when standard error is a different file, there too.
 */
#include "app/console.h"
#include <cstdarg>
#include <cstdio>
#include <sys/stat.h>

static bool sameFile(int a, int b) {
    struct stat sa, sb;
    return fstat(a, &sa) == 0 && fstat(b, &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

void errorLine(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list again;
    // The first vfprintf uses args up, so the second needs its own copy.
    va_copy(again, args);
    std::vfprintf(stdout, format, args);
    std::fflush(stdout);
    if (!sameFile(1, 2)) {
        std::vfprintf(stderr, format, again);
        std::fflush(stderr);
    }
    va_end(again);
    va_end(args);
}
