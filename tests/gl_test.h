// GL tests end with no GL error pending: a state mistake fails the test that made it, even where the
// picture it checks came out right.
#pragma once
#include <GL/glew.h>
#include <gtest/gtest.h>

class GlTest : public testing::Test {
  protected:
    void SetUp() override { glGetError(); } // start clean
    void TearDown() override { EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << "a GL error is pending"; }
};
