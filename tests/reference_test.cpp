#include "measure/ppm.h"
#include "measure/reference.h"
#include <gtest/gtest.h>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace {

std::string tempPath(const std::string& name) { return testing::TempDir() + "quorrin_" + name; }

std::string writeFile(const std::string& name, const std::string& bytes) {
    std::string path = tempPath(name);
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

const std::string gimp = "P6\n# CREATOR: GIMP PNM Filter Version 1.1\n";

} // namespace

TEST(WritePpm, HeaderThenRowsTopFirst) {
    const uint8_t bottomFirst[2 * 3 * 3] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18};
    std::string path = tempPath("small.ppm");
    ASSERT_TRUE(writePpmRaster(bottomFirst, 2, 3, path.c_str()));
    std::string bytes = readFile(path);
    const std::string header = "P6\n2 3\n255\n";
    ASSERT_EQ(bytes.size(), header.size() + 3 * 2 * 3);
    EXPECT_EQ(bytes.substr(0, header.size()), header);
    EXPECT_EQ(uint8_t(bytes[header.size()]), 13);     // the last row read is the top of the picture
    EXPECT_EQ(uint8_t(bytes[header.size() + 12]), 1); // the first row read comes last
}

TEST(WritePpm, FailuresAreReportedNotSwallowed) {
    const uint8_t rgb[3] = {};
    EXPECT_FALSE(writePpmRaster(rgb, 1, 1, "/nonexistent-folder/x.ppm"));
    EXPECT_FALSE(writePpmRaster(rgb, 1, 1, "/dev/full")); // opens, but nothing can be written
}

TEST(ReadReference, Headers) {
    struct {
        const char* name;
        std::string bytes;
        referenceStatus status;
        int n; // the header count; only checked for headers that were read
    } cases[] = {
        {"good", gimp + "2 1\n255\n" + std::string(6, 'x'), referenceStatus::ok, 2},
        {"blanks", "P6   #  CREATOR:\tGIMP PNM Filter Version 1.1 2\r\n1 255 " + std::string(6, 'x'),
         referenceStatus::ok, 2},
        {"magic", "P5\n# CREATOR: GIMP PNM Filter Version 1.1\n2 1\n255\n", referenceStatus::badHeader, 0},
        {"no comment", "P6\n2 1\n255\n", referenceStatus::badHeader, 0},
        {"one number", gimp + "2\n", referenceStatus::badHeader, 1},
        {"end of file", gimp, referenceStatus::badHeader, -1},
        {"empty", "", referenceStatus::badHeader, -1},
        {"negative", gimp + "-2 1\n255\n", referenceStatus::badHeader, 2},
        {"zero", gimp + "0 1\n255\n", referenceStatus::badHeader, 2},
        {"huge", gimp + "100000 100000\n255\n", referenceStatus::badHeader, 2},
        {"overflowing", gimp + "2147483647 2147483647\n255\n", referenceStatus::badHeader, 2},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        referenceImage image;
        int n = 99;
        EXPECT_EQ(readReference(writeFile(c.name, c.bytes).c_str(), image, n), c.status);
        EXPECT_EQ(n, c.n);
    }
    referenceImage image;
    int n = 99;
    EXPECT_EQ(readReference(tempPath("not-there.ppm").c_str(), image, n), referenceStatus::missing);
}

TEST(ReadReference, RasterKeepsRedBottomRowFirstFromTheFirstByte) {
    // The raster's first bytes look like whitespace; only the one separator after 255 is skipped.
    std::string raster = {'\t', '\n', ' ', 11, 12, 13, 32, 1, 2, 40, 50, 60};
    referenceImage image;
    int n;
    ASSERT_EQ(readReference(writeFile("ws", gimp + "2 2\n255\n" + raster).c_str(), image, n),
              referenceStatus::ok);
    EXPECT_FALSE(image.shortRaster);
    ASSERT_EQ(image.picture.size(), 4u);
    EXPECT_EQ(image.picture[2], '\t'); // top row, first pixel
    EXPECT_EQ(image.picture[3], 11);
    EXPECT_EQ(image.picture[0], 32); // bottom row
    EXPECT_EQ(image.picture[1], 40);
}

TEST(ReadReference, ShortRasterCountsMissingBytesAs255) {
    referenceImage image;
    int n;
    ASSERT_EQ(
        readReference(writeFile("short", gimp + "2 1\n255\n" + std::string(4, '\x05')).c_str(), image, n),
        referenceStatus::ok);
    EXPECT_TRUE(image.shortRaster);
    EXPECT_EQ(image.picture[0], 5);
    EXPECT_EQ(image.picture[1], 5); // red was read; green and blue were missing
    ASSERT_EQ(
        readReference(writeFile("shorter", gimp + "2 1\n255\n" + std::string(2, '\x05')).c_str(), image, n),
        referenceStatus::ok);
    EXPECT_EQ(image.picture[1], 255);
}

TEST(ReadReference, ReadsWhatWriteReferenceWrites) {
    const uint8_t rgb[] = {10, 0, 0, 20, 0, 0, 30, 0, 0, 40, 0, 0, 50, 0, 0, 60, 0, 0}; // 3 x 2, top first
    std::string path = tempPath("written.ppm");
    ASSERT_TRUE(writeReference(path.c_str(), 3, 2, rgb));
    referenceImage image;
    int n;
    ASSERT_EQ(readReference(path.c_str(), image, n), referenceStatus::ok);
    EXPECT_EQ(image.width, 3);
    EXPECT_EQ(image.height, 2);
    EXPECT_EQ(image.picture, (std::vector<uint8_t>{40, 50, 60, 10, 20, 30}));
}

TEST(Snr, SyntheticPairs) {
    std::vector<uint8_t> ref(1000), out(1000);
    for (size_t i = 0; i < ref.size(); i++) ref[i] = out[i] = uint8_t(100 + i % 50);
    EXPECT_TRUE(std::isinf(snrDb(ref.data(), out.data(), ref.size())));
    double signal = 0;
    for (size_t i = 0; i < ref.size(); i++) {
        out[i] = uint8_t(ref[i] + (i % 2 ? 3 : -3)); // noise 9 per pixel
        signal += ref[i] * ref[i];
    }
    EXPECT_NEAR(snrDb(ref.data(), out.data(), ref.size()), 10 * std::log10(signal / (9.0 * 1000)), 1e-9);
    std::vector<uint8_t> black(10, 0);
    EXPECT_TRUE(std::isnan(snrDb(black.data(), black.data(), black.size()))); // 0 / 0
}
