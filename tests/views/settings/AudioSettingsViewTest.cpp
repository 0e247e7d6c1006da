// The settings window on a silent model and the simulated machine: what each picker writes, the sections
// that come and go with the model's fields, the footer and the sheet's closing, and pictures of its
// states (written into FRETVANE_LOOK_DIR when set).
#include "ModelTestSupport.h"
#include "RigFacesFixture.h"

#include "core/Localization.h"
#include "hal/SimBackend.h"
#include "kit/DarkTheme.h"
#include "kit/Theme.h"
#include "kit/ToggleSwitch.h"
#include "settings/AudioSettingsSheet.h"
#include "settings/AudioSettingsView.h"
#include "settings/SettingsForm.h"
#include "window/MainWindow.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace std::chrono_literals;
using fv::AppModel;
using fv::AudioConfig;
using fv::AudioSettingsView;
using fv::SettingsCombo;
using fv::test::sharedEngine;
using vn::hal::SimBackend;

// Touches sharedEngine() before asking for the backend, so keep that order. The cast is to a
// reference: a backend that is not the simulated one throws std::bad_cast here instead of handing
// out a null pointer.
SimBackend& sim() {
    sharedEngine();
    return dynamic_cast<SimBackend&>(vn::hal::systemBackend());
}

// Each test first puts the model into the state it wants, then calls open() and reads the widgets
// by object name. Later writes to the model's fields must reach the open view by themselves, as
// nothing here tells the view to update.
class AudioSettingsViewTest : public ::testing::Test {
protected:
    void SetUp() override { makeModel(false); }

    // The view goes before its parent: if the host went first it would delete the view as its
    // child, and the unique_ptr would delete it again. The model goes last because the view was
    // built on a reference to it.
    void TearDown() override {
        view.reset();
        host.reset();
        model.reset();
        // The simulated machine outlives a test, so devices left in it would show up in the next
        // test's pickers. Removal repeats until it reports false, which also clears a uid added
        // twice. A test that adds a device under a new uid must list it here.
        for (const char* uid : {"test:long", "test:usb", "test:bus"})
            while (sim().removeDevice(uid)) {
            }
        fv::test::drainEvents();
    }

    // Also called from inside a test to swap the model for a persisting one. It drops the old
    // view, host and model first, so pointers to widgets or settings taken before the call are
    // dead afterwards.
    void makeModel(bool persists) {
        view.reset();
        host.reset();
        model.reset();
        fv::AppServices s;
        s.createEngine = [] { return sharedEngine(); };
        s.settingsFile = dir.filePath(QStringLiteral("config/Fretvane.ini"));
        s.dataFolder = dir.filePath(QStringLiteral("data"));
        s.musicFolder = dir.filePath(QStringLiteral("Music"));
        // Delays the model puts on this clock stand still until a test calls advance(), so a
        // pending restart can be counted without waiting.
        s.clock = clock;
        s.midi = std::make_shared<fv::MIDIService>();
        // Fixes the number behind a newly made pairing code: 7 comes out as "0007" when the New
        // Code button is pressed.
        s.remoteCodeNumber = [] { return 7; };
        if (persists) {
            // A persisting model that starts nothing: the setup guide is due and the remote is off.
            fv::SettingsStore store(true, s.settingsFile);
            // Written through a separate store that is synced and gone before the model is built
            // on the same file, so the model finds the value when it starts.
            store.setBool(QStringLiteral("remote.enabled"), false);
            store.sync();
        }
        model = std::make_unique<AppModel>(persists, s);
        model->refreshDevices();
    }

    // The view must be empty when this is called. Replacing the host destroys the old one together
    // with its children, so a view still held from an earlier open() would be deleted twice; tests
    // that reopen reset the view first.
    AudioSettingsView& open() {
        host = std::make_unique<QWidget>();
        view = std::make_unique<AudioSettingsView>(*model, nullptr, host.get());
        host->resize(AudioSettingsView::kSize);
        host->show();
        return *view;
    }

