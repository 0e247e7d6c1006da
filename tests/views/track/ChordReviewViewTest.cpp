// The chord review sheet on a silent model: what it shows for a suggestion, half and double time, the
// notes, and what keeping or dropping the chords leaves in the song; pictures into FRETVANE_SHOTS.
#include "ModelTestSupport.h"

#include "core/AppModel.h"
#include "core/Localization.h"
#include "kit/DarkTheme.h"
#include "track/ChordReviewView.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace fv {
namespace {

using test::drainEvents;

// Each bar lasts two seconds whatever the tempo says, and the chords go round G, D, Em, C, so
// found(90, 4) reads "G | D | Em | C" with bars starting at 0, 2, 4 and 6. A negative cents value
// means the track is flat.
ChordSuggestion found(double bpm, int bars, double cents = 0, QString name = QStringLiteral("Jam")) {
    ChordSuggestion s;
    s.trackPath = QStringLiteral("/music/") + name + QStringLiteral(".wav");
    s.trackName = name;
    s.bpm = bpm;
    s.tuningCents = cents;
    const char* names[] = {"G", "D", "Em", "C"};
    for (int i = 0; i < bars; ++i)
        s.bars.push_back({i * 2.0, i * 2.0 + 2, {*Chord::parse(names[i % 4])}});
    return s;
}

class ChordReviewViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        installTranslations(QStringLiteral("none"));
        AppServices s;
        s.createEngine = [] { return test::sharedEngine(); };
        // Settings and data go under the temporary directory, so a run neither reads nor changes
        // the files of the person running it.
        s.settingsFile = dir.filePath(QStringLiteral("config/Fretvane.ini"));
        s.dataFolder = dir.filePath(QStringLiteral("data"));
        s.clock = std::make_shared<test::ManualClock>();
        model = std::make_unique<AppModel>(false, s);
        // The palette belongs to the whole application, so it is kept before the dark theme
        // replaces it and put back in TearDown for the tests that follow.
        palette = QApplication::palette();
        applyDarkTheme(*qApp);
    }
    void TearDown() override {
        // The sheet was built on *model and sits on host, so the widgets go before the model they
        // refer to.
        host.reset();
        model.reset();
        drainEvents();
        QApplication::setPalette(palette);
    }

    // The sheet on a window, opened by the model's suggestion.
    ChordReviewView& review(const ChordSuggestion& suggestion) {
        // A second call in the same test replaces the host and with it the earlier sheet, so
        // pointers found before the call must not be used after it.
        host = std::make_unique<QWidget>();
        host->setAttribute(Qt::WA_DontShowOnScreen);
        host->resize(900, 700);
        host->show();
        // The sheet exists before the suggestion is set, so what opens it is the change in the
        // model, as in the running application.
        sheet = new ChordReviewSheet(*model, host.get());
        model->chordSuggestion = suggestion;
        drainEvents();
        return *sheet->view();
    }
    // Hidden widgets are passed over, so nullptr means "not shown" whether the widget is hidden or
    // absent. The tests for a missing warning or note rest on this.
    template <class W = QWidget> W* find(const char* name) {
        for (W* w : sheet->view()->findChildren<W*>(QString::fromLatin1(name)))
            if (w->isVisibleTo(sheet->view())) return w;
        return nullptr;
    }
    void type(const QString& text) {
        find<QPlainTextEdit>("ReviewText")->setPlainText(text);
        drainEvents();
    }
    void shoot(const char* name) {
        const QByteArray folder = qgetenv("FRETVANE_SHOTS");
        if (folder.isEmpty()) return;
        QWidget* view = sheet->view();
        // Twice the size in pixels with a ratio of 2 gives a picture at two pixels per point.
        QImage picture(view->size() * 2, QImage::Format_ARGB32_Premultiplied);
        picture.setDevicePixelRatio(2);
        view->render(&picture);
        picture.save(QString::fromUtf8(folder) + QLatin1Char('/') + QString::fromUtf8(name));
    }

    QTemporaryDir dir;
    std::unique_ptr<AppModel> model;
    std::unique_ptr<QWidget> host;
    ChordReviewSheet* sheet = nullptr;
    QPalette palette;
};

