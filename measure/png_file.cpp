#include "measure/png_file.h"
#include "measure/atomic_file.h"
#include <png.h>
#include <cerrno>
#include <csetjmp>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

const char* const pngRendererKey = "Renderer";
const char* const pngDesignKey = "flam3_genome";

// Design texts beyond this are not designs; libpng stops reading a chunk there.
constexpr png_alloc_size_t maxTextBytes = 16u << 20;
// The text chunks read at the most (libpng skips the rest unexpanded), so the text a file can make
// libpng inflate is bounded as a whole, not only chunk by chunk: 200 chunks of 15 MiB once took 3 GB.
// A design PNG has one.
constexpr int maxTextChunks = 8;

namespace {

// libpng reports errors by longjmp; its message is kept for the caller.
void onError(png_structp png, png_const_charp message) {
    auto* error = static_cast<std::string*>(png_get_error_ptr(png));
    if (error) *error = message;
    png_longjmp(png, 1);
}
void onWarning(png_structp, png_const_charp) {}

// Every allocation libpng makes while reading goes through here: a chunk length from the file is not
// trusted for an allocation (libpng allocates a chunk before it reads it, and a 1.5 GB zTXt in a 1 KB
// file was found by fuzzing).
png_voidp limitedMalloc(png_structp, png_alloc_size_t size) {
    return size > 2 * maxTextBytes ? nullptr : std::malloc(size);
}
void plainFree(png_structp, png_voidp p) { std::free(p); }

} // namespace

bool writePng(const std::string& path, const unsigned char* rgb, int width, int height,
              const std::string& text, std::string& error, bool* taken, const std::string& renderer,
              int bits) {
    std::string pngError;
    bool ok = writeAtomically(
        path,
        [&](std::FILE* file) {
            png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &pngError, onError, onWarning);
            png_infop info = png ? png_create_info_struct(png) : nullptr;
            if (!info) {
                png_destroy_write_struct(&png, nullptr);
                return false;
            }
            if (setjmp(png_jmpbuf(png))) {
                png_destroy_write_struct(&png, &info);
                if (errno) pngError.clear(); // a failed write: the system's reason says more than libpng's
                return false;
            }
            png_init_io(png, file);
            png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), bits, PNG_COLOR_TYPE_RGB,
                         PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
            png_text chunks[2] = {};
            int count = 0;
            if (!text.empty()) {
                chunks[count].compression = PNG_TEXT_COMPRESSION_zTXt;
                chunks[count].key = const_cast<char*>(pngDesignKey);
                chunks[count].text = const_cast<char*>(text.c_str());
                chunks[count++].text_length = text.size();
            }
            if (!renderer.empty()) {
                chunks[count].compression = PNG_TEXT_COMPRESSION_NONE;
                chunks[count].key = const_cast<char*>(pngRendererKey);
                chunks[count].text = const_cast<char*>(renderer.c_str());
                chunks[count++].text_length = renderer.size();
            }
            if (count) png_set_text(png, info, chunks, count);
            png_write_info(png, info);
            size_t row = size_t(width) * 3 * size_t(bits / 8);
            for (int y = height - 1; y >= 0; y--) png_write_row(png, rgb + row * y);
            png_write_end(png, info);
            png_destroy_write_struct(&png, &info);
            return std::ferror(file) == 0;
        },
        error, taken);
    if (!ok && !pngError.empty()) error = pngError;
    return ok;
}

bool readPngDesign(const std::string& path, std::string& text, std::string& error) {
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        error = fd < 0 ? std::strerror(errno) : "not a regular file";
        if (fd >= 0) close(fd);
        return false;
    }
    std::FILE* file = fdopen(fd, "rb");
    unsigned char signature[8] = {};
    if (!file || std::fread(signature, 1, 8, file) != 8 || png_sig_cmp(signature, 0, 8) != 0) {
        error = "not a PNG file";
        if (file)
            std::fclose(file);
        else
            close(fd);
        return false;
    }
    png_structp png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, &error, onError, onWarning, nullptr,
                                               limitedMalloc, plainFree);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(file);
        if (error.empty()) error = "not a readable PNG file";
        return false;
    }
    png_set_chunk_malloc_max(png, maxTextBytes);
    png_set_chunk_cache_max(png, maxTextChunks + 2); // libpng keeps two less than this
    png_init_io(png, file);
    png_set_sig_bytes(png, 8);
    png_read_info(png, info); // the text chunks come before the picture in files that carry a design
    png_textp texts = nullptr;
    int count = png_get_text(png, info, &texts, nullptr);
    bool found = false;
    for (int i = 0; i < count && !found; i++)
        if (std::strcmp(texts[i].key, pngDesignKey) == 0) {
            text.assign(texts[i].text, texts[i].text_length);
            found = true;
        }
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    if (!found)
        error = count >= maxTextChunks
                    ? "a PNG file without a design in its first " + std::to_string(maxTextChunks) +
                          " text chunks (the rest are not read)"
                    : "a PNG file without a design in it";
    return found;
}

bool hasPngSignature(const std::string& path) {
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK);
    if (fd < 0) return false;
    unsigned char signature[8] = {};
    struct stat st;
    bool png = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && read(fd, signature, 8) == 8 &&
               png_sig_cmp(signature, 0, 8) == 0;
    close(fd);
    return png;
}