    // A missing widget is reported by name but does not stop the test, and null is returned.
    // shown() accepts that null, while text() and the direct calls on the result need the widget
    // to exist.
    template <class T> T* find(const char* name) {
        T* found = view->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    SettingsCombo* combo(const char* name) { return find<SettingsCombo>(name); }
    QWidget* section(const char* name) { return find<QWidget>(name); }
    // Asks whether anything between the widget and the view is hidden, not whether it is on
    // screen. A row inside a hidden section therefore counts as not shown, and a row scrolled out
    // of sight still counts as shown.
    bool shown(QWidget* w) { return w && w->isVisibleTo(view.get()); }
    QString text(const char* label) { return find<QLabel>(label)->text(); }
    // Runs what is queued, the rows given up included.
    void settle() {
        fv::test::drainEvents();
        // Widgets given to deleteLater() are not destroyed by ordinary event processing outside an
        // event loop, so their deletions are sent explicitly. Without this, findChildren() could
        // still return rows that were already removed.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The player picks the entry labelled `label`.
    void choose(SettingsCombo* c, const QString& label) {
        // The assertion leaves only this helper when the label is missing; the test itself goes on
        // with the old choice.
        const int i = c->findText(label);
        ASSERT_GE(i, 0) << label.toStdString();
        c->setCurrentIndex(i);
        // setCurrentIndex() does not emit activated(), which Qt keeps for a choice by the user, so
        // it is sent by hand. It goes out even when the entry was already current, which lets a
        // test check that repeating a choice writes nothing.
        emit c->activated(i);
    }
    QStringList labels(SettingsCombo* c) {
        QStringList list;
        for (int i = 0; i < c->count(); ++i)
            list << c->itemText(i);
        return list;
    }

    // Fakes a running engine by writing the model's fields; nothing is started. The status goes in
    // before the state, so whatever reacts to the change of state already finds the new figures.
    void pretendRunning(double latencyMs) {
        vn_engine_status s{};
        s.running = 1;
        s.sampleRate = 48000;
        s.bufferFrames = 128;
        s.latencyMs = latencyMs;
        model->status = s;
        model->state = fv::EngineState::running();
    }

    // The whole window at scale 2 with `section` scrolled into view.
    void picture(const QString& name, const char* sectionName = nullptr) {
        settle();
        auto* scroll = view->findChild<QScrollArea*>(QStringLiteral("form"));
        // Queued layout work has been run by settle(), so y() is the section's final place. Eight
        // pixels are left above it, and without a section the form goes back to the top, undoing
        // the scroll of an earlier picture.
        scroll->verticalScrollBar()->setValue(sectionName ? section(sectionName)->y() - 8 : 0);
        const QImage image = fv::test::look(*view, name);
        EXPECT_EQ(image.size(), AudioSettingsView::kSize * 2);
    }

    // Holds the settings, data and music paths of the test. Members are destroyed in reverse
    // order, so the folder outlives a model that was given paths inside it.
    QTemporaryDir dir;
    std::shared_ptr<fv::test::ManualClock> clock = std::make_shared<fv::test::ManualClock>();
    std::unique_ptr<AppModel> model;
    std::unique_ptr<QWidget> host;
    std::unique_ptr<AudioSettingsView> view;
};

TEST_F(AudioSettingsViewTest, DevicePickersListTheMachineAndResetTheChannel) {
    // The fields are input device, input channel, output device, output channel, buffer frames and
    // sample rate. Channels count from zero, so the 1 here reads "Input 2" in the picker.
    model->config = AudioConfig{SimBackend::kLoopbackUid, 1, SimBackend::kSpeakersUid, 0, 128, 0};
    open();
    SettingsCombo* input = combo("inputDevice");
    EXPECT_EQ(labels(input), (QStringList{"Sim Audio Interface", "Sim Microphone", "Sim Loopback", "",
                                          "No guitar input (play along only)"}));
    EXPECT_EQ(input->currentText(), "Sim Loopback");
    EXPECT_EQ(combo("inputChannel")->currentText(), "Input 2");

    // The interface has a second input too: the choice still starts at its first.
    int writes = 0;
    // The subscription is held for the rest of the test so that writes adds up over all the
    // choices: one for the input device, three after the channel and the output, four after giving
    // up the input.
    auto counting = model->config.subscribe([&] { ++writes; });
    choose(input, "Sim Audio Interface");
    // The new device and the channel going from 1 back to 0 must arrive as one write, so no
    // subscriber sees the new device paired with the old channel.
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(model->config(),
              (AudioConfig{SimBackend::kInterfaceUid, 0, SimBackend::kSpeakersUid, 0, 128, 0}));
    EXPECT_EQ(labels(combo("inputChannel")), (QStringList{"1: Inst 1", "2: Inst 2"}));

    choose(combo("inputChannel"), "2: Inst 2");
    choose(combo("outputDevice"), "Sim Audio Interface");
    EXPECT_EQ(writes, 3);
    EXPECT_EQ(model->config(),
              (AudioConfig{SimBackend::kInterfaceUid, 1, SimBackend::kInterfaceUid, 0, 128, 0}));
    EXPECT_EQ(labels(combo("outputChannels")), (QStringList{"Outputs 1\u20132"}));

    // Having no guitar input is stored as the uid "none", which differs from an empty uid, the
    // automatic choice. The channel falls from 1 to 0 and its picker is left without entries.
    choose(input, "No guitar input (play along only)");
    EXPECT_EQ(model->config().inputUID, "none");
    EXPECT_EQ(model->config().inputChannel, 0);
    EXPECT_EQ(combo("inputChannel")->count(), 0);
    EXPECT_EQ(writes, 4);
}

// Before audio has started, a device not chosen yet shows as the one the start would open, not as a
// blank picker; a channel chosen there keeps that device, and the other side stays automatic.
TEST_F(AudioSettingsViewTest, DevicesNotChosenYetShowTheAutomaticChoice) {
    model->config = AudioConfig{};
    ASSERT_NE(model->state(), fv::EngineState::running());
    open();
    EXPECT_EQ(combo("inputDevice")->currentText(), "Sim Audio Interface");
    EXPECT_EQ(combo("inputChannel")->currentText(), "1: Inst 1");
    EXPECT_EQ(combo("outputDevice")->currentText(), "Sim Audio Interface");
    EXPECT_EQ(combo("outputChannels")->currentText(), "Outputs 1\u20132");
    EXPECT_EQ(model->config(), AudioConfig{}) << "showing writes nothing";

    // The channel was picked while the device was only suggested, so the write must store the
    // interface's uid too; otherwise channel 1 would belong to no particular device. The output
    // uid stays empty.
    choose(combo("inputChannel"), "2: Inst 2");
    EXPECT_EQ(model->config().inputUID, SimBackend::kInterfaceUid);
    EXPECT_EQ(model->config().inputChannel, 1);
    EXPECT_EQ(model->config().outputUID, QString());
    EXPECT_EQ(combo("inputChannel")->currentText(), "2: Inst 2");

    // A chosen device that is missing stays as chosen: nothing stands in for it.
    model->config = AudioConfig{QStringLiteral("usb:gone"), 0, SimBackend::kSpeakersUid, 0, 256, 0};
    EXPECT_EQ(combo("inputDevice")->currentIndex(), -1);
    EXPECT_EQ(combo("outputDevice")->currentText(), "Sim Speakers");
}

TEST_F(AudioSettingsViewTest, EachPickerWritesOneConfigurationAndABurstRestartsOnce) {
    model->config = AudioConfig{SimBackend::kInterfaceUid, 0, SimBackend::kInterfaceUid, 0, 128, 0};
    // Makes the model treat each configuration change as a reason to restart audio. The restart
    // waits on the manual clock, where it can be counted.
    model->wantsAudio = true;
    open();
    std::vector<AudioConfig> writes;
    auto recording = model->config.subscribe([&] { writes.push_back(model->config()); });
    // The times are frames divided by 48 kHz: 128 / 48 is 2.67, shown as 2.7 ms, and 1024 / 48 is
    // 21.33, shown as 21.3 ms.
    EXPECT_EQ(labels(combo("bufferSize")),
              (QStringList{"32 samples (0.7 ms)", "64 samples (1.3 ms)", "128 samples (2.7 ms)",
                           "256 samples (5.3 ms)", "512 samples (10.7 ms)", "1024 samples (21.3 ms)"}));
    EXPECT_EQ(combo("bufferSize")->currentText(), "128 samples (2.7 ms)");
    EXPECT_EQ(labels(combo("sampleRate")), (QStringList{"Device setting", "44.1 kHz", "48 kHz", "88.2 kHz",
                                                        "96 kHz", "176.4 kHz", "192 kHz"}));

    choose(combo("bufferSize"), "256 samples (5.3 ms)");
    choose(combo("sampleRate"), "44.1 kHz");
    choose(combo("sampleRate"), "44.1 kHz"); // the same again writes nothing
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[0].bufferFrames, 256);
    EXPECT_EQ(writes[1],
              (AudioConfig{SimBackend::kInterfaceUid, 0, SimBackend::kInterfaceUid, 0, 256, 44100}));
    EXPECT_EQ(clock->pendingCount(), 1) << "one restart for the burst";
    // Audio is no longer wanted by the time the clock moves, so passing the delay must leave the
    // engine stopped instead of starting it.
    model->wantsAudio = false;
    clock->advance(300ms);
    EXPECT_EQ(model->state(), fv::EngineState::stopped());
}

// The wheel over a closed picker scrolls the form and changes nothing, as the window system hands it to
// the shown window; once the picker has the focus from a click, the wheel moves its choice.
TEST_F(AudioSettingsViewTest, TheWheelOverAClosedPickerScrollsTheForm) {
    fv::applyDarkTheme(*qApp);
    model->config = AudioConfig{SimBackend::kInterfaceUid, 0, SimBackend::kInterfaceUid, 0, 256, 0};
    const AudioConfig stored = model->config();
    open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));
    auto* form = view->findChild<QScrollArea*>(QStringLiteral("form"));
    ASSERT_NE(form, nullptr);
    QScrollBar* bar = form->verticalScrollBar();
    // The form has to be taller than its viewport, or the checks for scrolling below could not
    // tell anything.
    ASSERT_GT(bar->maximum(), 0);
    // Positive notches turn the wheel towards the user, which scrolls down or moves a picker to
    // its next entry; one notch is 120 units. The event goes to the window and not to the picker,
    // so Qt's own delivery decides which widget gets it.
    auto wheel = [&](QWidget* target, int notches) {
        const QPointF at = target->mapTo(host.get(), QPointF(target->rect().center()));
        QWheelEvent e(at, host->mapToGlobal(at), QPoint(), QPoint(0, -120 * notches), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(host->windowHandle(), &e);
    };

    for (const char* name : {"bufferSize", "sampleRate", "inputDevice", "language"}) {
        SCOPED_TRACE(name);
        SettingsCombo* picker = combo(name);
        // Brings the picker's centre into the viewport, since that point decides where the wheel
        // event lands.
        form->ensureWidgetVisible(picker);
        const int scrolled = bar->value();
        const QString shown = picker->currentText();
        // At the bottom the wheel turns up, elsewhere down, so the bar has room to move and an
        // unchanged value means the event did not reach the form.
        wheel(picker, scrolled == bar->maximum() ? -2 : 2);
        EXPECT_NE(bar->value(), scrolled) << "the form did not scroll";
        EXPECT_EQ(picker->currentText(), shown);
        EXPECT_FALSE(picker->hasFocus());
        EXPECT_EQ(model->config(), stored);
    }
    // The language is kept in the settings and not in the audio configuration, so the comparison
    // inside the loop would not notice a change to it.
    EXPECT_EQ(fv::AppLanguage::chosen(model->settings()), std::nullopt);

    SettingsCombo* buffer = combo("bufferSize");
    form->ensureWidgetVisible(buffer);
    // Gives the focus with the reason a mouse click would give. One notch down then takes the
    // picker from 256 to the next size, 512.
    buffer->setFocus(Qt::MouseFocusReason);
    wheel(buffer, 1);
    EXPECT_EQ(model->config().bufferFrames, 512);
}

