// The tuner panel in the window: closing it, choosing the instrument and the tuning with its controls,
// the string lock and the custom-tuning arrows, the status line's fixes, what the reading paints, and
// end to end a tone played into the simulated input read back from the open panel.
#include "ModelTestSupport.h"

#include "core/Localization.h"
#include "hal/SimBackend.h"
#include "kit/DarkTheme.h"
#include "kit/Theme.h"
#include "tuner/TunerView.h"
#include "window/ContentView.h"
#include "window/Snapshot.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

using fv::AppModel;
using fv::ContentView;
using fv::TunerEar;
using fv::TunerInstrument;
using fv::TunerOverlay;
using fv::test::drainEvents;
using fv::test::sharedEngine;
using fv::test::spinUntil;

// Sends the press and release straight to w, with the position in w's own coordinates, so the
// window's search for the widget under the pointer is skipped and a hidden widget can be clicked
// too. sendEvent returns after the handlers have run, which is why tests can read the model on the
// next line.
void click(QWidget* w, QPointF at) {
    QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    // On the release the left button is the one that changed but is no longer held, so the held
    // state is NoButton. Qt reports a real release the same way.
    QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(w, &release);
}

void click(QWidget* w) {
    // The centre is taken in floating point: a 520-wide widget gives 260, where QRect::center
    // would round to 259.
    click(w, QRectF(w->rect()).center());
}

// Each test gets a fresh fixture. A test calls make() before open(), because the content is built
// on *model, and drives the panel by clicks or by setting model properties, then checks the other
// side.
class TunerViewTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    void TearDown() override {
        // The content goes first because it was built on *model. The engine is shared by the tests
        // and outlives the model, so it is stopped here, and queued events are drained before the
        // next test begins.
        content.reset();
        model.reset();
        vn_engine_stop(sharedEngine());
        drainEvents();
    }

    // Builds a model whose settings, data and music paths lie in the temporary folder. A second
    // call constructs the new model before the old one is destroyed, and content still open would
    // then refer to the destroyed model, so tests that loop reset the content first.
    AppModel& make(bool persists = false) {
        fv::AppServices s;
        // Every model made here is handed the same engine, so two models must not be expected to
        // have separate engine states.
        s.createEngine = [] { return sharedEngine(); };
        s.settingsFile = dir.filePath(QStringLiteral("config/Fretvane.ini"));
        s.dataFolder = dir.filePath(QStringLiteral("data"));
        s.musicFolder = dir.filePath(QStringLiteral("Music"));
        s.clock = clock;
        model = std::make_unique<AppModel>(persists, s);
        return *model;
    }

    // The window's content, shown off screen, with the tuner open.
    TunerOverlay& open(ContentView::Kind kind = ContentView::Kind::window) {
        content = std::make_unique<ContentView>(*model, kind);
        // 1280 by 956 points is the size the position checks build on: a 520-wide centred panel
        // starts at x 380, which leaves (10, 10) on the backdrop.
        content->resize(1280, 956);
        content->show();
        model->showTuner = true;
        auto* overlay = qobject_cast<TunerOverlay*>(content->panel(QStringLiteral("TunerOverlay")));
        EXPECT_NE(overlay, nullptr);
        // Setting showTuner is only the request. The wait makes sure the panel is visible before a
        // test clicks in it.
        EXPECT_TRUE(spinUntil([&] { return overlay->isVisible(); }));
        return *overlay;
    }

    // A reading as the tuner model holds it.
    void hear(const char* note, int octave, float cents, float hz, int target, std::optional<int> string) {
        // target is a MIDI note number, such as 45 for A2, and string is an index from 0 in the
        // row's order, not the player's string number. hasPitch is set last, so the first reading
        // becomes a pitch with its other fields already filled in.
        fv::TunerModel& t = model->tuner;
        t.note = QString::fromUtf8(note);
        t.octave = octave;
        t.cents = cents;
        t.frequency = hz;
        t.target = target;
        t.string = string;
        t.hasPitch = true;
    }

    // Joins name and octave to text such as "E2", in the order of the buttons. Index 0 is the
    // highest-numbered string, string 6 on a guitar.
    static std::vector<QString> labels(const fv::StringRow& row) {
        std::vector<QString> out;
        for (const fv::StringButton* b : row.buttons())
            out.push_back(b->noteName() + b->octave());
        return out;
    }

    // Declared before the model and the content, so it is destroyed, and its folder removed, after
    // both of them.
    QTemporaryDir dir;
    std::shared_ptr<fv::test::ManualClock> clock = std::make_shared<fv::test::ManualClock>();
    std::unique_ptr<AppModel> model;
    std::unique_ptr<ContentView> content;
};