TEST_F(ChordReviewViewTest, WhatTheSheetShowsAndHalfTime) {
    review(found(90, 4, -15));
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->view()->width(), ChordReviewView::kWidth);
    EXPECT_EQ(find<QLabel>("ReviewTitle")->text(), QStringLiteral("Chords found in “Jam”"));
    EXPECT_EQ(find<QLabel>("ReviewTempo")->text(), QStringLiteral("90 bpm · 4/4 · 4 bars"));
    EXPECT_EQ(find<QPlainTextEdit>("ReviewText")->toPlainText(), QStringLiteral("G | D | Em | C"));
    ASSERT_NE(find<QLabel>("TuningText"), nullptr);
    EXPECT_TRUE(find<QLabel>("TuningText")->text().contains(QStringLiteral("15 cents flat")));
    EXPECT_EQ(find("BarCountWarning"), nullptr);
    EXPECT_EQ(find("ReplacesNote"), nullptr) << "the song has no progression";
    shoot("review.png");

    // Three bars typed against the four found bring the warning.
    type(QStringLiteral("G | D | Em"));
    ASSERT_NE(find<QLabel>("BarCountWarning"), nullptr);
    EXPECT_TRUE(find<QLabel>("BarCountWarning")
                    ->text()
                    .startsWith(QStringLiteral("There are 3 bars typed and 4 found")));
    // The text still has three bars, yet the warning goes when the box is clicked. The second
    // click puts the box back before half time is tried.
    find<QCheckBox>("FollowTrack")->click();
    EXPECT_EQ(find("BarCountWarning"), nullptr);
    find<QCheckBox>("FollowTrack")->click();

    // Half time halves the tempo and joins bars in pairs: 90 bpm and four bars become 45 bpm and
    // two bars of two chords. The text is written anew from the suggestion, so the three typed
    // bars are gone.
    QTest::mouseClick(find("HalfTime"), Qt::LeftButton);
    EXPECT_EQ(find<QLabel>("ReviewTempo")->text(), QStringLiteral("45 bpm · 4/4 · 2 bars"));
    EXPECT_EQ(find<QPlainTextEdit>("ReviewText")->toPlainText(), QStringLiteral("G D | Em C"))
        << "edits dropped";
    EXPECT_FALSE(find("HalfTime")->isEnabled());
    EXPECT_TRUE(find("DoubleTime")->isEnabled());
    EXPECT_EQ(find("BarCountWarning"), nullptr);

    // Blank text and words that are no chords both leave nothing to use.
    type(QStringLiteral("  "));
    EXPECT_FALSE(find("UseChords")->isEnabled());
    type(QStringLiteral("hello there"));
    EXPECT_FALSE(find("UseChords")->isEnabled());
}

TEST_F(ChordReviewViewTest, UseHandsTheReviewedChordsToTheSong) {
    // A progression set beforehand makes the note about replacing it appear, which the first test
    // finds missing.
    model->chordBook.setProgression("A | E");
    review(found(90, 4));
    ASSERT_NE(find<QLabel>("ReplacesNote"), nullptr);
    EXPECT_EQ(find<QLabel>("ReplacesNote")->text(),
              QStringLiteral("This replaces the progression the song has now."));
    QTest::mouseClick(find("HalfTime"), Qt::LeftButton);
    // Three bars are typed against two half-time bars. The mismatch does not stop the chords from
    // being used.
    type(QStringLiteral("G D | Em C | Am"));
    QTest::mouseClick(find("UseChords"), Qt::LeftButton);
    drainEvents();
    EXPECT_EQ(model->chordSuggestion(), std::nullopt);
    EXPECT_FALSE(sheet->isVisible());
    const Progression& p = model->chordBook.progression();
    EXPECT_EQ(p.text, "G D | Em C | Am");
    EXPECT_EQ(p.bpm, 45);
    // The two-second bars joined in pairs run 0 to 4 and 4 to 8, so their starts are 0 and 4. The
    // third typed bar, Am, gets no time of its own.
    EXPECT_EQ(p.barTimes, (std::vector<double>{0, 4})) << "the half-time bars";

    // Dropped with Escape: the progression stays.
    review(found(120, 2));
    // Something is changed in the sheet first, so Escape has an edit to throw away.
    find<QCheckBox>("FollowTrack")->click();
    QTest::keyClick(sheet, Qt::Key_Escape);
    drainEvents();
    EXPECT_EQ(model->chordSuggestion(), std::nullopt);
    EXPECT_EQ(model->chordBook.progression().text, "G D | Em C | Am");
}

TEST_F(ChordReviewViewTest, ALongTitleKeepsItsEnds) {
    const QString name = QStringLiteral("Beginning of a very long track name ") +
                         QString(80, QLatin1Char('x')) + QStringLiteral(" and its end");
    review(found(200, 1, 0, name));
    const QString shown = find<QLabel>("ReviewTitle")->text();
    EXPECT_TRUE(shown.startsWith(QStringLiteral("Chords found in “Beginning"))) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(QStringLiteral("its end”"))) << shown.toStdString();
    // U+2026 is the ellipsis: the name is shortened in its middle, so both the beginning and the
    // end stay readable.
    EXPECT_TRUE(shown.contains(QChar(0x2026)));
    EXPECT_FALSE(find("DoubleTime")->isEnabled());
    EXPECT_FALSE(find("HalfTime")->isEnabled()) << "one bar";
    // A new suggestion brings a fresh review.
    model->chordSuggestion = found(100, 3);
    drainEvents();
    EXPECT_EQ(find<QLabel>("ReviewTempo")->text(), QStringLiteral("100 bpm · 4/4 · 3 bars"));
}

} // namespace
} // namespace fv