TEST_F(AudioSettingsViewTest, AudioRowsFollowTheEngineState) {
    model->config = AudioConfig{SimBackend::kMicrophoneUid, 0, SimBackend::kSpeakersUid, 0, 128, 0};
    open();
    EXPECT_EQ(text("status"), "Audio is off");
    EXPECT_EQ(find<QPushButton>("audioToggle")->text(), "Start Audio");
    EXPECT_FALSE(shown(find<QLabel>("route")));
    EXPECT_FALSE(shown(find<QLabel>("processing")));
    EXPECT_EQ(text("latency"), "\u2014");
    // The built-in microphone with the built-in speakers: feedback and two devices.
    EXPECT_TRUE(shown(section("Section.Warnings")));
    EXPECT_EQ(view->findChildren<QWidget*>(QStringLiteral("warning")).size(), 2);

    // From here the same open window has to follow the model: each write is followed at once by a
    // check, with no settling in between.
    pretendRunning(12.4);
    EXPECT_EQ(text("status"), "Running");
    EXPECT_EQ(find<QPushButton>("audioToggle")->text(), "Stop Audio");
    EXPECT_TRUE(shown(find<QLabel>("route")));
    EXPECT_EQ(text("route"), "Sim Microphone · In 1 → Sim Speakers");
    EXPECT_EQ(text("latency"), "12.4 ms");
    EXPECT_EQ(find<QLabel>("latency")->palette().color(QPalette::WindowText), fv::Theme::warn());
    // With no overload counted, the text is the load alone. The first overload adds the dropout
    // count and turns the label to the warning colour, though the load stays at 23%.
    model->meters.cpuPercent = 23;
    EXPECT_EQ(text("processing"), "DSP 23%");
    model->meters.overloads = 1;
    EXPECT_EQ(text("processing"), "DSP 23% · 1 dropouts");
    EXPECT_EQ(find<QLabel>("processing")->palette().color(QPalette::WindowText), fv::Theme::warn());

    // One interface both ways: no warning, and the section goes.
    model->config = AudioConfig{SimBackend::kInterfaceUid, 0, SimBackend::kInterfaceUid, 0, 128, 0};
    EXPECT_FALSE(shown(section("Section.Warnings")));

    // The running state was only pretended, yet the button goes by it: the click stops audio and
    // the label turns back to "Start Audio".
    find<QPushButton>("audioToggle")->click();
    EXPECT_EQ(model->state(), fv::EngineState::stopped());
    EXPECT_EQ(find<QPushButton>("audioToggle")->text(), "Start Audio");
}

