// Opening and saving designs in the program: a failure says why and changes nothing; a saved design
// reopened is the same design.
#include "app/design_files.h"
#include "app/settings.h"
#include "ifs/ifs_list.h"
#include "ifs/presets.h"
#include "gl_test.h"
#include <gtest/gtest.h>
#include <fstream>
#include <string>

using Designs = GlTest;

TEST_F(Designs, FailuresChangeNothingAndSayWhy) {
    presetIndex = 4;
    xFormList = buildPreset();
    std::string before = flameXml(currentDesign()), message;
    std::string broken = testing::TempDir() + "quorrin_broken.flame";
    std::ofstream(broken) << "<flames><flame>";
    testing::internal::CaptureStdout();
    EXPECT_FALSE(openDesign(broken, message));
    EXPECT_FALSE(openDesign("/nonexistent/x.flame", message));
    EXPECT_FALSE(saveDesign("/nonexistent/x.flame", message));
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(message,
              "Could not save '/nonexistent/x.flame': No such file or directory; nothing was written.");
    EXPECT_NE(out.find("not an XML file"), std::string::npos) << out;
    EXPECT_EQ(flameXml(currentDesign()), before);
}

TEST_F(Designs, ASavedDesignOpensAsItWas) {
    presetIndex = 5;
    xFormList = buildPreset();
    exposure = -1.25f; // an edit after the preset
    std::string saved = flameXml(currentDesign()), message;
    std::string path = testing::TempDir() + "quorrin_saved.flame";
    testing::internal::CaptureStdout();
    ASSERT_TRUE(saveDesign(path, message)) << message;
    presetIndex = 1;
    xFormList = buildPreset();
    ASSERT_TRUE(openDesign(path, message)) << message;
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(flameXml(currentDesign()), saved);
    EXPECT_EQ(message, "Opened '" + path + "': 2 maps.");
}
