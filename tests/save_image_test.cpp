// "Save Image" never replaces a file: not an earlier run's, not another program's saving at the same
// moment into the same folder.
#include "app/save_image.h"
#include "app/settings.h"
#include "measure/atomic_file.h"
#include "test_files.h"
#include <gtest/gtest.h>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::vector<std::string> folderNames() {
    std::vector<std::string> names;
    DIR* d = opendir(".");
    while (dirent* e = readdir(d))
        if (e->d_name[0] != '.' || std::string(e->d_name).find("partial") != std::string::npos)
            names.push_back(e->d_name);
    closedir(d);
    std::sort(names.begin(), names.end());
    return names;
}

// A w x h picture of one grey.
rgbPicture flat(int w, int h, unsigned char grey) {
    return {std::vector<unsigned char>(size_t(w) * h * 3, grey), w, h};
}

} // namespace

TEST(SaveImage, NumbersOnFromTheHighestFileAndReplacesNothing) {
    enterEmptyFolder();
    imageCounter = 1;
    std::ofstream("image007.png") << "an earlier run's picture";
    for (const char* other : {"image.png", "tex12x.ppm", "imagery9.ppm", "image999.jpg"})
        std::ofstream(other) << "x";
    std::string message;
    ASSERT_TRUE(saveImageFiles(flat(4, 4, 1), flat(5, 3, 2), message)) << message;
    EXPECT_EQ(message, "Saved 'tex008.ppm', 'image008.ppm' and 'image008.png'.");
    EXPECT_EQ(readFile("image007.png"), "an earlier run's picture");
    EXPECT_EQ(readFile("tex008.ppm").substr(0, 11), "P6\n4 4\n255\n");
    EXPECT_EQ(readFile("image008.ppm").substr(0, 11), "P6\n5 3\n255\n");
    EXPECT_EQ(readFile("image008.png").substr(1, 3), "PNG");
    EXPECT_EQ(imageCounter, 9);
}

// Two processes saving five images each at once: ten numbers, each with its three files from one
// process, and no temporary file left.
TEST(SaveImage, TwoProgramsSavingAtOnceKeepEveryImage) {
    enterEmptyFolder();
    pid_t children[2];
    for (int c = 0; c < 2; c++) {
        children[c] = fork();
        ASSERT_GE(children[c], 0);
        if (children[c] == 0) {
            imageCounter = 1;
            bool ok = true;
            std::string message;
            for (int k = 0; k < 5; k++)
                ok = saveImageFiles(flat(64, 64, 10 + c), flat(96, 64, 20 + c), message) && ok;
            _exit(ok ? 0 : 1);
        }
    }
    for (pid_t child : children) {
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    std::vector<std::string> names = folderNames();
    ASSERT_EQ(names.size(), 30u) << testing::PrintToString(names);
    for (int n = 1; n <= 10; n++) {
        char tex[16], ppm[16];
        std::snprintf(tex, sizeof tex, "tex%03d.ppm", n);
        std::snprintf(ppm, sizeof ppm, "image%03d.ppm", n);
        std::string t = readFile(tex), p = readFile(ppm);
        ASSERT_EQ(t.size(), 13u + 64 * 64 * 3) << tex;
        ASSERT_EQ(p.size(), 13u + 96 * 64 * 3) << ppm;
        EXPECT_EQ(int(p.back()) - int(t.back()), 10) << "image " << n << " mixes two programs' files";
    }
}

// A name given up front as "free names only" is never written over, and leaves no temporary file.
TEST(AtomicFile, AFreeNameWriteNeverReplacesAndAStaleTemporaryGoes) {
    enterEmptyFolder();
    std::ofstream("taken") << "theirs";
    // A temporary file of a process of this host that is gone: a child that has ended.
    pid_t child = fork();
    if (child == 0) _exit(0);
    waitpid(child, nullptr, 0);
    char host[256] = {};
    gethostname(host, sizeof host - 1);
    std::string stale = ".taken.partial-" + std::string(host) + "-" + std::to_string(child) + "-abcdef";
    std::ofstream(stale) << "left by a killed writer";
    std::string live =
        ".taken.partial-" + std::string(host) + "-" + std::to_string(getpid() == 1 ? 2 : 1) + "-abcdef";
    std::ofstream(live) << "a running process's";

    bool taken = false;
    std::string error;
    auto write = [](std::FILE* f) { return std::fputs("ours", f) >= 0; };
    EXPECT_FALSE(writeAtomically("taken", write, error, &taken));
    EXPECT_TRUE(taken);
    EXPECT_EQ(readFile("taken"), "theirs");
    EXPECT_TRUE(writeAtomically("free", write, error, &taken)) << error;
    EXPECT_FALSE(taken);
    EXPECT_EQ(readFile("free"), "ours");
    std::vector<std::string> expected = {live, "free", "taken"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(folderNames(), expected);
}