TEST_F(AudioSettingsViewTest, RefreshDevicesRescans) {
    open();
    // A copy of the simulated interface, so it has inputs and outputs and belongs in both device
    // pickers. It needs a uid of its own to count as another device.
    vn::hal::SimDevice usb = SimBackend::audioInterface();
    usb.uid = "test:usb";
    usb.name = "USB Interface";
    sim().addDevice(usb);
    // Adding a device to the machine does not change the open picker; it appears only after the
    // rescan that the button asks for.
    EXPECT_EQ(combo("inputDevice")->findText("USB Interface"), -1);
    find<QPushButton>("refreshDevices")->click();
    EXPECT_GE(combo("inputDevice")->findText("USB Interface"), 0);
    EXPECT_GE(combo("outputDevice")->findText("USB Interface"), 0);
}

TEST_F(AudioSettingsViewTest, TheMeetingRowAndTheRouteFollowMeetingMode) {
    model->config = AudioConfig{SimBackend::kMicrophoneUid, 0, SimBackend::kSpeakersUid, 0, 128, 0};
    open();
    EXPECT_EQ(text("meetingTitle"), "Play guitar in a call");
    // Turning meeting mode on changes the title alone. The route waits for the engine's status to
    // say that it is sending, which is why the two are set in separate steps.
    model->meetingMode = true;
    EXPECT_EQ(text("meetingTitle"), "On: your voice and guitar are going to the call");

    // The known loopback is the send without being chosen; the route names it while the engine sends.
    pretendRunning(8.0);
    EXPECT_EQ(text("route"), "Sim Microphone \u00b7 In 1 \u2192 Sim Speakers");
    // The status is replaced as a whole, so a copy is changed and written back; the latency and
    // the running flag set before are kept.
    vn_engine_status sending = model->status();
    sending.meeting = 1;
    model->status = sending;
    EXPECT_EQ(text("route"), "Sim Microphone \u00b7 In 1 \u2192 Sim Speakers + Sim Loopback");

    // A virtual device of no known driver, once chosen, is the one named.
    vn::hal::SimDevice bus;
    bus.uid = "test:bus";
    bus.name = "Mixer Bus";
    bus.transport = vn::hal::Transport::Virtual;
    bus.outputStreams = {2};
    sim().addDevice(bus);
    model->refreshDevices();
    // The rescan has made the bus known, but being present is not enough: the route keeps naming
    // the loopback until the bus is chosen.
    EXPECT_EQ(text("route"), "Sim Microphone \u00b7 In 1 \u2192 Sim Speakers + Sim Loopback");
    model->wantsAudio = false; // the choice's restart is not this test's
    model->chooseMeetingDevice(QStringLiteral("test:bus"));
    EXPECT_EQ(text("route"), "Sim Microphone \u00b7 In 1 \u2192 Sim Speakers + Mixer Bus");
}

