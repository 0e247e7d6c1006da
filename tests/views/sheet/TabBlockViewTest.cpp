// Tab blocks drawn as engraved tab: every kind of mark, the words line, the cursor, a block wrapped into
// systems; pictures at scale 2 written into FRETVANE_LOOK_DIR when set.
#include "sheet/TabBlockView.h"
#include "RigFacesFixture.h"
#include "kit/Theme.h"

#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

using namespace fv;

TabBlock read(const std::vector<std::string>& lines) {
    const auto block = TabBlock::read(lines, 0);
    EXPECT_TRUE(block.has_value());
    return block.value_or(TabBlock{});
}

// Every mark the drawing knows, on six strings, with words above.
TabBlock everyMark() {
    return read({
        "   PM-----|  let ring------",
        "e|-0-3h5p3---|-7b9-r7-----|-12~~~--|",
        "B|-1---5/7\\5-|-5b6--5b----|--x--t8-|",
        "G|-----7s5---|-(7)-<12>---|-5s7----|",
        "D|-2---------|--------9b12|--------|",
        "A|-3---------|------------|-h7-----|",
        "E|-----------|-^----------|--------|",
    });
}

class TabBlockViewTest : public ::testing::Test {
protected:
    TabBlockViewTest() {
        // The sheet's own surface, so the fret numbers' patches blend as they do on the page.
        QPalette palette = host.palette();
        palette.setColor(QPalette::Window, Theme::background());
        host.setPalette(palette);
        host.setAutoFillBackground(true);
    }
    TabBlockView* make(const TabBlock& block, double size, double width,
                       std::optional<TabCursor> cursor = {}) {
        auto* view = new TabBlockView(&host);
        view->setBlock(block);
        view->setDrawingSize(size);
        view->setAvailableWidth(width);
        view->setTabCursor(cursor);
        host.resize(std::max(view->width(), 10), std::max(view->height(), 10));
        return view;
    }
    QWidget host;
};

TEST_F(TabBlockViewTest, DrawsEveryMarkAsEngravedTab) {
    TabBlockView* view = make(everyMark(), 16, 900);
    const TabLayout layout = view->layout();
    ASSERT_EQ(layout.systems().size(), 1u);
    EXPECT_EQ(view->width(), int(std::ceil(layout.totalWidth())));
    const QImage image = test::look(*view, QStringLiteral("tab-every-mark"));

    // The string line runs between the marks and is hidden under a fret number's patch.
    const QColor background = image.pixelColor(1, 1);
    const auto at = [&](double x, double y) { return image.pixelColor(int(x * 2), int(y * 2)); };
    const double y = layout.stringY(3); // D: only a 2 at column 1
    const double empty = layout.labelWidth() + 6.5 * layout.column();
    EXPECT_NE(at(empty, y), background) << "a string line where the row is empty";
    EXPECT_GT(at(empty, y).lightness(), background.lightness());
    // Names are drawn left of the strings.
    bool nameInk = false;
    for (int x = 0; x < int(layout.labelWidth() * 2); ++x)
        nameInk = nameInk || image.pixelColor(x, int(layout.stringY(0) * 2)).lightness() > 120;
    EXPECT_TRUE(nameInk);
    EXPECT_EQ(view->accessibleName(), QStringLiteral("Tab, 6 strings"));
    EXPECT_TRUE(view->accessibleDescription().contains(QStringLiteral("e|-0-3h5p3")));
}

TEST_F(TabBlockViewTest, WrapsIntoSystemsAndShowsTheCursor) {
    TabBlock block = everyMark();
    for (int i = 0; i < 2; ++i)
        block.appendBar();
    TabBlockView* view = make(block, 16, 330, TabCursor{2, 50});
    const TabLayout layout = view->layout();
    ASSERT_EQ(layout.systems().size(), 3u);
    EXPECT_NEAR(view->height(), layout.totalHeight(), 1);
    const QImage image = test::look(*view, QStringLiteral("tab-three-systems-cursor"));

    // The cursor's fill in the accent colour, in the system that owns column 50.
    const int system = layout.systemOf({2, 50}).value();
    const ColumnRange r = layout.systems()[std::size_t(system)];
    const double x =
        layout.labelWidth() + (50 - r.lower + 0.2) * layout.column(); // beside the bar line there
    const double y = layout.systemTop(system) + layout.stringY(2) - 0.25 * layout.spacing();
    const QColor c = image.pixelColor(int(x * 2), int(y * 2));
    EXPECT_GT(c.red(), c.blue() + 30) << "the accent's warm tint under the cursor";

    // A click on that cell puts the cursor there.
    EXPECT_EQ(view->cursorAt({x, layout.systemTop(system) + layout.stringY(2)}), (TabCursor{2, 50}));
}

TEST_F(TabBlockViewTest, HostileBlocksDraw) {
    // Fewer names than strings, a size below 1, many strings, a run of digits, an empty block.
    TabBlock many;
    many.rows.assign(42, text::characters("-99999999999999999999999-|h~~b~r"));
    many.labels = {"e", "B"};
    for (double size : {0.0, 0.4, 30.0}) {
        TabBlockView* view = make(many, size, 200, TabCursor{41, 5});
        EXPECT_GT(view->height(), 0);
        test::look(*view, QStringLiteral("tab-hostile-%1").arg(size));
        delete view;
    }
    TabBlockView* empty = make(TabBlock{}, 16, 400, TabCursor{-1, 0});
    test::look(*empty, QStringLiteral("tab-empty"));
    EXPECT_EQ(empty->accessibleName(), QStringLiteral("Tab, 0 strings"));
}

} // namespace
