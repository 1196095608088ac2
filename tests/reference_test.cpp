/*
 * Checks the writing and reading of PPM pictures and the signal-to-noise figure, mostly through
 * real files in the test folder. Row order is the thing to watch: writePpmRaster takes the bottom
 * row first, writeReference takes the top row first, and readReference returns one red byte a
 * pixel with the bottom row first. The files themselves hold the top row first. Failures come back
 * as a status or an error text, and several tests also check what is left on disk.
 */
#include "measure/ppm.h"
#include "measure/reference.h"
#include "test_files.h"
#include <gtest/gtest.h>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string tempPath(const std::string& name) { return testing::TempDir() + "quorrin_" + name; }

// Replaces any file of that name from an earlier run. The stream is a temporary, so it is flushed
// and closed at the end of its statement, before a caller can open the path.
std::string writeFile(const std::string& name, const std::string& bytes) {
    std::string path = tempPath(name);
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

// readReference insists on this comment line: the "no comment" case below has a valid size and
// maximum but is refused.
const std::string gimp = "P6\n# CREATOR: GIMP PNM Filter Version 1.1\n";

} // namespace

TEST(WritePpm, HeaderThenRowsTopFirst) {
    // Each row is 2 * 3 = 6 bytes, and the rows start with 1, 7 and 13. After the flip 13 leads
    // the raster and 1 stands at offset 12, behind two rows.
    const uint8_t bottomFirst[2 * 3 * 3] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18};
    std::string path = tempPath("small.ppm"), error;
    ASSERT_TRUE(writePpmRaster(bottomFirst, 2, 3, path.c_str(), error)) << error;
    std::string bytes = readFile(path);
    const std::string header = "P6\n2 3\n255\n";
    ASSERT_EQ(bytes.size(), header.size() + 3 * 2 * 3);
    EXPECT_EQ(bytes.substr(0, header.size()), header);
    EXPECT_EQ(uint8_t(bytes[header.size()]), 13);     // the last row read is the top of the picture
    EXPECT_EQ(uint8_t(bytes[header.size() + 12]), 1); // the first row read comes last
}

TEST(WritePpm, FailuresAreReportedWithTheirReason) {
    const uint8_t rgb[3] = {};
    std::string error;
    EXPECT_FALSE(writePpmRaster(rgb, 1, 1, "/nonexistent-folder/x.ppm", error));
    EXPECT_EQ(error, "No such file or directory");
    // A device is never replaced by a picture, even for root, who could create files in /dev.
    EXPECT_FALSE(writePpmRaster(rgb, 1, 1, "/dev/full", error));
    EXPECT_EQ(error, "it is not a regular file");
}

// A disk that fills up part way: the file size limit makes writes fail the way a full disk does.
TEST(WritePpm, AFailedWriteLeavesTheOldFileAndNoPartialOne) {
    std::string folder = testing::TempDir() + "quorrin_full_disk";
    // The folder may exist from an earlier run and is then used again, so the result is ignored.
    mkdir(folder.c_str(), 0755);
    std::string path = folder + "/tex001.ppm";
    std::ofstream(path, std::ios::binary) << "the good old picture";
    // The raster takes 64 * 64 * 3 = 12288 bytes, three times the limit set below, so writing
    // fails after it has begun.
    std::vector<uint8_t> rgb(64 * 64 * 3, 7);
    std::string error;

    // Going over the limit raises SIGXFSZ, which ends the process by default. Once it is ignored,
    // the write fails with an error that can be reported.
    signal(SIGXFSZ, SIG_IGN);
    rlimit old;
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    // Only the soft limit is lowered; the hard limit stays, so the process may raise the soft one
    // again without privileges.
    small.rlim_cur = 4096;
    setrlimit(RLIMIT_FSIZE, &small);
    bool written = writePpmRaster(rgb.data(), 64, 64, path.c_str(), error);
    bool referenceWritten = writeReference(path.c_str(), 64, 64, rgb.data(), error);
    // The limit holds for the whole process, including test output sent to a file, so it is lifted
    // before any result is checked.
    setrlimit(RLIMIT_FSIZE, &old);

    EXPECT_FALSE(written);
    EXPECT_FALSE(referenceWritten);
    EXPECT_EQ(error, "File too large");
    EXPECT_EQ(readFile(path), "the good old picture");
    // Counts visible names and also hidden ones containing "partial", so tex001.ppm alone gives 1.
    int entries = 0;
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d)) entries += e->d_name[0] != '.' || std::strstr(e->d_name, "partial");
        closedir(d);
    }
    EXPECT_EQ(entries, 1) << "a partial file was left behind";
}