TEST_F(AudioSettingsViewTest, RemoteSectionShowsTheCodeAndPhonesOnlyWhileAllowed) {
    model->remoteEnabled = false;
    // The code exists before the remote is allowed, so the hidden label below shows that the
    // switch governs it and not a missing code.
    model->remoteCode = QStringLiteral("0427");
    open();
    EXPECT_TRUE(shown(find<fv::ToggleSwitch>("remoteEnabled")));
    EXPECT_FALSE(find<fv::ToggleSwitch>("remoteEnabled")->isChecked());
    EXPECT_FALSE(shown(find<QLabel>("pairingCode")));
    EXPECT_FALSE(shown(find<QLabel>("connected")));

    find<fv::ToggleSwitch>("remoteEnabled")->click();
    EXPECT_TRUE(model->remoteEnabled());
    EXPECT_TRUE(shown(find<QLabel>("pairingCode")));
    EXPECT_EQ(text("pairingCode"), "0427");
    EXPECT_EQ(text("connected"), "No phones");
    model->remoteClients = QStringList{"Ana's iPhone"};
    EXPECT_EQ(text("connected"), "Ana's iPhone");
    EXPECT_EQ(find<QLabel>("connected")->palette().color(QPalette::WindowText), fv::Theme::ok());

    // Wrong codes show under the phones, in warn.
    EXPECT_FALSE(shown(find<QLabel>("wrongCodes")));
    model->remoteWrongCodes = 3;
    EXPECT_TRUE(shown(find<QLabel>("wrongCodes")));
    EXPECT_EQ(text("wrongCodes"), "Wrong codes tried: 3. If they weren't yours, make a new code.");
    EXPECT_EQ(find<QLabel>("wrongCodes")->palette().color(QPalette::WindowText), fv::Theme::warn());

    // "New Code" makes another code and shows it, and the count starts again.
    EXPECT_TRUE(shown(find<QPushButton>("newCode")));
    // The code number is fixed at 7 by the fixture, so the new code is "0007". The count of 3
    // wrong codes is cleared with it, which hides the warning row.
    find<QPushButton>("newCode")->click();
    EXPECT_EQ(model->remoteCode(), "0007");
    EXPECT_EQ(text("pairingCode"), "0007");
    EXPECT_FALSE(shown(find<QLabel>("wrongCodes")));
}