// Each way of closing must clear model->showTuner within the event itself. Hiding the panel may
// come later, so that is waited for separately.
TEST_F(TunerViewTest, EscapeTheCloseButtonAndTheBackdropCloseThePanelButAClickInsideDoesNot) {
    make();
    TunerOverlay& overlay = open();
    EXPECT_EQ(overlay.geometry(), content->rect()); // the backdrop covers the whole window
    // The overlay covers the content from its origin, so this rectangle can be compared with the
    // content's coordinates without mapping.
    const QRect panel = overlay.panelRect();
    EXPECT_EQ(panel.width(), 520);
    EXPECT_EQ(panel.center().x(), content->rect().center().x());

    // Inside the panel, on no control: stays open.
    click(&overlay, panel.topLeft() + QPoint(8, 8));
    EXPECT_TRUE(model->showTuner());

    // The panel spans x 380 to 899 here, so this point is on the backdrop.
    click(&overlay, QPointF(10, 10));
    EXPECT_FALSE(model->showTuner());
    EXPECT_TRUE(spinUntil([&] { return overlay.isHidden(); }));

    model->showTuner = true;
    ASSERT_TRUE(spinUntil([&] { return overlay.isVisible(); }));
    // Escape through the window's shortcut, wherever the focus is.
    content->activateWindow();
    // Qt matches window shortcuts against the active window, so without this wait the key press
    // could come too early and close nothing.
    ASSERT_TRUE(QTest::qWaitForWindowActive(content.get()));
    // Focus is put on the content, not on the panel, so that the key has to work through the
    // shortcut.
    content->setFocus();
    QTest::keyClick(content.get(), Qt::Key_Escape);
    EXPECT_FALSE(model->showTuner());
    model->showTuner = true;
    // And Escape pressed on the panel itself.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // sendEvent hands the key to the overlay without consulting the shortcuts, so this checks the
    // overlay's own key handling.
    QApplication::sendEvent(&overlay, &escape);
    EXPECT_FALSE(model->showTuner());

    model->showTuner = true;
    click(overlay.closeButton());
    EXPECT_FALSE(model->showTuner());
}

// With the MIDI-learn banner showing too, Escape is shared: each press closes one of the two.
TEST_F(TunerViewTest, EscapeClosesTheTunerAndTheLearnBannerOneAtATime) {
    make();
    open();
    model->midiLearnTarget = fv::MIDITarget::param(QStringLiteral("amp.gain"));
    content->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(content.get()));
    content->setFocus();
    // Counts what is still open, from 2 down to 0. The test requires one closing per press but
    // leaves open which of the two goes first.
    auto openCount = [&] { return int(model->showTuner()) + int(model->midiLearnTarget().has_value()); };
    ASSERT_EQ(openCount(), 2);
    QTest::keyClick(content.get(), Qt::Key_Escape);
    EXPECT_EQ(openCount(), 1);
    QTest::keyClick(content.get(), Qt::Key_Escape);
    EXPECT_EQ(openCount(), 0);
}

// Browsing and editing are states of the overlay, not of the model, so they would last from one
// showing to the next if opening did not reset them.
TEST_F(TunerViewTest, EveryShowingStartsWithTheReadingNotTheListOrTheEditor) {
    make();
    TunerOverlay& overlay = open();
    click(overlay.tuningButton());
    // While the list is open the string row is hidden, but the event is sent to the pencil
    // directly. That puts both states on at once, so one reopening can show that both are cleared.
    click(overlay.stringRow()->pencil());
    EXPECT_TRUE(overlay.browsing());
    EXPECT_TRUE(overlay.editing());
    EXPECT_TRUE(overlay.tuningList()->isVisible());
    EXPECT_FALSE(overlay.gauge()->isVisible());
    EXPECT_TRUE(overlay.earStatus()->isVisible()); // audio is off: the status still shows

    model->showTuner = false;
    ASSERT_TRUE(spinUntil([&] { return overlay.isHidden(); }));
    model->showTuner = true;
    // No events are processed after the flag is set, so the reset has to happen as part of showing
    // the panel, before a stale list could be painted.
    EXPECT_FALSE(overlay.browsing());
    EXPECT_FALSE(overlay.editing());
    EXPECT_FALSE(overlay.tuningList()->isVisible());
    EXPECT_TRUE(overlay.gauge()->isVisible());
}

