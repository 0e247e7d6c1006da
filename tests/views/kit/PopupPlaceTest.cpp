// Where a popup opens beside its anchor: under it, over it when only that fits inside the window, on the
// roomier side pushed inside when neither does, and across lined up with the anchor's edge but never past
// the window's sides.
#include "kit/PopupPlace.h"

#include <gtest/gtest.h>

namespace {

using fv::PopupPlace::Across;
using fv::PopupPlace::corner;

// The expected corners are in the coordinates of the area, with a gap of 4 points between anchor
// and popup.
TEST(PopupPlace, StaysInsideTheAreaOpeningUpwardsWhenThereIsNoRoomBelow) {
    struct Case {
        const char* what;
        QRect anchor;
        QSize size;
        QRect area;
        Across across;
        QPoint corner;
    };
    const QRect window(0, 0, 1280, 960);
    // For "room below", y is 100 + 24 + 4 = 128, and x lines up the right edges: 1000 + 24 - 440 =
    // 584. An anchor at 632 ends the popup at exactly 960 and still fits; at 633 it would end at
    // 961, so it opens above at 633 - 4 - 300 = 329. With neither side fitting, an anchor at 150
    // has 222 points below against 146 above, so the popup goes below at 178 and is pushed up to
    // 100.
    const Case cases[] = {
        {"room below", {1000, 100, 24, 24}, {440, 300}, window, Across::right, {584, 128}},
        {"exactly room below", {1000, 632, 24, 24}, {440, 300}, window, Across::right, {584, 660}},
        {"one point short below: over it",
         {1000, 633, 24, 24},
         {440, 300},
         window,
         Across::right,
         {584, 329}},
        {"at the window's foot", {1200, 930, 24, 24}, {440, 300}, window, Across::right, {784, 626}},
        {"neither side: the roomier one, pushed inside",
         {10, 200, 24, 24},
         {440, 300},
         {0, 0, 800, 400},
         Across::left,
         {10, 0}},
        {"neither side, more room below",
         {10, 150, 24, 24},
         {440, 300},
         {0, 0, 800, 400},
         Across::left,
         {10, 100}},
        {"taller than the window: its top shows",
         {10, 100, 24, 24},
         {440, 500},
         {0, 0, 800, 400},
         Across::left,
         {10, 0}},
        {"past the left side", {20, 100, 24, 24}, {440, 300}, window, Across::right, {0, 128}},
        {"past the right side", {1260, 100, 24, 24}, {440, 300}, window, Across::left, {840, 128}},
        {"centred", {600, 100, 80, 24}, {440, 300}, window, Across::centre, {420, 128}},
        {"wider than the window", {600, 100, 80, 24}, {1400, 300}, window, Across::centre, {0, 128}},
        {"a window away from the screen's corner",
         {1700, 900, 24, 24},
         {440, 300},
         {500, 200, 1280, 800},
         Across::right,
         {1284, 596}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QPoint at = corner(c.anchor, c.size, c.area, 4, c.across);
        EXPECT_EQ(at, c.corner);
        // A popup larger than the area cannot lie inside it; for those cases the expected corner
        // alone is checked, which keeps the top or left edge in view.
        if (c.size.width() <= c.area.width() && c.size.height() <= c.area.height()) {
            EXPECT_TRUE(c.area.contains(QRect(at, c.size))) << "inside the window";
        }
    }
}

} // namespace
