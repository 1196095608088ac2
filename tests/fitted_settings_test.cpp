#include "app/fitted_settings.h"
#include "app/settings.h"
#include "ifs/ifs_list.h"
#include "ifs/variation.h"
#include <gtest/gtest.h>
#include <cmath>

// Another program's design gets the iteration that conserves mass, a texture frame on its attractor and
// the field's tone: the shown curve of t = log2(1 + rho) / 20 follows the field's alpha of
// x = (268/256) B ln(1 + rho) (x^(1/gamma) above the threshold 0.01, a ramp below) over the bytes it lights.
TEST(FittedSettings, TheFieldsToneAndAFrameOnTheAttractor) {
    renderSettings saved = rendering;
    std::vector<xForm> savedList = xFormList;
    // A Sierpinski triangle about (2, -1): its orbit's median lies inside it.
    xFormList = {makeMap("0", 1, {0.5f, 0}, {0, 0.5f}, {1, -1}, 1, linearVariation),
                 makeMap("1", 1, {0.5f, 0}, {0, 0.5f}, {2, -1}, 1, linearVariation),
                 makeMap("2", 1, {0.5f, 0}, {0, 0.5f}, {1.5f, 0}, 1, linearVariation)};
    rendering.firstLevel = 2; // fitted from the start-up settings, whatever was on screen
    for (double brightness : {1.0, 4.0, 20.0}) {
        SCOPED_TRACE(brightness);
        fitSettingsToDesign(brightness, 4);
        EXPECT_EQ(conserveMass, 1);
        EXPECT_EQ(fieldTone, 1);
        EXPECT_EQ(firstLevel, renderSettings().firstLevel);
        EXPECT_NEAR(texparams.x, 3, 0.5); // the attractor spans x 2..4, y -2..0
        EXPECT_NEAR(texparams.y, -1, 0.5);
        EXPECT_GT(texparams.z, 0.3f);
        EXPECT_LT(texparams.z, 3.0f);
        double k = 268.0 / 256 * brightness, worst = 0;
        for (double x = 2e-4; x <= 1; x *= 1.5) {
            double alpha = x >= 0.01
                               ? std::pow(x, 0.25)
                               : (1 - x / 0.01) * x * std::pow(0.01, -0.75) + x / 0.01 * std::pow(x, 0.25);
            double t = std::log2(std::exp(x / k)) / 20; // rho = e^(x/k) - 1
            double shown = std::pow(tune.x * t, tune.z) * tune.x + tune.y;
            worst = std::max(worst, std::fabs(std::max(shown, 0.0) - alpha));
        }
        EXPECT_LT(worst, 0.08); // the best curve of its kind: 0.071, where the ramp meets the power
    }
    rendering = saved;
    xFormList = savedList;
}