TEST_F(TunerViewTest, ChoosingAnInstrumentAndATuningInTheControlsChangesTheModel) {
    struct Case {
        TunerInstrument instrument;
        const char* tuning;
        size_t rows; // built-in tunings and the chromatic one
        std::vector<QString> strings;
    };
    // The guitar comes last because the model starts with it: the first click is then a real
    // change, and bass is left with a choice that can be checked after the loop.
    const Case cases[] = {
        {TunerInstrument::bass, "five", 9, {"B0", "E1", "A1", "D2", "G2"}},
        {TunerInstrument::ukulele, "low-g", 5, {"G3", "C4", "E4", "A4"}},
        {TunerInstrument::guitar, "dadgad", 15, {"D2", "A2", "D3", "G3", "A3", "D4"}},
    };
    make();
    TunerOverlay& overlay = open();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(fv::rawValue(c.instrument)));
        fv::InstrumentSwitch* instruments = overlay.instrumentSwitch();
        // The switch is one widget that holds a button area for each instrument, so the click is
        // aimed at the centre of the wanted area.
        click(instruments, instruments->buttonRect(c.instrument).center());
        EXPECT_EQ(model->tunerSettings().instrument, c.instrument);

        click(overlay.tuningButton());
        ASSERT_TRUE(overlay.browsing());
        EXPECT_TRUE(overlay.tuningList()->isVisible());
        EXPECT_FALSE(overlay.stringRow()->isVisible());
        const auto& rows = overlay.tuningList()->rows();
        ASSERT_EQ(rows.size(), c.rows);
        EXPECT_EQ(rows.back()->tuning().id, "chromatic");
        // Nothing has been chosen for this instrument yet, so the first row, its default tuning,
        // is the selected one.
        EXPECT_TRUE(rows.front()->selected());
        // Rows are 32 points high and the list stops growing at 336: 9 rows give 288, 5 give 160,
        // and the guitar's 15 would need 480, so they are cut to 336 and scroll.
        EXPECT_EQ(overlay.tuningList()->scrollArea()->height(), std::min(32 * int(c.rows), 336));

        fv::TuningRow* row = nullptr;
        for (fv::TuningRow* r : rows)
            if (r->tuning().id == c.tuning) row = r;
        // The row is found by the tuning's id, not by position or title. Stopping here keeps a
        // missing id from becoming a click on a null pointer.
        ASSERT_NE(row, nullptr);
        click(row);
        EXPECT_EQ(model->tunerSettings().tuning().id, c.tuning);
        EXPECT_FALSE(overlay.browsing()); // choosing closes the list
        // The string row is read after queued events have run, so that its buttons match the new
        // tuning.
        drainEvents();
        EXPECT_TRUE(overlay.stringRow()->isVisible());
        EXPECT_EQ(labels(*overlay.stringRow()), c.strings);
    }
    // Each instrument kept its own choice.
    click(overlay.instrumentSwitch(), overlay.instrumentSwitch()->buttonRect(TunerInstrument::bass).center());
    // The loop ended on guitar with "dadgad". Going back to bass must bring back "five", not the
    // default and not the guitar's choice.
    EXPECT_EQ(model->tunerSettings().tuning().id, "five");

    // The chromatic tuning has no strings to show.
    model->selectTuning(QStringLiteral("chromatic"));
    EXPECT_FALSE(overlay.stringRow()->isVisible());
    // The prompt asks for a note here, where tunings with strings ask for a string.
    EXPECT_EQ(overlay.readout()->text(), QStringLiteral("Play a single note"));
}

