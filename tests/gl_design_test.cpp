// Opening and saving designs in the program: a failure says why and changes nothing; a saved design
// reopened is the same design.
#include "app/design_files.h"
#include "app/frame_loop.h"
#include "app/panel.h"
#include "app/undo.h"
#include "app/settings.h"
#include "ifs/ifs_list.h"
#include "ifs/presets.h"
#include "gl_test.h"
#include <gtest/gtest.h>
#include <cstdio>
#include <fstream>
#include <iterator>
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
    exposure = -1.25f; // edits after the preset
    conserveMass = 1;
    std::string saved = flameXml(currentDesign()), message;
    std::string path = testing::TempDir() + "quorrin_saved.flame";
    testing::internal::CaptureStdout();
    ASSERT_TRUE(saveDesign(path, message)) << message;
    conserveMass = 0;
    presetIndex = 1;
    xFormList = buildPreset();
    ASSERT_TRUE(openDesign(path, message)) << message;
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(flameXml(currentDesign()), saved);
    EXPECT_EQ(message, "Opened '" + path + "': 2 maps.");
    EXPECT_EQ(conserveMass, 1);
    conserveMass = 0;
}

// A file cannot ask for more than the panel allows: a frame of levels 0..13 at 40 iterations took
// minutes with the window frozen.
TEST_F(Designs, AHeavyFileOpensWithinThePanelsLimits) {
    presetIndex = 3;
    design heavy = currentDesign();
    heavy.maps = buildPreset();
    heavy.settings.firstLevel = 0;
    heavy.settings.lastLevel = 13;
    heavy.settings.iterPerLevel = 40;
    heavy.settings.vertexCount = 5000;
    std::string path = testing::TempDir() + "quorrin_heavy.flame", message;
    std::ofstream(path) << flameXml(heavy);
    const renderSettings before = rendering;
    testing::internal::CaptureStdout();
    ASSERT_TRUE(openDesign(path, message)) << message;
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(lastLevel, 13);
    EXPECT_EQ(iterPerLevel, iterPerLevelLimit(0, 13));
    EXPECT_EQ(vertexCount, before.vertexCount); // beyond what a file may hold: refused, with a note
    EXPECT_NE(message.find("2 changes"), std::string::npos) << message;
    EXPECT_NE(out.find("\"iter/level\" 40 is beyond its limits; lowered to"), std::string::npos) << out;
    rendering = before;
}

// The panel's Save replaces the design's own file at once, any other file only when pressed twice.
TEST_F(Designs, SavingOverAnotherFileAsksFirst) {
    presetIndex = 3;
    xFormList = buildPreset();
    std::string mine = testing::TempDir() + "quorrin_mine.flame",
                other = testing::TempDir() + "quorrin_other.flame";
    std::string fresh = testing::TempDir() + "quorrin_fresh.flame", message;
    std::remove(fresh.c_str());
    testing::internal::CaptureStdout();
    ASSERT_TRUE(saveDesign(mine, message)) << message;
    std::ofstream(other) << "another design";
    ASSERT_TRUE(openDesign(mine, message)) << message;
    EXPECT_EQ(designPath, mine);
    EXPECT_TRUE(saveDesignChecked(mine, message)) << message;
    EXPECT_FALSE(saveDesignChecked(other, message));
    EXPECT_EQ(message, "'" + other + "' is another file; Save again to replace it.");
    std::ifstream in(other);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "another design");
    EXPECT_TRUE(saveDesignChecked(other, message)) << message;
    EXPECT_EQ(designPath, other);
    EXPECT_TRUE(saveDesignChecked(fresh, message)) << message; // a new file needs no second press
    testing::internal::GetCapturedStdout();
}

