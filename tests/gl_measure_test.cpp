#include "app/benchmark.h"
#include "app/camera.h"
#include "app/frame_loop.h"
#include "app/settings.h"
#include "app/tuning_run.h"
#include "ifs/ifs_list.h"
#include "ifs/presets.h"
#include "measure/autotune.h"
#include "measure/reference.h"
#include "render/final_output.h"
#include "render/render_ifs.h"
#include "render/render_target.h"
#include "gl_test.h"
#include "test_files.h"
#include <gtest/gtest.h>
#include <cmath>
#include <csignal>
#include <sys/resource.h>
#include <dirent.h>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <unistd.h>
#include <vector>

using Autotune = GlTest;
using Benchmark = GlTest;
using MeasureSnr = GlTest;
using MissingReference = GlTest;

namespace {

void startUpPresetAtSmallLevels() {
    presetIndex = 3;
    xFormList = buildPreset();
    firstLevel = 4;
    lastLevel = 7;
    iterPerLevel = 3;
    perVertex = 0;
    viewOrient = cameraOrient; // the smoothing has settled, so every picture has the same view
}

// The final output of the current settings, as a reference file of width x height.
void writeReferenceFromRender(int width, int height) {
    std::vector<uint8_t> rgb = drawToOutputTarget(renderIfs(), width, height), topFirst(rgb.size());
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    size_t row = size_t(width) * 3;
    for (int y = 0; y < height; y++) std::copy_n(&rgb[y * row], row, &topFirst[(height - 1 - y) * row]);
    std::string error;
    ASSERT_TRUE(writeReference("reference.ppm", width, height, topFirst.data(), error)) << error;
}

} // namespace

TEST_F(MeasureSnr, ARenderMatchesItsOwnReferenceExactly) {
    enterEmptyFolder();
    startUpPresetAtSmallLevels();
    writeReferenceFromRender(120, 72); // not square: the output takes the reference's aspect
    testing::internal::CaptureStdout();
    double snr = measureSnr(renderIfs());
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(std::isinf(snr) && snr > 0) << snr;
    EXPECT_NE(out.find("Read reference image at 120 x 72 pixels\n"), std::string::npos);
    EXPECT_NE(out.find("SNR=inf dB\n"), std::string::npos);

    exposure *= 1.3f; // another picture: finite
    EXPECT_TRUE(std::isfinite(measureSnr(renderIfs())));
}

// Render a reference at known settings, move two of them away, tune: the SNR must rise and both settings
// come back towards the truth.
TEST_F(Autotune, RecoversPerturbedSettings) {
    enterEmptyFolder();
    startUpPresetAtSmallLevels();
    writeReferenceFromRender(100, 80);
    // The tone curve's factor and exponent: exposure would trade off against the factor, and the texture
    // window hardly changes the picture, so those have no single truth to come back to.
    const float trueFactor = tune.x, trueGamma = tune.z;
    tune.x *= 1.2f;
    tune.z *= 0.85f;
    double before = measureSnr(renderIfs());
    double after = autotune();
    EXPECT_GT(after, before + 3) << "before " << before;
    EXPECT_LT(std::fabs(tune.x - trueFactor), 0.2f * trueFactor / 2) << tune.x;
    EXPECT_LT(std::fabs(tune.z - trueGamma), 0.15f * trueGamma / 2) << tune.z;
}

// The tuner's own lines: its SNR measurements and its major-step reports, without the frame lines.
std::string tunerLines(const std::string& out) {
    std::istringstream in(out);
    std::string line, kept;
    while (std::getline(in, line))
        if (line.rfind("SNR=", 0) == 0 || line.rfind("---", 0) == 0 || line.rfind("\tstep", 0) == 0 ||
            line.rfind("\tcurrent", 0) == 0)
            kept += line + "\n";
    return kept;
}

// Spread over frames, a tuning run makes the same evaluations, prints the same lines and ends at the same
// settings as the run in one piece.
TEST_F(Autotune, ARunOverFramesIsTheRunInOnePiece) {
    enterEmptyFolder();
    startUpPresetAtSmallLevels();
    firstLevel = 4;
    lastLevel = 7;
    writeReferenceFromRender(60, 48);
    tune.x *= 1.2f;
    double start[9], whole[9], spread[9];
    autotuner::currentParameters(start);

    testing::internal::CaptureStdout();
    autotune();
    std::string inOnePiece = tunerLines(testing::internal::GetCapturedStdout());
    autotuner::currentParameters(whole);

    autotuner::applyParameters(start);
    testing::internal::CaptureStdout();
    startTuning();
    int frames = 0;
    while (tuningState().running) {
        stepTuning(0); // one evaluation a frame
        frames++;
    }
    std::string overFrames = tunerLines(testing::internal::GetCapturedStdout());
    autotuner::currentParameters(spread);

    EXPECT_GT(frames, 20);
    EXPECT_EQ(overFrames, inOnePiece);
    for (int i = 0; i < 9; i++) EXPECT_EQ(spread[i], whole[i]) << "setting " << i;
}

