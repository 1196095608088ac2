// Files for tests: a fresh working folder, and a file's bytes.
#pragma once
#include <gtest/gtest.h>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

// Makes a new empty folder under the test temporary folder the working folder.
inline void enterEmptyFolder() {
    std::string dir = testing::TempDir() + "quorrinXXXXXX";
    ASSERT_NE(mkdtemp(dir.data()), nullptr);
    ASSERT_EQ(chdir(dir.c_str()), 0);
}

// The whole file, "" when it cannot be read.
inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}
