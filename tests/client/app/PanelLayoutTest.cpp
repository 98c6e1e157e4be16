/*
 * Checks that PanelLayout::compute turns a window rectangle and a set of open panel names into one
 * rectangle per open panel, with each size cut from a fraction of the window.
 */
#include "app/PanelLayout.h"

#include <gtest/gtest.h>

namespace {

using qp::PanelLayout;

TEST(PanelLayout, TilesTheSixPanelsOverA1200By800Window) {
    QSet<QString> open;
    for (const QString& name : PanelLayout::gamePanels()) {
        open.insert(name);
    }
    // With the window at (100, 50), panels start 9 to the right and 32 down. 1200 / 4.5 = 266.7
    // gives the 266-wide left column, and 800 / 1.6 = 500 gives the upper height.
    const auto rects = PanelLayout::compute(QRect(100, 50, 1200, 800), open);
    ASSERT_EQ(rects.size(), 6);
    EXPECT_EQ(rects[PanelLayout::ATTRIBUTES], QRect(109, 82, 266, 500));
    EXPECT_EQ(rects[PanelLayout::MAP], QRect(375, 82, 750, 500));
    EXPECT_EQ(rects[PanelLayout::NEARBY], QRect(1125, 82, 1200 - 266 - 750 - 14, 500));
    EXPECT_EQ(rects[PanelLayout::CHAT], QRect(375, 582, 750, 800 - 500 - 37));
    EXPECT_EQ(rects[PanelLayout::FUNCTIONS], QRect(1125, 582, 170, 263));
    EXPECT_EQ(rects[PanelLayout::INFORMATION], QRect(109, 582, 266, 263));
}

// Only the two named panels come back, and the third argument gives the resources view its own
// size.
TEST(PanelLayout, PlacesOnlyOpenPanelsAndCutsFractionsTowardZero) {
    // 1001 x 701: 1001 / 4.5 = 222.4, 701 / 1.6 = 438.1, 1001 / 1.6 = 625.6.
    const auto rects =
        PanelLayout::compute(QRect(0, 0, 1001, 701), {PanelLayout::NEARBY, PanelLayout::RESOURCES}, QSize(301, 200));
    ASSERT_EQ(rects.size(), 2);
    // Nearby starts after the 9-pixel margin, the 222-wide left column and the 625-wide map.
    EXPECT_EQ(rects[PanelLayout::NEARBY], QRect(9 + 222 + 625, 32, 1001 - 222 - 625 - 14, 438));
    // Resource view: map left + map width / 2 - own width / 1.5 = 231 + 312.5 - 200.67 = 342.8.
    EXPECT_EQ(rects[PanelLayout::RESOURCES], QRect(342, 32 + 35, 301, 200));
}

} // namespace