// The model holds the locked string as an optional index. Empty means that the tuner follows
// whatever is played.
TEST_F(TunerViewTest, AClickOnAStringLocksTheTunerToItAndASecondClickReleasesIt) {
    make();
    TunerOverlay& overlay = open();
    fv::StringRow& row = *overlay.stringRow();
    ASSERT_EQ(labels(row), (std::vector<QString>{"E2", "A2", "D3", "G3", "B3", "E4"}));
    EXPECT_EQ(row.buttons().front()->accessibleName(), QStringLiteral("String 6, E2"));
    EXPECT_EQ(row.buttons().back()->accessibleName(), QStringLiteral("String 1, E4"));
    const QString follows =
        QStringLiteral("Follows whichever string you play. Click a string to tune to that one only.");
    EXPECT_EQ(row.caption()->text(), follows);

    fv::StringButton* low = row.buttons().front();
    // The button takes clicks by its round shape, not its rectangle, so a press in the corner must
    // leave the lock empty.
    click(low, QPointF(1, 1)); // the corner lies outside the circle
    EXPECT_FALSE(model->tunerLockedString().has_value());
    click(low);
    // The lock is the index in the row: 0 for low E, although its spoken name is "String 6".
    EXPECT_EQ(model->tunerLockedString(), 0);
    EXPECT_TRUE(low->locked());
    EXPECT_FALSE(row.buttons()[1]->locked());
    EXPECT_EQ(row.caption()->text(),
              QStringLiteral("Tuning to E2 only. Click it again to follow whichever string you play."));
    // Clicking another string moves the lock straight to it, with no release in between. Only a
    // click on the string already locked clears it.
    click(row.buttons()[3]);
    EXPECT_EQ(model->tunerLockedString(), 3);
    EXPECT_FALSE(low->locked());
    click(row.buttons()[3]);
    EXPECT_FALSE(model->tunerLockedString().has_value());
    EXPECT_EQ(row.caption()->text(), follows);
}

// The fill comes from the reading and the ring from the lock, two separate states that may fall on
// the same button.
TEST_F(TunerViewTest, TheHeardStringIsFilledWithTheReadingsColourOnlyWhileThereIsAPitch) {
    make();
    TunerOverlay& overlay = open();
    const auto& buttons = overlay.stringRow()->buttons();
    model->toggleStringLock(2);
    // 20 cents is past the 15 where the worst colour starts. The string is given as index 2, the
    // one just locked.
    hear("D", 3, 20.0f, 147.5f, 50, 2);
    EXPECT_EQ(buttons[2]->tint(), fv::Theme::bad());
    EXPECT_TRUE(buttons[2]->locked()); // filled and ringed at once
    for (size_t i : {0u, 1u, 3u, 4u, 5u})
        EXPECT_FALSE(buttons[i]->tint().has_value()) << i;
    // Only hasPitch is cleared. The note, cents and string keep their old values, so the fill must
    // depend on the flag and not on a leftover string index.
    model->tuner.hasPitch = false;
    for (const fv::StringButton* b : buttons)
        EXPECT_FALSE(b->tint().has_value());
}

// The arrows exist only while editing. One semitone up or down turns the tuning into "custom", and
// the instrument's range limits how far a string can go.
TEST_F(TunerViewTest, TheArrowsMakeTheCustomTuningWithinTheInstrumentsBounds) {
    make();
    TunerOverlay& overlay = open();
    fv::StringRow& row = *overlay.stringRow();
    EXPECT_TRUE(row.raiseArrows().empty());
    click(row.pencil());
    ASSERT_TRUE(overlay.editing());
    ASSERT_EQ(row.raiseArrows().size(), 6u);
    ASSERT_EQ(row.lowerArrows().size(), 6u);
    EXPECT_EQ(row.pencil()->symbol(), QStringLiteral("checkmark"));
    EXPECT_EQ(row.raiseArrows()[0]->accessibleName(), QStringLiteral("Raise string 6 a semitone"));
    EXPECT_EQ(row.caption()->text(),
              QStringLiteral(
                  "Use the arrows to set each string's note. It's kept as this instrument's custom tuning."));

    click(row.raiseArrows()[0]);
    // The labels are read after queued events have run, when the row shows the changed tuning.
    drainEvents();
    EXPECT_EQ(model->tunerSettings().tuning().id, "custom");
    EXPECT_EQ(labels(row)[0], QStringLiteral("F2"));
    EXPECT_TRUE(overlay.editing()); // the editor stays open while the strings change

    // Down to the guitar's lowest note: its lower arrow gives way, the raise arrow stays.
    for (int i = 0; i < 13; ++i) {
        // The arrow is fetched again on each pass and not kept, since the row's widgets may change
        // with the tuning. Thirteen steps take F2, note 41, down to 28, which is E1.
        click(row.lowerArrows()[0]);
        drainEvents();
    }
    EXPECT_EQ(row.buttons()[0]->note(), 28);
    EXPECT_FALSE(row.lowerArrows()[0]->isEnabled());
    EXPECT_TRUE(row.raiseArrows()[0]->isEnabled());
    // Qt drops mouse events sent to a disabled widget, so this click changes nothing and the note
    // stays at 28.
    click(row.lowerArrows()[0]);
    EXPECT_EQ(model->tunerSettings().tuning().notes[0], 28);

    // Switching the instrument ends editing, as does the chromatic tuning.
    click(overlay.instrumentSwitch(), overlay.instrumentSwitch()->buttonRect(TunerInstrument::bass).center());
    EXPECT_FALSE(overlay.editing());
    // The pencil opens the editor on the bass too, so that the switch to chromatic has an open
    // editor to close.
    click(row.pencil());
    EXPECT_TRUE(overlay.editing());
    model->selectTuning(QStringLiteral("chromatic"));
    EXPECT_FALSE(overlay.editing());
    EXPECT_FALSE(row.isVisible());
}