TEST(ReadReference, Headers) {
    struct {
        const char* name;
        std::string bytes;
        referenceStatus status;
        // Counts the size numbers read, in the manner of scanf: 1 for "2 x", 0 if the comment line
        // is absent, -1 if the file ends before a first number. A header with a count of 2 can
        // still be refused, as with a width of 0.
        int n; // the header count
    } cases[] = {
        {"good", gimp + "2 1\n255\n" + std::string(6, 'x'), referenceStatus::ok, 2},
        {"blanks", "P6   #  CREATOR:\tGIMP PNM Filter Version 1.1 2\r\n1 255 " + std::string(6, 'x'),
         referenceStatus::ok, 2},
        {"signed", gimp + "+2 1\n255\n" + std::string(6, 'x'), referenceStatus::ok, 2},
        {"magic", "P5\n# CREATOR: GIMP PNM Filter Version 1.1\n2 1\n255\n", referenceStatus::badHeader, 0},
        {"no comment", "P6\n2 1\n255\n", referenceStatus::badHeader, 0},
        {"one number", gimp + "2\n", referenceStatus::badHeader, 1},
        {"letters", gimp + "2 x\n255\n", referenceStatus::badHeader, 1},
        {"end of file", gimp, referenceStatus::badHeader, -1},
        {"empty", "", referenceStatus::badHeader, -1},
        {"negative", gimp + "-2 1\n255\n", referenceStatus::badHeader, 2},
        {"zero", gimp + "0 1\n255\n", referenceStatus::badHeader, 2},
        {"huge", gimp + "100000 100000\n255\n", referenceStatus::badHeader, 2},
        {"overflowing", gimp + "2147483647 2147483647\n255\n", referenceStatus::badHeader, 2},
        // Numbers that do not fit an int are not read modulo 2^32 (these once came out as 1 and 15243).
        {"wraps to 1", gimp + "4294967297 2\n255\n" + std::string(6, 'x'), referenceStatus::badHeader, 0},
        {"wraps to 15243", gimp + "2 8589949835\n255\n", referenceStatus::badHeader, 1},
        {"minus wraps", gimp + "-4294967295 2\n255\n", referenceStatus::badHeader, 0},
        // The maximum value must be 255: otherwise the raster would be read from the wrong place.
        {"max 65535", gimp + "2 1\n65535\n" + std::string(12, 'x'), referenceStatus::badHeader, 2},
        {"max 2550", gimp + "2 1\n2550\n" + std::string(6, 'x'), referenceStatus::badHeader, 2},
        {"no max", gimp + "2 1\n" + std::string(6, 'x'), referenceStatus::badHeader, 2},
        {"max at end", gimp + "1 1 255", referenceStatus::ok, 2},
        // A declared size far beyond the file is refused before anything is allocated from it.
        {"declares 16384^2", gimp + "16384 16384\n255\n" + std::string(6, 'x'), referenceStatus::truncated,
         2},
        {"two rows short", gimp + "2 3\n255\n" + std::string(5, 'x'), referenceStatus::truncated, 2},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        referenceImage image;
        // No case expects 99, so a count that readReference failed to set would show.
        int n = 99;
        EXPECT_EQ(readReference(writeFile(c.name, c.bytes).c_str(), image, n), c.status);
        EXPECT_EQ(n, c.n);
    }
}