// The longest name a phone keeps, in wide letters without a space, leaves every value in the window.
TEST_F(AudioSettingsViewTest, ALongPhoneNameKeepsEveryValueInTheWindow) {
    model->remoteEnabled = true;
    model->remoteWrongCodes = 12;
    open();
    // Sixty-four wide letters without a space give word wrapping no place to break, so the label
    // must cope with the width in some other way. The second name checks the joined list too.
    model->remoteClients = QStringList{QString(64, QLatin1Char('W')), QStringLiteral("Ana's iPhone")};
    settle();
    auto* scroll = view->findChild<QScrollArea*>(QStringLiteral("form"));
    ASSERT_NE(scroll, nullptr);
    const QRect inside = scroll->viewport()->rect();
    for (QWidget* w : scroll->widget()->findChildren<QWidget*>()) {
        // Hidden labels are skipped because layouts leave them out, so their position says nothing
        // about what the player sees.
        if (!w->isVisibleTo(view.get()) || !qobject_cast<QLabel*>(w)) continue;
        // Positions are taken relative to the viewport, so labels nested at different depths can
        // be compared with one right edge.
        const QRect at(w->mapTo(scroll->viewport(), QPoint(0, 0)), w->size());
        EXPECT_LE(at.right(), inside.right()) << w->objectName().toStdString() << " "
                                              << qobject_cast<QLabel*>(w)->text().left(20).toStdString();
    }
}

TEST_F(AudioSettingsViewTest, MIDISectionFollowsTheAdvancedSwitchAndTheMap) {
    // Given out of order on purpose: the rows are expected by ascending controller number, 7, 11,
    // 64.
    model->midiMap = fv::MIDIMap{{64, fv::MIDITarget::action(fv::MIDIAction::looperRecord)},
                                 {7, fv::MIDITarget::param("output.level")},
                                 {11, fv::MIDITarget::param("output.level")}};
    open();
    EXPECT_FALSE(shown(section("Section.MIDI")));
    find<fv::ToggleSwitch>("advanced")->click();
    EXPECT_TRUE(model->advanced());
    EXPECT_TRUE(shown(section("Section.MIDI")));
    EXPECT_EQ(text("controllers"), "None connected");

    // Looks the labels up anew on each call, because removing and resetting replace rows and
    // pointers kept from before could be dead.
    auto rows = [&] {
        QStringList list;
        for (QLabel* cc : section("Section.MIDI")->findChildren<QLabel*>(QStringLiteral("controller")))
            if (cc->isVisibleTo(view.get())) list << cc->text();
        return list;
    };
    EXPECT_EQ(rows(), (QStringList{"CC 7", "CC 11", "CC 64"}));
    // Controllers 7 and 11 drive one target: either row's Remove takes both.
    QWidget* row11 = find<QWidget>("mapping.11");
    row11->findChild<QPushButton*>(QStringLiteral("remove"))->click();
    settle();
    EXPECT_EQ(rows(), (QStringList{"CC 64"}));

    model->midiSources = QStringList{"nanoKONTROL2"};
    EXPECT_EQ(text("controllers"), "nanoKONTROL2");
    // Resetting replaces the whole map and does not merge into it: CC 64 goes, and CC 11 comes
    // back driving the wah position and no longer the output level.
    find<QPushButton>("resetMIDI")->click();
    settle();
    EXPECT_EQ(rows(), (QStringList{"CC 11"}));
    EXPECT_EQ(find<QWidget>("mapping.11")->findChild<QLabel*>(QStringLiteral("target"))->text(),
              AppModel::title(fv::MIDITarget::param("wah.position")));

    find<fv::ToggleSwitch>("advanced")->click();
    EXPECT_FALSE(shown(section("Section.MIDI")));
}

