// PNG pictures that carry their design: the design comes back as written, and a file built to make
// libpng inflate without end is read in bounded time and memory.
#include "measure/png_file.h"
#include <gtest/gtest.h>
#include <chrono>
#include <cstdio>
#include <png.h>
#include <string>
#include <vector>

namespace {

// A 2 x 2 PNG with the given text chunks (key, text), each compressed.
void writeWithTexts(const std::string& path, const std::vector<std::pair<std::string, std::string>>& texts) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, f);
    png_set_IHDR(png, info, 2, 2, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_text> chunks(texts.size());
    for (size_t i = 0; i < texts.size(); i++) {
        chunks[i].compression = PNG_TEXT_COMPRESSION_zTXt;
        chunks[i].key = const_cast<char*>(texts[i].first.c_str());
        chunks[i].text = const_cast<char*>(texts[i].second.c_str());
        chunks[i].text_length = texts[i].second.size();
    }
    png_set_text(png, info, chunks.data(), int(chunks.size()));
    png_write_info(png, info);
    unsigned char row[6] = {};
    for (int y = 0; y < 2; y++) png_write_row(png, row);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
}

} // namespace

TEST(PngFile, TheDesignComesBackAsWritten) {
    std::string path = testing::TempDir() + "quorrin_design.png", text, error;
    const unsigned char rgb[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    const std::string design = "<flames><flame name=\"\xc3\xa9t\xc3\xa9\"/></flames>";
    ASSERT_TRUE(writePng(path, rgb, 2, 2, design, error)) << error;
    ASSERT_TRUE(readPngDesign(path, text, error)) << error;
    EXPECT_EQ(text, design);
    ASSERT_TRUE(writePng(path, rgb, 2, 2, "", error)) << error;
    EXPECT_FALSE(readPngDesign(path, text, error));
    EXPECT_EQ(error, "a PNG file without a design in it");
}

// Forty chunks of 2 MiB of text each ahead of the design: only the first few are inflated.
TEST(PngFile, TextBeyondTheBoundIsNotRead) {
    std::string path = testing::TempDir() + "quorrin_texts.png", text, error;
    std::vector<std::pair<std::string, std::string>> texts(40, {"Comment", std::string(2u << 20, 'a')});
    texts.push_back({pngDesignKey, "<flames/>"});
    writeWithTexts(path, texts);
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(readPngDesign(path, text, error));
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(error, "a PNG file without a design in its first 8 text chunks (the rest are not read)");
    std::printf("read in %.2f s\n", seconds);
    // The design first, as Quorrin writes it, is found whatever follows.
    texts.insert(texts.begin(), texts.back());
    texts.pop_back();
    writeWithTexts(path, texts);
    ASSERT_TRUE(readPngDesign(path, text, error)) << error;
    EXPECT_EQ(text, "<flames/>");
}
