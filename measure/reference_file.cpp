#include "measure/reference_file.h"
#include <cmath>
#include "measure/atomic_file.h"
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The header is matched the way scanf matches "P6 # CREATOR: GIMP PNM Filter Version 1.1 %d %d 255",
// but with numbers that cannot wrap and a maximum value that must really be 255.
struct headerReader {
    std::FILE* file;
    int next() { return std::fgetc(file); }
    void skipBlanks() {
        int c;
        while ((c = next()) != EOF && std::isspace(c)) {
        }
        if (c != EOF) std::ungetc(c, file);
    }
    // 1 matched, 0 another byte, -1 end of file.
    int literal(const char* text) {
        for (const char* t = text; *t; t++) {
            if (*t == ' ') {
                skipBlanks();
                continue;
            }
            int c = next();
            if (c == EOF) return -1;
            if (c != *t) return 0;
        }
        return 1;
    }
    // As %d: blanks, a sign, digits. 1 read and fits an int, 0 not a number or too large, -1 end of file.
    int number(int& value) {
        skipBlanks();
        int c = next();
        if (c == EOF) return -1;
        bool negative = c == '-';
        if (c == '-' || c == '+') c = next();
        if (c == EOF || !std::isdigit(c)) return 0;
        long long v = 0;
        bool fits = true;
        for (; c != EOF && std::isdigit(c); c = next()) {
            v = v * 10 + (c - '0');
            if (v > INT_MAX) {
                fits = false;
                v = INT_MAX;
            }
        }
        if (c != EOF) std::ungetc(c, file);
        value = int(negative ? -v : v);
        return fits ? 1 : 0;
    }
};

// The header's numbers read (-1 when the file ends before the first), and whether all of it matched.
int readHeader(std::FILE* file, int& width, int& height, bool& complete) {
    headerReader r{file};
    complete = false;
    int m = r.literal("P6 # CREATOR: GIMP PNM Filter Version 1.1");
    if (m <= 0) return m;
    int n = r.number(width);
    if (n <= 0) return n;
    if (r.number(height) != 1) return 1;
    // "255" and then the one separator byte: "2550" or "65535" are other maximum values.
    if (r.literal(" 255") != 1) return 2;
    int separator = r.next();
    complete = separator == EOF || std::isspace(separator);
    return 2;
}

} // namespace

referenceStatus readReference(const char* path, referenceImage& image, int& headerCount) {
    headerCount = -1;
    // Non-blocking, so that a FIFO is refused instead of waiting for a writer.
    int fd = open(path, O_RDONLY | O_NONBLOCK);
    if (fd < 0) return errno == ENOENT ? referenceStatus::missing : referenceStatus::unreadable;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return referenceStatus::notRegular;
    }
    std::FILE* file = fdopen(fd, "rb");
    if (!file) {
        close(fd);
        return referenceStatus::unreadable;
    }
    int width = 0, height = 0;
    bool complete = false;
    headerCount = readHeader(file, width, height, complete);
    if (headerCount != 2 || !complete || width <= 0 || height <= 0 || width > maxReferenceSide ||
        height > maxReferenceSide) {
        std::fclose(file);
        return referenceStatus::badHeader;
    }
    // The declared raster against what the file holds, before anything is allocated from the header.
    const size_t rowBytes = size_t(width) * 3;
    long offset = std::ftell(file);
    size_t present = offset >= 0 && st.st_size > offset ? size_t(st.st_size - offset) : 0;
    if (present + rowBytes < rowBytes * height) {
        std::fclose(file);
        return referenceStatus::truncated;
    }
    image.width = width;
    image.height = height;
    image.picture.assign(size_t(width) * height, 0);
    image.shortRaster = false;
    std::vector<uint8_t> row(rowBytes);
    for (int i = 0; i < height; i++) {
        size_t got = image.shortRaster ? 0 : std::fread(row.data(), 1, rowBytes, file);
        if (got < rowBytes) {
            std::fill(row.begin() + long(got), row.end(), 255);
            image.shortRaster = true;
        }
        uint8_t* out = &image.picture[size_t(height - 1 - i) * width];
        for (int j = 0; j < width; j++) out[j] = row[size_t(j) * 3];
    }
    std::fclose(file);
    return referenceStatus::ok;
}

const char* referenceProblem(referenceStatus status) {
    switch (status) {
    case referenceStatus::unreadable:
        return "cannot be read";
    case referenceStatus::notRegular:
        return "is not a regular file";
    case referenceStatus::badHeader:
        return "has a header that is not a reference picture's";
    case referenceStatus::truncated:
        return "holds less than its header declares";
    default:
        return "is fine";
    }
}

bool writeReferenceTo(std::FILE* file, int width, int height, const uint8_t* rgb) {
    size_t bytes = size_t(width) * height * 3;
    return std::fprintf(file, "P6\n# CREATOR: GIMP PNM Filter Version 1.1\n%d %d\n255\n", width, height) >
               0 &&
           std::fwrite(rgb, 1, bytes, file) == bytes;
}

bool writeReference(const char* path, int width, int height, const uint8_t* rgb, std::string& error) {
    return writeAtomically(
        path, [&](std::FILE* file) { return writeReferenceTo(file, width, height, rgb); }, error);
}

double snrDb(const uint8_t* ref, const uint8_t* output, size_t count) {
    long double signal = 0, noise = 0;
    for (size_t i = 0; i < count; i++) {
        long double s = ref[i], d = double(output[i]) - ref[i];
        signal += s * s;
        noise += d * d;
    }
    return double(10 * std::log10(signal / noise));
}