TEST_F(AudioSettingsViewTest, LanguageNoteAndWhatIsStored) {
    // This test is about what gets stored, so it needs a model that persists; the one from SetUp
    // does not.
    makeModel(true);
    fv::SettingsStore& store = model->settings();
    // The note depends on how the choice differs from the one at launch. With none at launch,
    // picking English brings the note up and going back to the computer's language hides it, so
    // another starting language would upset the checks below.
    ASSERT_EQ(fv::AppLanguage::atLaunch(store), std::nullopt)
        << "the test program started in the system's language";
    open();
    EXPECT_EQ(labels(combo("language")),
              (QStringList{"Same as this computer", "English", "简体中文", "日本語"}));
    EXPECT_FALSE(shown(find<QLabel>("languageNote")));
    // Opening and closing without touching the picker stores nothing.
    view.reset();
    open();
    EXPECT_FALSE(store.contains(QLatin1String(fv::AppLanguage::kSettingsKey)));

    choose(combo("language"), "English");
    EXPECT_TRUE(shown(find<QLabel>("languageNote")));
    EXPECT_EQ(fv::AppLanguage::chosen(store), QStringLiteral("en"));
    // Following the computer is stored by removing the key, not by writing a value for it, so the
    // settings look as if no choice had ever been made.
    choose(combo("language"), "Same as this computer");
    EXPECT_FALSE(shown(find<QLabel>("languageNote")));
    EXPECT_FALSE(store.contains(QLatin1String(fv::AppLanguage::kSettingsKey)));

    // Opened again, the picker starts from the stored choice.
    choose(combo("language"), "日本語");
    view.reset();
    open();
    EXPECT_EQ(combo("language")->currentText(), "日本語");
    EXPECT_TRUE(shown(find<QLabel>("languageNote")));
}

// The sheet over the main window: Done, Return and "Open…" close it; the Meeting panel follows.
class AudioSettingsSheetTest : public AudioSettingsViewTest {
protected:
    void SetUp() override {
        AudioSettingsViewTest::SetUp();
        window = std::make_unique<fv::MainWindow>(*model);
        window->show();
        sheet = window->findChild<fv::AudioSettingsSheet*>();
        ASSERT_NE(sheet, nullptr);
    }
    void TearDown() override {
        // The window was built on a reference to the model, so it must be gone before the base
        // class destroys the model.
        window.reset();
        AudioSettingsViewTest::TearDown();
    }
    // Expects a closed sheet and opens it through the model's flag, which has to take effect at
    // once. Call it again after each closing and use the pointer it returns, not the earlier one.
    fv::AudioSettingsView* opened() {
        EXPECT_FALSE(sheet->isVisible());
        model->showAudioSettings = true;
        EXPECT_TRUE(sheet->isVisible());
        return sheet->view();
    }
    std::unique_ptr<fv::MainWindow> window;
    // Owned by the window; the pointer is dead once the window is reset.
    fv::AudioSettingsSheet* sheet = nullptr;
};

TEST_F(AudioSettingsSheetTest, DoneAndReturnClose) {
    fv::AudioSettingsView* v = opened();
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->size(), AudioSettingsView::kSize);
    v->findChild<QPushButton*>(QStringLiteral("done"))->click();
    EXPECT_FALSE(model->showAudioSettings());
    EXPECT_FALSE(sheet->isVisible());

    v = opened();
    // The key goes to the sheet itself and not to the Done button, so Return has to work without
    // that button having been clicked or focused.
    QTest::keyClick(sheet, Qt::Key_Return);
    EXPECT_FALSE(model->showAudioSettings());
    EXPECT_FALSE(sheet->isVisible());
}