// One undo step per finished edit: a typed value, a whole drag, a preset switch; redo puts it back.
TEST_F(Designs, UndoAndRedoOfFinishedEdits) {
    presetIndex = 3;
    testing::internal::CaptureStdout();
    displayFrame(); // the preset built, the first state recorded
    const float exposureAtStart = exposure, biasAtStart = bias;

    exposure = 1.5f; // typed
    noteEdits(false);
    for (int i = 1; i <= 5; i++) { // dragged: five values while the control is held, then let go
        bias = 0.01f * i;
        noteEdits(true);
    }
    noteEdits(false);
    conserveMass = 1; // ticked
    noteEdits(false);
    const double brightnessAtStart = designLook.brightness;
    designLook.brightness = 9; // the field's tone
    noteEdits(false);
    presetIndex = 5; // a switch is one step once the frame has built it
    noteEdits(false);
    displayFrame();
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(panelMaps[0].variationIndex, 10) << "preset 5's first map is hyperbolic";

    ASSERT_TRUE(undoEdit()); // the preset switch
    EXPECT_EQ(presetIndex, 3);
    EXPECT_EQ(panelMaps[0].variationIndex, 3) << "preset 3's first map is swirl";
    EXPECT_FLOAT_EQ(bias, 0.05f);
    ASSERT_TRUE(undoEdit()); // the field's tone
    EXPECT_EQ(designLook.brightness, brightnessAtStart);
    EXPECT_EQ(conserveMass, 1);
    ASSERT_TRUE(undoEdit()); // the tick
    EXPECT_EQ(conserveMass, 0);
    EXPECT_FLOAT_EQ(bias, 0.05f);
    ASSERT_TRUE(undoEdit()); // the whole drag
    EXPECT_FLOAT_EQ(bias, biasAtStart);
    EXPECT_FLOAT_EQ(exposure, 1.5f);
    ASSERT_TRUE(undoEdit()); // the typed value
    EXPECT_FLOAT_EQ(exposure, exposureAtStart);
    EXPECT_FALSE(undoEdit());

    ASSERT_TRUE(redoEdit());
    EXPECT_FLOAT_EQ(exposure, 1.5f);
    ASSERT_TRUE(redoEdit());
    ASSERT_TRUE(redoEdit());
    EXPECT_EQ(conserveMass, 1);
    ASSERT_TRUE(redoEdit());
    EXPECT_EQ(designLook.brightness, 9);
    ASSERT_TRUE(redoEdit());
    EXPECT_EQ(presetIndex, 5);
    EXPECT_EQ(panelMaps[0].variationIndex, 10);
    EXPECT_FALSE(redoEdit());
    testing::internal::CaptureStdout();
    displayFrame(); // the frame keeps the restored slots instead of building the preset again
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(xFormList.size(), 2u);
    conserveMass = 0;
}

// A design whose GLSL fails to build (no design of Quorrin's does on Mesa, so the frame's handler is
// called as the frame calls it): the last design that built comes back, with the reason on the panel.
TEST_F(Designs, AFailedBuildBringsBackTheLastDesignThatBuilt) {
    presetIndex = 3;
    testing::internal::CaptureStdout();
    displayFrame();
    std::vector<xForm> built = xFormList;
    const float builtExposure = exposure;
    presetIndex = 4; // as the next frame begins it: the preset in the slots, then its build fails
    xFormList = buildPreset();
    copyListToPanel(xFormList);
    exposure = builtExposure * 2;
    carryOnAfterFailedBuild(shaderBuildError("0:12(3): error: syntax error\nmore of the log"));
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(presetIndex, 3);
    EXPECT_EQ(exposure, builtExposure);
    ASSERT_EQ(xFormList.size(), built.size());
    for (size_t i = 0; i < built.size(); i++) EXPECT_TRUE(sameShaderText(xFormList[i], built[i])) << i;
    EXPECT_EQ(listFromPanel().size(), built.size()) << "the panel's slots still hold the failed design";
    const std::string said =
        "The driver could not build this design's GLSL (0:12(3): error: syntax error; the "
        "source and its log are on the console), so the last design it built is back.";
    EXPECT_EQ(panelStatus, said);
    EXPECT_NE(out.find(said), std::string::npos) << out;
}
