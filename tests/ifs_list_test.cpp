/*
 * Checks the conversion in both directions between a list of maps and the global slots of
 * panelMaps. The slots outlive a test, so both tests start by filling all of them through
 * copyListToPanel. They then read the slots directly or through listFromPanel, which ends its list
 * at the first slot without a positive weight.
 */
#include "app/settings.h"
#include "ifs/ifs_list.h"
#include "ifs/presets.h"
#include <gtest/gtest.h>
#include <cmath>

namespace {
void mirrorPreset(int index) {
    presetIndex = index;
    copyListToPanel(buildPreset());
}
} // namespace

TEST(ListFromPanel, FirstSlotWithoutPositiveWeightEndsTheList) {
    mirrorPreset(3);
    EXPECT_EQ(listFromPanel().size(), 3u);
    EXPECT_EQ(panelMaps[3].weight, 0.0f);

    // NAN is included because each ordered comparison with it is false: a stop condition of weight
    // <= 0 would let it through.
    for (float stop : {0.0f, -0.5f, NAN}) {
        mirrorPreset(3);
        panelMaps[1].weight = stop;
        std::vector<xForm> list = listFromPanel();
        ASSERT_EQ(list.size(), 1u);
        EXPECT_EQ(list[0].name, "0");
    }

    mirrorPreset(3);
    panelMaps[3].weight = 0.2f; // a fourth map: the default identity, named after its slot
    std::vector<xForm> list = listFromPanel();
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[3].name, "3");
    EXPECT_EQ(list[3].variationIndex, 0);
    EXPECT_EQ(list[3].X.x, 1.0f);

    // Slots 1 to 3 still have positive weights, so the empty list shows that reading stops at a
    // zero slot and does not skip it.
    panelMaps[0].weight = 0;
    EXPECT_TRUE(listFromPanel().empty());
}

TEST(CopyListToPanel, FillsSlotsAndResetsTheRest) {
    std::vector<xForm> ten;
    for (int k = 0; k < panelMapCount; k++) {
        xForm m("m" + std::to_string(k));
        m.weight = 0.1f * (k + 1);
        m.variationIndex = k;
        ten.push_back(m);
    }
    copyListToPanel(ten);
    for (int k = 0; k < panelMapCount; k++) {
        EXPECT_EQ(panelMaps[k].name, "m" + std::to_string(k));
        EXPECT_EQ(panelMaps[k].variationIndex, k);
    }
    EXPECT_EQ(listFromPanel().size(), 10u);

    copyListToPanel({});
    for (int k = 0; k < panelMapCount; k++) {
        EXPECT_EQ(panelMaps[k].name, std::to_string(k));
        EXPECT_EQ(panelMaps[k].weight, 0.0f);
        EXPECT_EQ(panelMaps[k].variationIndex, 0);
        EXPECT_EQ(panelMaps[k].wvar, 1.0f);
        EXPECT_EQ(panelMaps[k].O.x, 0.0f);
    }
}