TEST_F(TunerViewTest, TheNoteGaugeAndReadoutPaintTheReadingInItsClosenessColour) {
    make();
    TunerOverlay& overlay = open();
    // No pitch: a dash without octave, the needle hidden at the centre.
    EXPECT_EQ(overlay.noteLine()->note(), QStringLiteral("\u2013"));
    EXPECT_FALSE(overlay.noteLine()->octave().has_value());
    EXPECT_EQ(overlay.noteLine()->color(), fv::Theme::secondary());
    EXPECT_FALSE(overlay.gauge()->active());
    EXPECT_EQ(overlay.readout()->text(), QStringLiteral("Play a single string"));

    struct Case {
        float cents;
        QColor color;
        const char* direction;
    };
    // The colour goes by distance from the note in either direction: good below 3 cents, a warning
    // from 3, bad from 15. The values sit on both sides of each limit. A positive reading is sharp
    // and says "Tune down". At -60, more than a semitone's half away, the text also names the note
    // to reach.
    const Case cases[] = {
        {2.9f, fv::Theme::ok(), "In tune"},          {3.0f, fv::Theme::warn(), "Tune down"},
        {-14.9f, fv::Theme::warn(), "Tune up"},      {-15.0f, fv::Theme::bad(), "Tune up"},
        {-60.0f, fv::Theme::bad(), "Tune up to A2"},
    };
    const double w = overlay.gauge()->width();
    EXPECT_EQ(w, 468); // the panel's width inside its margins
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cents);
        // Note, frequency, target and string stay the same in every case, so a change of colour or
        // direction can only come from the cents.
        hear("A", 2, c.cents, 110.0f, 45, 1);
        EXPECT_EQ(overlay.noteLine()->note(), QStringLiteral("A"));
        EXPECT_EQ(overlay.noteLine()->octave(), 2);
        EXPECT_EQ(overlay.noteLine()->color(), c.color);
        EXPECT_EQ(overlay.gauge()->color(), c.color);
        EXPECT_TRUE(overlay.gauge()->active());
        EXPECT_EQ(overlay.gauge()->cents(), c.cents);
        ASSERT_TRUE(overlay.readout()->direction().has_value());
        EXPECT_EQ(overlay.readout()->direction()->text, QString::fromUtf8(c.direction));
        // The heard string takes the same colour as the note and the gauge.
        EXPECT_EQ(overlay.stringRow()->buttons()[1]->tint(), c.color);
    }
    // The needle: ends of the scale 6 points inside the gauge, pinned beyond ±50 cents.
    const struct {
        float cents;
        double x;
    } needles[] = {{-50.0f, 6.0}, {0.0f, w / 2}, {50.0f, w - 6}, {-80.0f, 6.0}, {200.0f, w - 6}};
    // With a width of 468 the centre is 234 and the half scale is 228 points for 50 cents, or 4.56
    // points a cent. -50 lands on 6 and 50 on 462, while -80 and 200 are held at those same ends.
    for (const auto& n : needles) {
        hear("A", 2, n.cents, 110.0f, 45, 1);
        EXPECT_DOUBLE_EQ(overlay.gauge()->needleCentre(), n.x) << n.cents;
    }
    hear("A", 2, 4.4f, 110.0f, 45, 1);
    // The frequency keeps one decimal, and the cents are rounded to a whole number with the sign
    // shown, so 4.4 reads +4.
    EXPECT_EQ(overlay.readout()->text(), QStringLiteral("110.0 Hz   +4 cents"));
}