TEST_F(AudioSettingsSheetTest, OpenClosesFirstAndShowsMeetingModeLater) {
    fv::AudioSettingsView* v = opened();
    v->findChild<QPushButton*>(QStringLiteral("meetingOpen"))->click();
    EXPECT_FALSE(model->showAudioSettings());
    // The Meeting panel must not open in the same step as the settings close; the flag is still
    // false right after the click.
    EXPECT_FALSE(model->showMeeting());
    QElapsedTimer waited;
    waited.start();
    // This delay runs on real time, not on the manual clock, so events are pumped for up to three
    // seconds. The lower bound allows 20 ms for timers that fire slightly early.
    ASSERT_TRUE(fv::test::spinUntil([&] { return model->showMeeting(); }, 3000));
    EXPECT_GE(waited.elapsed(), AudioSettingsView::kMeetingDelayMs - 20);
}

TEST_F(AudioSettingsSheetTest, SetupGuideHidesTheWindow) {
    fv::AudioSettingsView* v = opened();
    v->findChild<QPushButton*>(QStringLiteral("setupGuide"))->click();
    EXPECT_FALSE(model->showAudioSettings());
    EXPECT_TRUE(model->showSetup());
    // Opening the guide from here must also mute, not only swap one window for the other.
    EXPECT_TRUE(model->setupMuted());
}

// Pictures of the window's states, to be looked at.
TEST_F(AudioSettingsViewTest, Pictures) {
    // The application's own look, given back afterwards.
    const QPalette palette = QApplication::palette();
    const QFont font = QApplication::font();
    // The theme changes the style, palette and font of the whole application, which later tests
    // share, so all three are saved before it is applied.
    const QString style = QApplication::style()->name();
    fv::applyDarkTheme(*qApp);
    // Runs however the test ends, even when an assertion returns early. The style is put back
    // first so that the saved palette and font have the last word over anything it brings along.
    auto restore = qScopeGuard([&] {
        QApplication::setStyle(style);
        QApplication::setPalette(palette);
        QApplication::setFont(font);
    });
    model->config = AudioConfig{SimBackend::kMicrophoneUid, 0, SimBackend::kSpeakersUid, 0, 128, 0};
    pretendRunning(7.3);
    model->meters.cpuPercent = 14;
    open();
    picture(QStringLiteral("settings-running"));
    picture(QStringLiteral("settings-running-warnings"), "Section.Warnings");

    model->state = fv::EngineState::stopped();
    picture(QStringLiteral("settings-stopped"));

    model->remoteEnabled = true;
    model->remoteCode = QStringLiteral("0427");
    model->remoteClients = QStringList{"Ana's iPhone", "Studio iPhone"};
    picture(QStringLiteral("settings-remote"), "Section.Remote");
    model->remoteWrongCodes = 12;
    model->remoteClients = QStringList{QString(64, QLatin1Char('W')), "Studio iPhone"};
    picture(QStringLiteral("settings-remote-wrong-codes"), "Section.Remote");
    // Cleared so that the warning row does not push down the sections in the pictures that follow.
    model->remoteWrongCodes = 0;

    model->advanced = true;
    model->midiSources = QStringList{"nanoKONTROL2", "FCB1010"};
    model->midiMap = fv::MIDIMap{{1, fv::MIDITarget::param("od.drive")},
                                 {7, fv::MIDITarget::param("output.level")},
                                 {11, fv::MIDITarget::param("wah.position")},
                                 {64, fv::MIDITarget::action(fv::MIDIAction::looperRecord)},
                                 {65, fv::MIDITarget::action(fv::MIDIAction::presetNext)}};
    picture(QStringLiteral("settings-midi"), "Section.MIDI");

    choose(combo("language"), "English");
    picture(QStringLiteral("settings-language"), "Section.Language");

    vn::hal::SimDevice longName = SimBackend::audioInterface();
    longName.uid = "test:long";
    longName.name = "Focusrite Scarlett 18i20 USB Audio Input"; // 40 characters
    sim().addDevice(longName);
    // The model has to know the device before the configuration names it; otherwise the pickers
    // would show a missing device as blank and the long name would not be in the picture.
    model->refreshDevices();
    model->config = AudioConfig{"test:long", 0, "test:long", 0, 128, 0};
    pretendRunning(4.2);
    picture(QStringLiteral("settings-long-name"));
}

} // namespace
