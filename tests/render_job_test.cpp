/*
 * Runs whole renders and inspects the status and the files they leave in the current folder, which
 * the test first makes an empty one. A job works from the global settings and xFormList, so these
 * are set before it starts and the design found at the beginning is put back at the end.
 */
#include "app/render_job.h"
#include "app/settings.h"
#include "ifs/design.h"
#include "ifs/flame_file.h"
#include "ifs/ifs_list.h"
#include "ifs/presets.h"
#include "measure/png_file.h"
#include "test_files.h"
#include <gtest/gtest.h>
#include <dirent.h>
#include <string>
#include <vector>

namespace {

std::vector<std::string> folderFiles() {
    std::vector<std::string> names;
    if (DIR* d = opendir(".")) {
        while (dirent* e = readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.push_back(e->d_name);
        closedir(d);
    }
    return names; // hidden temporary files too
}

// A refused request is recorded as a failure but does not stop the test. The wait comes before the
// status is read, so the text returned is that of a finished job.
std::string rendered(const renderRequest& request) {
    std::string message;
    EXPECT_TRUE(startRenderJob(request, message)) << message;
    waitForRenderJob();
    return renderJobStatus();
}

} // namespace

// Renders land as the next free renderNNN.png with the design inside, a cancelled one leaves nothing,
// and requests out of range are refused with the reason.
TEST(RenderJob, WritesTheNextFreePictureOrNothing) {
    enterEmptyFolder();
    design before = currentDesign();
    presetIndex = 3;
    xFormList = buildPreset();
    renderRequest small{64, 48, 20};
    // Comparing rfind from position 0 with 0 tests only how the status starts; what follows is
    // left open.
    EXPECT_EQ(rendered(small).rfind("Rendered 'render001.png' (64x48, 20 samples a pixel)", 0), 0u)
        << renderJobStatus();
    EXPECT_EQ(rendered(small).rfind("Rendered 'render002.png'", 0), 0u) << "an earlier render was replaced";
    std::string text, error;
    ASSERT_TRUE(readPngDesign("render002.png", text, error)) << error;
    EXPECT_TRUE(readFlameText(text, design()).ok);

    std::string message;
    // 200 * 160 pixels at 100000 samples make 3.2 billion samples, meant to keep the job busy
    // until the second request and the cancel arrive.
    ASSERT_TRUE(startRenderJob({200, 160, 100000}, message)) << message;
    EXPECT_FALSE(startRenderJob(small, message));
    EXPECT_EQ(message, "A render is running; cancel it first.");
    cancelRenderJob();
    waitForRenderJob();
    EXPECT_EQ(renderJobStatus(), "Render cancelled: nothing written.");
    EXPECT_EQ(folderFiles().size(), 2u) << "a cancelled render left a file";

    // Each request breaks one bound: no width, no samples, or too great a width.
    for (renderRequest bad :
         {renderRequest{0, 48, 20}, renderRequest{64, 48, 0}, renderRequest{20000, 10, 1}})
        EXPECT_FALSE(startRenderJob(bad, message)) << bad.width;

    // A design with the field's look seen from above is rendered in its colours.
    flameRead field = readFlameText("<flames><flame size=\"64 48\" center=\"0 0\" scale=\"20\">"
                                    "<xform weight=\"1\" coefs=\"0.5 0 0 0.5 -0.5 0\" linear=\"1\"/>"
                                    "<xform weight=\"1\" coefs=\"0.5 0 0 0.5 0.5 0\" linear=\"1\"/>"
                                    "<color index=\"0\" rgb=\"255 0 0\"/></flame></flames>",
                                    before);
    ASSERT_TRUE(field.ok) << field.error;
    xFormList = applyDesign(field.d);
    EXPECT_NE(rendered(small).find("the field's colour"), std::string::npos) << renderJobStatus();
    xFormList = applyDesign(before);
}