TEST(ReadReference, WhatIsNotARegularReadableFile) {
    referenceImage image;
    int n;
    EXPECT_EQ(readReference(tempPath("not-there.ppm").c_str(), image, n), referenceStatus::missing);
    EXPECT_EQ(readReference(testing::TempDir().c_str(), image, n), referenceStatus::notRegular);
    EXPECT_EQ(readReference("/dev/zero", image, n), referenceStatus::notRegular);
    std::string fifo = tempPath("fifo.ppm");
    // mkfifo fails if the name exists, so a pipe left by an earlier run is removed first.
    unlink(fifo.c_str());
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(readReference(fifo.c_str(), image, n), referenceStatus::notRegular); // and no wait for a writer
    std::string file = writeFile("plain", gimp + "1 1\n255\nxyz");
    // Using a regular file as a folder fails with a different error from a missing name, and so
    // must not be reported as missing.
    EXPECT_EQ(readReference((file + "/reference.ppm").c_str(), image, n), referenceStatus::unreadable);
    if (geteuid() != 0) { // root reads files whatever their mode
        chmod(file.c_str(), 0);
        EXPECT_EQ(readReference(file.c_str(), image, n), referenceStatus::unreadable);
    }
}

TEST(ReadReference, RasterKeepsRedBottomRowFirstFromTheFirstByte) {
    // The raster's first bytes look like whitespace; only the one separator after 255 is skipped.
    std::string raster = {'\t', '\n', ' ', 11, 12, 13, 32, 1, 2, 40, 50, 60};
    referenceImage image;
    int n;
    ASSERT_EQ(readReference(writeFile("ws", gimp + "2 2\n255\n" + raster).c_str(), image, n),
              referenceStatus::ok);
    EXPECT_FALSE(image.shortRaster);
    // Only red is kept, so the 12 raster bytes of a 2 x 2 picture become 4 values.
    ASSERT_EQ(image.picture.size(), 4u);
    EXPECT_EQ(image.picture[2], '\t'); // top row, first pixel
    EXPECT_EQ(image.picture[3], 11);
    EXPECT_EQ(image.picture[0], 32); // bottom row
    EXPECT_EQ(image.picture[1], 40);
}

TEST(ReadReference, ShortRasterCountsMissingBytesAs255) {
    referenceImage image;
    int n;
    // Two pixels need 6 bytes, with red in bytes 0 and 3. Four bytes still hold both reds; the two
    // bytes of the second file do not reach byte 3, so that red becomes 255.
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
    std::string path = tempPath("written.ppm"), error;
    ASSERT_TRUE(writeReference(path.c_str(), 3, 2, rgb, error)) << error;
    referenceImage image;
    int n;
    ASSERT_EQ(readReference(path.c_str(), image, n), referenceStatus::ok);
    EXPECT_EQ(image.width, 3);
    EXPECT_EQ(image.height, 2);
    EXPECT_EQ(image.picture, (std::vector<uint8_t>{40, 50, 60, 10, 20, 30}));
}

TEST(Snr, SyntheticPairs) {
    std::vector<uint8_t> ref(1000), out(1000);
    // The values run from 100 to 149, so the change by 3 below stays within a byte and does not
    // wrap.
    for (size_t i = 0; i < ref.size(); i++) ref[i] = out[i] = uint8_t(100 + i % 50);
    EXPECT_TRUE(std::isinf(snrDb(ref.data(), out.data(), ref.size())));
    double signal = 0;
    for (size_t i = 0; i < ref.size(); i++) {
        out[i] = uint8_t(ref[i] + (i % 2 ? 3 : -3)); // noise 9 per pixel
        signal += ref[i] * ref[i];
    }
    // The squares sum to 15708500 and the noise to 9000, which gives about 32.4 dB.
    EXPECT_NEAR(snrDb(ref.data(), out.data(), ref.size()), 10 * std::log10(signal / (9.0 * 1000)), 1e-9);
    std::vector<uint8_t> black(10, 0);
    EXPECT_TRUE(std::isnan(snrDb(black.data(), black.data(), black.size()))); // 0 / 0
}