// Stopped part way, a run keeps the best settings it has measured.
TEST_F(Autotune, AStoppedRunKeepsTheBestSoFar) {
    enterEmptyFolder();
    startUpPresetAtSmallLevels();
    firstLevel = 4;
    lastLevel = 7;
    writeReferenceFromRender(60, 48);
    tune.x *= 1.3f;
    testing::internal::CaptureStdout();
    startTuning();
    for (int i = 0; i < 8; i++) stepTuning(0);
    stopTuning();
    testing::internal::GetCapturedStdout();
    tuningProgress p = tuningState();
    EXPECT_FALSE(p.running);
    EXPECT_GE(p.bestSnr, p.startSnr);
    testing::internal::CaptureStdout();
    double now = measureSnr(renderIfs());
    testing::internal::GetCapturedStdout();
    EXPECT_DOUBLE_EQ(now, p.bestSnr);
}

TEST_F(Benchmark, OneRealRow) {
    enterEmptyFolder();
    startUpPresetAtSmallLevels();
    writeReferenceFromRender(50, 40);
    firstLevel = lastLevel = 6;
    benchMeasure("single6\t%d", 2);
    // Until the run is complete its rows are in a temporary file beside "bench".
    EXPECT_NE(access("bench", F_OK), 0) << "a benchmark that has not finished wrote 'bench'";
    std::string partial;
    if (DIR* d = opendir(".")) {
        while (dirent* e = readdir(d))
            if (std::string(e->d_name).rfind(".bench.partial-", 0) == 0) partial = e->d_name;
        closedir(d);
    }
    std::string row = readFile(partial.c_str());
    EXPECT_TRUE(std::regex_match(row, std::regex("single6\t2\t[0-9]+\\.[0-9]{4}\t(-?[0-9]+\\.[0-9]{2}|inf)\t"
                                                 "(-?[0-9]+\\.[0-9]{2}|inf)\n")))
        << row;
}

TEST_F(MissingReference, FrameSwitchesSaveSnrOffAndTuningLeavesSettings) {
    enterEmptyFolder();
    saveSnr = 1;
    tuneRequested = 1;
    presetIndex = 3;
    testing::internal::CaptureStdout();
    displayFrame();
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(saveSnr, 0);
    EXPECT_EQ(tuneRequested, 0);
    EXPECT_FLOAT_EQ(tune.x, 1.175f); // the preset's, untouched
    EXPECT_NE(out.find("No reference image 'reference.ppm'"), std::string::npos) << out;
    EXPECT_NE(out.find("msec/frame"), std::string::npos);
}

TEST(MissingReferenceDeathTest, BenchmarkEndsWithStatusOneBeforeAnyRow) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    enterEmptyFolder();
    EXPECT_EXIT(
        {
            dup2(2, 1);
            runBenchmark();
        },
        testing::ExitedWithCode(1), "No reference image 'reference.ppm'");
    EXPECT_FALSE(std::ifstream("bench").good());
}

// With the first level above the last nothing is rendered, and "Save Image" says so instead of
// writing nothing silently.
TEST_F(MissingReference, SaveImageWithNothingRenderedSaysWhy) {
    enterEmptyFolder();
    presetIndex = 3;
    displayFrame(); // the preset's own levels, once
    saveSnr = 0;
    firstLevel = 7;
    lastLevel = 6;
    saveImage = 1;
    testing::internal::CaptureStdout();
    displayFrame();
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Nothing saved: the first level (7) is above the last (6)"), std::string::npos) << out;
    EXPECT_EQ(saveImage, 0);
    EXPECT_NE(access("image001.ppm", F_OK), 0);
    firstLevel = 4;
    lastLevel = 11;
}

// A "bench" that cannot be written ends the benchmark with its reason and status 1, instead of
// running on and exiting 0 with an empty file.
TEST(BenchFailureDeathTest, AFailedWriteEndsTheRunWithStatusOne) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    enterEmptyFolder();
    startUpPresetAtSmallLevels();
    writeReferenceFromRender(50, 40);
    ASSERT_EQ(symlink("/dev/full", "bench"), 0);
    EXPECT_EXIT(
        {
            dup2(2, 1);
            benchMeasure("defaults\t%d", 0);
        },
        testing::ExitedWithCode(1), "Could not write 'bench' \\(it is not a regular file\\)");
    unlink("bench");
    EXPECT_EXIT(
        {
            dup2(2, 1);
            signal(SIGXFSZ, SIG_IGN);
            rlimit none;
            getrlimit(RLIMIT_FSIZE, &none);
            none.rlim_cur = 0; // a disk with no room left
            setrlimit(RLIMIT_FSIZE, &none);
            benchMeasure("defaults\t%d", 0);
        },
        testing::ExitedWithCode(1), ""); // the limit keeps the message from the captured output too
    EXPECT_NE(access("bench", F_OK), 0);
}

TEST(BadReferenceDeathTest, HeaderEndsTheProgramWithItsCount) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    enterEmptyFolder();
    std::ofstream("reference.ppm") << "P6\n# CREATOR: GIMP PNM Filter Version 1.1\n70000 70000\n255\n";
    EXPECT_EXIT(
        {
            dup2(2, 1);
            measureSnr(0);
        },
        testing::ExitedWithCode(1), "Error reading reference image PPM header! \\(n=2\\)");
}