TEST_F(TunerViewTest, TheStatusLineSaysWhatTheTunerListensWithAndOffersItsFix) {
    make();
    TunerOverlay& overlay = open();
    fv::EarStatus& status = *overlay.earStatus();
    // A guitar input and a separate microphone to choose between.
    fv::AudioDevice interface;
    interface.uid = QStringLiteral("box");
    interface.name = QStringLiteral("Box");
    interface.inputs = 2;
    fv::AudioDevice mic;
    mic.uid = QStringLiteral("mic");
    // The tags in the name would turn into bold text if the label guessed its format. They must
    // appear as typed.
    mic.name = QStringLiteral("Desk <b>Mic</b>");
    mic.inputs = 1;
    mic.isBuiltIn = true;

    // choice says whether a guitar input is configured, which decides if there is anything to
    // switch to. shown and level are the expected visibility of the line and of its level meter.
    struct Case {
        TunerEar ear;
        bool choice;
        bool shown;
        const char* text; // empty: not checked
        bool level;
        const char* button; // empty: none
    };
    // Listening to the guitar with no microphone choice needs no line at all. With a choice, the
    // button offers the source not in use. The failed case shows the error text as it is and no
    // button, even though a choice exists.
    const Case cases[] = {
        {{TunerEar::Kind::input, {}}, false, false, "", false, ""},
        {{TunerEar::Kind::input, {}},
         true,
         true,
         "Listening to your guitar input",
         false,
         "Use the Microphone"},
        {{TunerEar::Kind::microphone, mic.name},
         true,
         true,
         "Listening with Desk <b>Mic</b>. Hold the instrument close and keep the room quiet.",
         true,
         "Use the Guitar Input"},
        {{TunerEar::Kind::microphone, mic.name}, false, true, "", true, ""},
        {{TunerEar::Kind::audioOff, {}},
         false,
         true,
         "Audio is off, so the tuner can't hear your guitar.",
         false,
         "Start Audio"},
        {{TunerEar::Kind::failed, QStringLiteral("The microphone is not connected.")},
         true,
         true,
         "The microphone is not connected.",
         false,
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        fv::AudioConfig config = model->config();
        // "none" matches the uid of neither device, so the microphone is then the sole source and
        // no switch is offered.
        config.inputUID = c.choice ? interface.uid : QStringLiteral("none");
        model->devices = std::vector<fv::AudioDevice>{interface, mic};
        model->config = config;
        model->tunerEar = c.ear;
        EXPECT_EQ(status.isVisible(), c.shown);
        // A hidden line has no text or button worth checking.
        if (!c.shown) continue;
        if (*c.text) {
            EXPECT_EQ(status.label()->text(), QString::fromUtf8(c.text));
        }
        EXPECT_EQ(status.label()->textFormat(), Qt::PlainText); // a device's name is not markup
        EXPECT_EQ(status.level()->isVisible(), c.level);
        EXPECT_EQ(status.button()->isVisible(), *c.button != 0);
        if (*c.button) {
            EXPECT_EQ(status.button()->title(), QString::fromUtf8(c.button));
        }
    }

    // The fixes change what the tuner prefers to listen with.
    model->config = [&] {
        // Changes one field in a copy of the config and assigns the whole. The guitar input is set
        // again here so that this part does not lean on how the table's last case left it.
        fv::AudioConfig config = model->config();
        config.inputUID = interface.uid;
        return config;
    }();
    // The ear is set by hand before each click because the button's action depends on it: from the
    // input it asks for the microphone, from the microphone it goes back.
    model->tunerEar = TunerEar{TunerEar::Kind::input, {}};
    click(status.button());
    EXPECT_TRUE(model->tunerSettings().prefersMicrophone);
    model->tunerEar = TunerEar{TunerEar::Kind::microphone, mic.name};
    click(status.button());
    EXPECT_FALSE(model->tunerSettings().prefersMicrophone);
}

TEST_F(TunerViewTest, TheMuteSwitchTurnsTheOutputMuteOnAndOff) {
    make();
    TunerOverlay& overlay = open();
    // The mute has to start on, or the two clicks below would prove the opposite of what they
    // check.
    ASSERT_TRUE(model->tunerMutesOutput());
    click(overlay.muteSwitch());
    EXPECT_FALSE(model->tunerMutesOutput());
    click(overlay.muteSwitch());
    EXPECT_TRUE(model->tunerMutesOutput());
}

TEST_F(TunerViewTest, ThePanelSpeaksTheInterfaceLanguage) {
    struct Case {
        const char* code;
        const char* prompt;
        const char* caption;
        const char* pencil;
    };
    const Case cases[] = {
        {"ja", "弦を1本だけ弾いてください",
         "弾いた弦に合わせます。弦をクリックすると、その弦だけをチューニングします。", "各弦の音を設定"},
        {"zh-Hans", "弹奏一根弦", "跟随你弹奏的任意一根弦。点击一根弦，只为它调音。", "设置每根弦的音"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // The language is installed before the model and the panel are made, so text set during
        // construction is translated as well.
        ASSERT_TRUE(fv::installTranslations(QString::fromLatin1(c.code)));
        make();
        TunerOverlay& overlay = open();
        EXPECT_EQ(overlay.readout()->text(), QString::fromUtf8(c.prompt));
        EXPECT_EQ(overlay.stringRow()->caption()->text(), QString::fromUtf8(c.caption));
        EXPECT_EQ(overlay.stringRow()->pencil()->accessibleName(), QString::fromUtf8(c.pencil));
        hear("A", 2, 1.0f, 110.0f, 45, 1);
        // One cent off counts as in tune, so the English words here would mean that the direction
        // was left untranslated.
        EXPECT_NE(overlay.readout()->direction()->text, QStringLiteral("In tune"));
        // The content has to go before the next make() replaces the model it was built on.
        content.reset();
    }
    // The language is not part of the fixture and would last beyond this test, while other tests
    // compare English text.
    fv::installTranslations(QStringLiteral("none"));
}

// The picture of the panel for each instrument, with the snapshot's fixed reading. With
// FRETVANE_SHOTS set to a folder, the pictures are written there to be looked at.
TEST_F(TunerViewTest, ThePanelIsDrawnForEachInstrument) {
    struct Case {
        TunerInstrument instrument;
        std::vector<QString> strings;
    };
    const Case cases[] = {
        {TunerInstrument::guitar, {"E2", "A2", "D3", "G3", "B3", "E4"}},
        {TunerInstrument::bass, {"E1", "A1", "D2", "G2"}},
        {TunerInstrument::ukulele, {"G4", "C4", "E4", "A4"}},
    };
    // Empty when the variable is not set. The checks run all the same, and no picture is written.
    const QString shots = qEnvironmentVariable("FRETVANE_SHOTS");
    // Pictures to look at are drawn in the application's own look.
    if (!shots.isEmpty()) fv::applyDarkTheme(*qApp);
    for (const Case& c : cases) {
        const std::string name(fv::rawValue(c.instrument));
        SCOPED_TRACE(name);
        make();
        model->selectInstrument(c.instrument);
        // The arguments are passed as on a command line. Rendering opens the tuner and leaves its
        // fixed reading in the model, which is why the panel opened below shows the same A without
        // a call to hear().
        const QImage image =
            fv::Snapshot::render(*model, {QStringLiteral("fretvane"), QStringLiteral("--tuner")});
        // Twice the content's 1280 by 956 points in each direction.
        EXPECT_EQ(image.size(), QSize(2560, 1912));
        EXPECT_TRUE(model->showTuner());
        if (!shots.isEmpty())
            image.save(
                QDir(shots).filePath(QStringLiteral("tuner-%1.png").arg(QString::fromStdString(name))));

        TunerOverlay& overlay = open(ContentView::Kind::snapshot);
        EXPECT_EQ(labels(*overlay.stringRow()), c.strings);
        EXPECT_EQ(overlay.noteLine()->note(), QStringLiteral("A"));
        EXPECT_EQ(overlay.gauge()->cents(), -7.0f);
        // 7 cents flat lies between the limits of 3 and 15, so the warning colour is expected.
        EXPECT_EQ(overlay.noteLine()->color(), fv::Theme::warn());
        // The panel lies inside the window with room for its shadow, also with the list or the editor open.
        auto fits = [&](const char* state) {
            // Opening the list or the editor changes the panel's size, so queued events run before
            // its rectangle is measured against a 40-point margin on all four sides.
            drainEvents();
            EXPECT_TRUE(content->rect().adjusted(40, 40, -40, -40).contains(overlay.panelRect())) << state;
            if (!shots.isEmpty())
                content->grab().save(
                    QDir(shots).filePath(QStringLiteral("tuner-%1-%2.png")
                                             .arg(QString::fromStdString(name), QString::fromLatin1(state))));
        };
        fits("reading");
        click(overlay.tuningButton());
        fits("list");
        // A second click closes the list, so the next picture shows the editor over the normal
        // panel and not both at once.
        click(overlay.tuningButton());
        click(overlay.stringRow()->pencil());
        fits("editing");
        content.reset();
    }
}

// ---- End to end ----

TEST_F(TunerViewTest, ATonePlayedIntoTheInputShowsItsNoteAndANeedleWithinACent) {
    {
        // The store lives in its own block, so the audio config is written and the store gone
        // before a model opens the same file. Its input is the simulated interface, which makes
        // the tuner listen to the tone and not to a microphone.
        fv::SettingsStore s(true, dir.filePath(QStringLiteral("config/Fretvane.ini")));
        fv::AudioConfig config;
        config.inputUID = QString::fromLatin1(vn::hal::SimBackend::kInterfaceUid);
        config.inputChannel = 0;
        s.setData(QStringLiteral("audio.config"), config.toJson());
        s.sync();
    }
    // Casting to a reference throws if the backend is not the simulated one, so the test fails
    // here and does not go on to open real audio hardware.
    auto& sim = dynamic_cast<vn::hal::SimBackend&>(vn::hal::systemBackend());
    struct Case {
        double hz;
        const char* note;
        int octave;
    };
    const Case cases[] = {{82.41, "E", 2}, {110.0, "A", 2}, {440.0, "A", 4}, {659.26, "E", 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hz);
        // One second of a sine at 48000 samples a second, with a peak of 0.3 so that it stays well
        // clear of full scale.
        std::vector<float> tone(48000);
        for (size_t i = 0; i < tone.size(); ++i)
            tone[i] = static_cast<float>(0.3 * std::sin(2 * M_PI * c.hz * static_cast<double>(i) / 48000.0));
        // The tone is in place before the model starts the engine.
        sim.setInput(vn::hal::SimBackend::kInterfaceUid, tone, 1, 48000);

        // Persistence is on, unlike in the other tests, so that the model reads the config stored
        // above.
        AppModel& m = make(true);
        ASSERT_TRUE(spinUntil([&] { return m.state().kind() == fv::EngineState::Kind::running; }))
            << m.state().message().toStdString();
        // The chromatic tuning compares with the nearest semitone, so E5 and A4 are judged as
        // themselves and not against a guitar string.
        m.selectTuning(QStringLiteral("chromatic"));
        TunerOverlay& overlay = open();
        ASSERT_EQ(m.tunerEar().kind, TunerEar::Kind::input);

        // Turns the frequency into a fractional MIDI number; what is left after rounding, times
        // 100, is the error in cents. 110 Hz gives exactly 45, so 0 cents, and 82.41 Hz gives
        // about 0.07 cents above note 40. All four tones therefore count as in tune.
        const double midi = 12.0 * std::log2(c.hz / 440.0) + 69.0;
        const float expected = static_cast<float>((midi - std::lround(midi)) * 100.0);
        const fv::CentsGauge& gauge = *overlay.gauge();
        // Points per cent on the gauge: half the width less the 6-point margin, spread over 50
        // cents.
        const double perCent = (gauge.width() / 2.0 - 6.0) / 50.0;
        // The reading passes through the running engine and needs time to settle, so note and
        // cents are awaited together. Checking once could catch an early or empty reading.
        const bool settled = spinUntil([&] {
            return gauge.active() && std::fabs(gauge.cents() - expected) < 1.0f &&
                   overlay.noteLine()->note() == QString::fromLatin1(c.note);
        });
        EXPECT_TRUE(settled) << "the panel showed " << overlay.noteLine()->note().toStdString() << " "
                             << gauge.cents() << " cents";
        EXPECT_EQ(overlay.noteLine()->octave(), c.octave);
        // The needle may be off by one cent's worth of points, the same tolerance as the wait
        // above.
        EXPECT_NEAR(gauge.needleCentre(), gauge.width() / 2.0 + perCent * expected, perCent);
        ASSERT_TRUE(overlay.readout()->direction().has_value());
        EXPECT_EQ(overlay.readout()->direction()->text, QStringLiteral("In tune"));
        // Four characters are compared: "82.4" checks the tenths, while "110.", "440." and "659."
        // check whole hertz and leave room for a small error in the decimals.
        EXPECT_TRUE(overlay.readout()->text().startsWith(QString::number(c.hz, 'f', 1).left(4)))
            << overlay.readout()->text().toStdString();

        // The same order as in TearDown, repeated for each tone. Destroying the model here also
        // keeps the next make() from building a second one on the shared engine while the first
        // still exists.
        content.reset();
        model.reset();
        vn_engine_stop(sharedEngine());
        drainEvents();
    }
    // The simulated backend outlives this test, so its input is put back to silence, or the last
    // tone would still be there for whatever runs next.
    sim.setInput(vn::hal::SimBackend::kInterfaceUid, std::vector<float>(480, 0.0f), 1, 48000);
}

} // namespace
