// The trim editor's rules: its clock, the opening handles, the window arithmetic, the handle buttons and
// magnifiers, the ticker's follow, the previews' ranges, the verdict's note and rows, the footer and the
// trim handed to the model.
#include "track/TrimRules.h"

#include <gtest/gtest.h>

namespace {

using fv::TrimJudgement;
using fv::TrimRegion;
namespace trim = fv::trim;
using View = trim::View;

TEST(TrimRulesTest, Clock) {
    struct Case {
        double seconds;
        bool tenths;
        const char* text;
    };
    // Times are cut, not rounded: 59.96 shows 59.9. A tiny allowance lets 2.99995 count as 3, but
    // it is too small to lift 3599.99. Negative times show as zero, and minutes run on past an
    // hour: 7265.3 is 121 minutes and 5.3 s.
    const Case cases[] = {
        {0, false, "0:00"},      {0, true, "0:00.0"},        {-3, false, "0:00"},
        {-3, true, "0:00.0"},    {83.45, false, "1:23"},     {83.45, true, "1:23.4"},
        {59.96, true, "0:59.9"}, {2.99995, false, "0:03"},   {3599.99, false, "59:59"},
        {3600, false, "60:00"},  {0.05, true, "0:00.0"},     {0.1, true, "0:00.1"},
        {0.99, false, "0:00"},   {7265.3, true, "121:05.3"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(trim::clock(c.seconds, c.tenths).toStdString(), c.text) << c.seconds << " " << c.tenths;
}

TEST(TrimRulesTest, OpeningHandlesTrimmedAndChanged) {
    EXPECT_EQ(trim::openingHandles(60, std::nullopt), (TrimRegion{0, 60}));
    EXPECT_EQ(trim::openingHandles(60, TrimRegion{5, 50}), (TrimRegion{5, 50}));
    // A stored trim from a longer decoding: the start keeps half a second before the end.
    EXPECT_EQ(trim::openingHandles(60, TrimRegion{59.8, 70}), (TrimRegion{59.5, 60}));

    EXPECT_FALSE(trim::isTrimmed(0, 60, 60));
    // A handle within 0.01 s of its end of the file counts as being on it; 0.011 is already a
    // trim.
    EXPECT_FALSE(trim::isTrimmed(0.01, 59.99, 60));
    EXPECT_TRUE(trim::isTrimmed(0.011, 60, 60));
    EXPECT_TRUE(trim::isTrimmed(0, 59.98, 60));

    // With no stored trim the handles are compared with the whole file, otherwise with the stored
    // trim, each end by the same 0.01 s.
    EXPECT_FALSE(trim::changed(0, 60, 60, std::nullopt));
    EXPECT_TRUE(trim::changed(0.02, 60, 60, std::nullopt));
    EXPECT_FALSE(trim::changed(5, 50, 60, TrimRegion{5.005, 50.01}));
    EXPECT_TRUE(trim::changed(5, 50, 60, TrimRegion{5, 50.02}));
    // A stored end past the decoded end counts as the end.
    EXPECT_FALSE(trim::changed(5, 60, 60, TrimRegion{5, 70}));
}

TEST(TrimRulesTest, WindowArithmetic) {
    // A handle button from the whole view opens a 10 s window centred on the handle.
    EXPECT_EQ(trim::onHandle({1, 0}, 100, 300), (View{30, 95}));
    // Centring 10 s on 2 would start the window at -3, so it is held at 0. On 299 it would start
    // at 294, and the last place for it is 290.
    EXPECT_EQ(trim::onHandle({1, 0}, 2, 300), (View{30, 0})) << "held at the start of the file";
    EXPECT_EQ(trim::onHandle({1, 0}, 299, 300), (View{30, 290})) << "held at the end";
    // At zoom 4 the window is 300 / 4 = 75 s long, and 200 - 37.5 = 162.5.
    EXPECT_EQ(trim::onHandle({4, 10}, 200, 300), (View{4, 162.5})) << "zoomed: only the window moves";
    EXPECT_EQ(trim::onHandle({1, 0}, 3, 6), (View{1, 0})) << "a short file stays whole";

    // The smallest window is two seconds, so 6 s allow a zoom of 3. A file of 1.5 s would give
    // less than 1 and is held to 1.
    EXPECT_DOUBLE_EQ(trim::maxZoom(6), 3);
    EXPECT_DOUBLE_EQ(trim::maxZoom(1.5), 1);
    EXPECT_TRUE(trim::canZoomIn(2.98, 6));
    // Within 0.01 of the largest zoom counts as having reached it, so a zoom just short of the
    // limit does not keep the button alive. Being zoomed in has the same slack above 1.
    EXPECT_FALSE(trim::canZoomIn(2.99, 6));
    EXPECT_FALSE(trim::canZoomIn(1, 1.5));
    EXPECT_FALSE(trim::zoomedIn(1.01));
    EXPECT_TRUE(trim::zoomedIn(1.02));
    // The anchor at 3 is in the middle of the 6 s view and stays there: the window is now 2 s long
    // and starts at 3 - 1 = 2.
    EXPECT_EQ(trim::setZoom({1, 0}, 100, 3, 6), (View{3, 2})) << "held to the largest zoom";
    EXPECT_EQ(trim::setZoom({2, 10}, 0.2, 15, 60), (View{1, 0})) << "held to the whole file";

    EXPECT_EQ(trim::zoomText(1).toStdString(), "1.0×");
    EXPECT_EQ(trim::zoomText(9.949).toStdString(), "9.9×");
    // From 9.95 on the decimal is dropped, so rounding never produces 10.0.
    EXPECT_EQ(trim::zoomText(9.95).toStdString(), "10×");
    EXPECT_EQ(trim::zoomText(48.4).toStdString(), "48×");

    // setZoom keeps the time where it was on screen.
    const View z = trim::setZoom({2, 10}, 4, 20, 60); // 20 s at a third of a 30 s window
    // The new window is 60 / 4 = 15 s, and a third of it is 5, so it starts at 20 - 5 = 15.
    EXPECT_DOUBLE_EQ(z.zoom, 4);
    EXPECT_DOUBLE_EQ((20 - z.origin) / 15, (20 - 10) / 30.0);

    // pan stops at both ends.
    EXPECT_EQ(trim::pan({4, 10}, -30, 60), (View{4, 0}));
    // The last origin is the file's length less the window's: 60 - 15 = 45.
    EXPECT_EQ(trim::pan({4, 10}, 100, 60), (View{4, 45}));
    EXPECT_EQ(trim::pan({4, 10}, 5, 60), (View{4, 15}));

    // A step in with the focused handle in view first moves half-way to centring it.
    const View in = trim::step({2, 0}, 2, 10, 60); // window 0…30, centre 15: moved to 0 (held), anchor 10
    // Half-way to centring would be an origin of -2.5, held at 0. The handle then sits a third in,
    // so the new 15 s window starts at 5.
    EXPECT_DOUBLE_EQ(in.zoom, 4);
    EXPECT_DOUBLE_EQ(in.origin, 10 - 15 * (10.0 / 30));
    // The handle is 11 s before the centre, so the window first moves back by 5.5 to 14.5. Zooming
    // about the handle from there starts the new window at 19.25.
    const View moved = trim::step({2, 20}, 2, 24, 60); // window 20…50, centre 35: origin 14.5
    EXPECT_DOUBLE_EQ(moved.origin, 24 - 15 * ((24 - 14.5) / 30));
    // The handle outside the window: anchored on the centre, not moved first.
    const View centre = trim::step({2, 20}, 2, 5, 60);
    // Half of the new 15 s window before the centre at 35, which gives 27.5. The handle at 5 has
    // no say in it.
    EXPECT_DOUBLE_EQ(centre.origin, 35 - 7.5);
    // Zooming out keeps the handle in place.
    const View out = trim::step({4, 20}, 0.5, 25, 60);
    EXPECT_DOUBLE_EQ(out.zoom, 2);
    // The handle is a third into the 15 s window and stays a third into the 30 s one: 25 - 10 =
    // 15. No move toward the centre comes first.
    EXPECT_DOUBLE_EQ(out.origin, 25 - 30 * (5 / 15.0));

    EXPECT_TRUE(trim::handleTenths({2, 0}, 100));
    EXPECT_FALSE(trim::handleTenths({1, 0}, 60));
    EXPECT_EQ(trim::centredOn({4, 0}, 30, 60), (View{4, 22.5}));
    // Centring would start the window at 51.5, past its last place.
    EXPECT_EQ(trim::centredOn({4, 0}, 59, 60), (View{4, 45}));
}

TEST(TrimRulesTest, TheTickerFollowsThePlayheadOnlyWhileZoomed) {
    struct Case {
        View view;
        double position;
        View expected;
    };
    // The file is 60 s long, so zoom 4 shows 15 s, here from 10 to 25, and a tenth of that is 1.5:
    // 26 - 1.5 = 24.5 and 5 - 1.5 = 3.5. For 59 the result would be 57.5, held to 45.
    const Case cases[] = {
        {{4, 10}, 20, {4, 10}},   // inside the window
        {{4, 10}, 26, {4, 24.5}}, // past it: a tenth of the 15 s span in
        {{4, 10}, 5, {4, 3.5}},   // before it
        {{4, 10}, 59, {4, 45}},   // near the end the window stops at its last place
        {{1, 0}, 80, {1, 0}},     // the whole file never moves
    };
    for (const Case& c : cases)
        EXPECT_EQ(trim::follow(c.view, c.position, 60), c.expected) << c.position;
}

TEST(TrimRulesTest, PreviewRanges) {
    EXPECT_EQ(trim::previewRange(trim::Preview::result, 3, 50), (TrimRegion{3, 50}));
    // Each end is heard for four seconds inside the kept part: from 3 to 7, and from 50 - 4 = 46
    // to 50.
    EXPECT_EQ(trim::previewRange(trim::Preview::start, 3, 50), (TrimRegion{3, 7}));
    EXPECT_EQ(trim::previewRange(trim::Preview::end, 3, 50), (TrimRegion{46, 50}));
    // Under four seconds kept: both ends play all of it.
    EXPECT_EQ(trim::previewRange(trim::Preview::start, 3, 6), (TrimRegion{3, 6}));
    EXPECT_EQ(trim::previewRange(trim::Preview::end, 3, 6), (TrimRegion{3, 6}));
}

TEST(TrimRulesTest, TheNoteRowsAndFooter) {
    // The fields are the share of the sound kept, the seconds of sound removed and whether that
    // makes a different piece.
    const TrimJudgement small{1, 0, false};
    const TrimJudgement different{0.7, 3, true};
    const QString take = QStringLiteral("Take");
    struct Case {
        const char* what;
        bool changed, trimmed;
        TrimJudgement judgement;
        bool asNew;
        const char* symbol;
        trim::NoteTint tint;
        const char* text;
    };
    // Without a change the verdict and the pick play no part; only trimmed chooses between the
    // first two notes. After a change the verdict sets symbol and tint, and the pick sets how the
    // text ends.
    const Case cases[] = {
        {"untouched", false, false, small, false, "checkmark.circle", trim::NoteTint::secondary,
         "The whole file is played. Drag a handle to trim it."},
        {"the stored trim", false, true, small, false, "checkmark.circle", trim::NoteTint::secondary,
         "This is the trim “Take” has now."},
        {"different, new", true, true, different, true, "scissors", trim::NoteTint::accent,
         "This keeps 70% of what sounds in the track, so it is a different piece of it. It will be saved as "
         "a "
         "new track, and “Take” stays as it is."},
        {"different, this track", true, true, different, false, "scissors", trim::NoteTint::accent,
         "This keeps 70% of what sounds in the track, so it is a different piece of it. “Take” itself will "
         "be "
         "trimmed: give it a name that still fits."},
        {"small, new", true, true, small, true, "checkmark.circle.fill", trim::NoteTint::ok,
         "A small trim, saved as a new track because you asked for one. “Take” stays as it is."},
        {"small, this track", true, true, small, false, "checkmark.circle.fill", trim::NoteTint::ok,
         "A small trim. “Take” stays the same track, under the same name, for every song that uses it."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const trim::TrimNote n = trim::note(c.changed, c.trimmed, c.judgement, c.asNew, take);
        EXPECT_EQ(n.symbol.toStdString(), c.symbol);
        EXPECT_EQ(n.tint, c.tint);
        EXPECT_EQ(n.text.toStdString(), c.text);
    }
    // 0.695 rounds half away from zero.
    EXPECT_TRUE(trim::note(true, true, {0.695, 3, true}, true, take).text.contains(QStringLiteral("70%")));

    // No pick follows the verdict; a pick either way overrides it.
    EXPECT_TRUE(trim::savesAsNew(std::nullopt, different));
    EXPECT_FALSE(trim::savesAsNew(false, different));
    EXPECT_TRUE(trim::savesAsNew(true, small));

    using Rows = trim::OutcomeRows;
    // Nothing changed means no rows, even though the other arguments ask for them.
    EXPECT_EQ(trim::outcomeRows(false, true, different, true, true), Rows{});
    EXPECT_EQ(trim::outcomeRows(true, false, small, true, true), (Rows{true, false, false, false}));
    // A different piece needs a name even when it stays this track. The song line is left out, as
    // it belongs to a new track.
    EXPECT_EQ(trim::outcomeRows(true, false, different, true, true), (Rows{true, true, true, false}));
    // A small trim gets a name too once it becomes a new track.
    EXPECT_EQ(trim::outcomeRows(true, true, small, false, true), (Rows{true, true, false, true}));

    struct FooterCase {
        const char* what;
        bool shape, changed, trimmed, asNew, clip;
        bool deleteShown, saveShown, saveEnabled;
        const char* title;
    };
    // No shape outranks everything else and leaves the footer empty. Delete needs a changed trim
    // of a clip kept as the same track. The whole file can't be saved as a new track, but it can
    // be saved in place, because that removes a stored trim.
    const FooterCase footers[] = {
        {"reading or a problem", false, true, true, false, true, false, false, false, ""},
        {"small trim of a clip", true, true, true, false, true, true, true, true, "Save Trim"},
        {"the player's own file", true, true, true, false, false, false, true, true, "Save Trim"},
        {"a new track", true, true, true, true, true, false, true, true, "Save as a New Track"},
        {"a new track of the whole file", true, true, false, true, true, false, true, false,
         "Save as a New Track"},
        {"handles on the stored trim", true, false, true, false, true, false, true, false, "Save Trim"},
        {"the whole file again, stored trim removed", true, true, false, false, true, false, true, true,
         "Save Trim"},
    };
    for (const FooterCase& c : footers) {
        SCOPED_TRACE(c.what);
        const trim::TrimFooter f = trim::footer(c.shape, c.changed, c.trimmed, c.asNew, c.clip);
        EXPECT_EQ(f.deleteShown, c.deleteShown);
        EXPECT_EQ(f.saveShown, c.saveShown);
        EXPECT_EQ(f.saveEnabled, c.saveEnabled);
        EXPECT_EQ(f.saveTitle.toStdString(), c.title);
    }
}

TEST(TrimRulesTest, TheTrimHandedToTheModel) {
    const QString name = QStringLiteral("Intro - 00:52");
    // The name and the unticked song are both passed in, but neither row is shown for a small trim
    // of the same track, so neither may affect the result.
    const fv::TrimSave small = trim::saveOf(10, 70, {1, 0, false}, false, name, false, false);
    EXPECT_EQ(small.region, (TrimRegion{10, 70}));
    EXPECT_FALSE(small.asNewTrack);
    EXPECT_EQ(small.name, std::nullopt) << "nobody was asked for a name";
    EXPECT_TRUE(small.keepSong) << "the tick was not shown";
    // The same arguments saved as a new track: now both rows are shown, so the name and the
    // unticked song count.
    const fv::TrimSave fresh = trim::saveOf(10, 70, {1, 0, false}, true, name, false, false);
    EXPECT_EQ(fresh.name, name);
    EXPECT_FALSE(fresh.keepSong);
    EXPECT_TRUE(trim::saveOf(10, 70, {0.5, 3, true}, false, name, true, true).permanent);

    EXPECT_EQ(trim::keepSongLabel(QStringLiteral("Intro"), QStringLiteral("Band")).toStdString(),
              "Still from “Intro” by Band");
    EXPECT_EQ(trim::keepSongLabel(QStringLiteral("Intro"), std::nullopt).toStdString(), "Still from “Intro”");
    // Both lengths use the clock without tenths, so 61 reads 1:01 and 30.5 is cut to 0:30.
    EXPECT_EQ(
        trim::deleteMessage(QStringLiteral("Take"), 61, 30.5).toStdString(),
        "“Take” will keep only the 1:01 between the handles. The other 0:30 is deleted from the file and "
        "can't be brought back.");
}

} // namespace
