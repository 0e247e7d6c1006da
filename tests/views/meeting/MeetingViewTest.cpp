// The Meeting Mode panel on a silent model: the switch, the copy buttons and the clipboard, the button
// that makes the loopback pair (a fake sound server here), the pickers and levels forwarding to the
// model, "Done" and Return, the rescan at every showing, and pictures of each state (written into
// FRETVANE_LOOK_DIR when set).
#include "ModelTestSupport.h"
#include "RigFacesFixture.h"

#include "core/Localization.h"
#include "kit/DarkTheme.h"
#include "meeting/MeetingView.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTest>

#include <gtest/gtest.h>

namespace fv {
namespace {

using namespace std::chrono_literals;

// A sound server run by the test: it counts the calls, answers as `running` says or keeps the
// question open, and leaves every creation unfinished until the test completes it.
class FakeServer final : public SoundServer {
public:
    // Read at each question, so a change shows only after the view asks again.
    bool running = true;
    int creates = 0;
    // The completion of the latest creation. The test calls it, with an error text to make the
    // creation fail.
    Done pending;
    // The window never waits on the server: asked on its thread, this fails the test.
    SoundServerAnswer answer() override {
        ADD_FAILURE() << "the sound server was asked on the window's thread";
        return SoundServerAnswer::absent;
    }
    // Without `holds` the answer arrives inside this very call, before it returns. With it, the
    // callback is put away and the test decides when, and with which answer, it runs.
    void ask(QObject*, Answered done) override {
        ++asks;
        if (holds)
            held = std::move(done);
        else
            done(running ? SoundServerAnswer::runs : SoundServerAnswer::absent);
    }
    bool holds = false; // a server that has not answered yet: the answer waits in `held`
    int asks = 0;
    // Filled only by a question asked while `holds` is true, so it must not be called before one.
    Answered held;
    // Nothing is completed here, which keeps the panel in its creating state for as long as the
    // test needs to look at it.
    void createMeetingDevice(QObject*, Done done) override {
        ++creates;
        pending = std::move(done);
    }
};

// Makes a device whose identifier is its name after "uid:", so tests can write the identifier of
// any device they listed by name.
AudioDevice device(const QString& name, int inputs, int outputs, bool isVirtual = false) {
    AudioDevice d;
    d.name = name;
    d.uid = QStringLiteral("uid:") + name;
    d.inputs = inputs;
    d.outputs = outputs;
    d.isVirtual = isVirtual;
    return d;
}

// A panel on a silent model with a made-up server, device list and time. The usual order in a test
// is `rescan`, then `devices`, then `running` where the engine matters, because each of these
// replaces what the panel shows.
class MeetingViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The tests compare texts word for word, so the language is settled before any label is
        // made.
        installTranslations(QStringLiteral("none"));
        AppServices s;
        s.createEngine = [] { return test::sharedEngine(); };
        s.settingsFile = dir.filePath(QStringLiteral("config/Fretvane.ini"));
        s.dataFolder = dir.filePath(QStringLiteral("data"));
        s.musicFolder = dir.filePath(QStringLiteral("Music"));
        s.clock = std::make_shared<test::ManualClock>();
        s.midi = std::make_shared<MIDIService>();
        s.soundServer = server;
        model = std::make_unique<AppModel>(false, s);
        // The application's own look, given back afterwards.
        palette = QApplication::palette();
        font = QApplication::font();
        style = QApplication::style()->name();
        // This changes the look of the whole application, so the old one had to be saved above
        // first.
        applyDarkTheme(*qApp);
        host = std::make_unique<QWidget>();
        // The panel reads the time through this function, so a test moves time on by adding to
        // `now`. The host owns the panel.
        view = new MeetingView(*model, host.get(), [this] { return now; });
    }
    void TearDown() override {
        // The panel works on the model and must go before it.
        host.reset();
        model.reset();
        // Runs what the test left in the event queue, so that it cannot reach the next test.
        test::drainEvents();
        // The style goes back first, because setting a style can adjust the palette that the next
        // line restores.
        QApplication::setStyle(style);
        QApplication::setPalette(palette);
        QApplication::setFont(font);
    }
    // A desktop with speakers, a microphone and the sound server's loopback pair (or not).
    void devices(bool pair, std::vector<AudioDevice> more = {}) {
        std::vector<AudioDevice> list = {device(QStringLiteral("Speakers"), 0, 2),
                                         device(QStringLiteral("USB Microphone"), 1, 0)};
        // The pair is two virtual devices: an output to play into and an input that other programs
        // can record from.
        if (pair) {
            list.push_back(device(QStringLiteral("Fretvane Loopback"), 0, 2, true));
            list.push_back(device(QStringLiteral("Fretvane Microphone"), 2, 0, true));
        }
        list.insert(list.end(), more.begin(), more.end());
        model->devices = list;
        // The configuration is changed as a copy and assigned whole, so its followers are told
        // once, after the device list is in place.
        AudioConfig c = model->config();
        c.outputUID = QStringLiteral("uid:Speakers");
        model->config = c;
    }
    // Makes the model look as if its engine runs, without starting audio. `sends` says whether the
    // meeting output is live, which is what separates starting from live in the panel.
    void running(bool sends) {
        model->state = EngineState::running();
        // Zeroed first, so every field not set below reads as 0.
        vn_engine_status s{};
        s.running = 1;
        s.meeting = sends ? 1 : 0;
        model->status = s;
    }
    // The panel at the height its texts need in its fixed width, as the sheet sizes it.
    QImage picture(const char* name) {
        host->show();
        // Pending layout changes are applied now; the height would otherwise be measured from the
        // texts of the state before.
        view->layout()->activate();
        const int h = view->heightForWidth(view->width());
        // A layout whose height does not depend on its width reports -1, and then the size hint is
        // used.
        view->resize(view->width(), h > 0 ? h : view->sizeHint().height());
        host->resize(view->size());
        return test::look(*view, QString::fromLatin1(name));
    }
    // Asks whether the widget would be visible if the panel were, so it works before the host is
    // shown. A missing widget counts as not shown.
    bool shown(QWidget* w) const { return w && w->isVisibleTo(view); }
    // Finds a child by its object name, and gives null when none of this type has it.
    template <class T = QWidget> T* child(const char* name) const {
        return view->findChild<T*>(QString::fromLatin1(name));
    }

    QPalette palette;
    QFont font;
    QString style;
    QTemporaryDir dir;
    std::shared_ptr<FakeServer> server = std::make_shared<FakeServer>();
    std::unique_ptr<AppModel> model;
    std::unique_ptr<QWidget> host;
    MeetingView* view = nullptr;
    // Stands still unless a test moves it.
    CopiedText::Clock::time_point now{};
};

TEST_F(MeetingViewTest, NoDeviceShowsTheGuidanceAndTheCreateButtonCallsTheServiceOnce) {
    // Rescanning puts its own device list into the model, so the made-up list has to come after
    // it.
    view->rescan();
    devices(false);
    EXPECT_FALSE(view->meetingSwitch()->isEnabled());
    EXPECT_TRUE(shown(child("MeetingGuidance")));
    EXPECT_FALSE(shown(child("MeetingStatus")));
    QPushButton* create = view->createButton();
    ASSERT_TRUE(shown(create));
    EXPECT_EQ(create->text(), QStringLiteral("Create Loopback Device"));
    // None of the devices in this list is virtual, so there is nothing to offer.
    for (QPushButton* b : view->offerButtons())
        EXPECT_FALSE(shown(b));
    picture("meeting-no-device");

    create->click();
    EXPECT_EQ(server->creates, 1);
    EXPECT_EQ(create->text(), QStringLiteral("Creating…"));
    EXPECT_FALSE(create->isEnabled());
    // Clicking a disabled button does nothing, so the service is not called a second time while
    // the first call is open.
    create->click();
    EXPECT_EQ(server->creates, 1);

    // Ending with an error gives the button back for another try and shows the error line.
    server->pending(QStringLiteral("Connection refused"));
    EXPECT_TRUE(create->isEnabled());
    ASSERT_TRUE(shown(child("MeetingError")));
    picture("meeting-create-failed");
}

TEST_F(MeetingViewTest, CopyPutsExactlyTheCommandOnTheClipboard) {
    view->rescan();
    devices(false);
    QPushButton* copy = view->copyCommandButton();
    EXPECT_EQ(copy->text(), QStringLiteral("Copy"));
    copy->click();
    // The expected text comes from the same function that supplies the command, so the clipboard
    // must hold it without an added space or line break.
    const QString want = SoundServer::terminalCommand();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), want);
    EXPECT_EQ(QGuiApplication::clipboard()->text().size(), want.size());
    EXPECT_EQ(view->commandLabel()->text(), want);
    EXPECT_EQ(copy->text(), QStringLiteral("Copied"));
    // The time is moved by hand, but the label changes back only when events run, hence the wait
    // of up to 3 seconds.
    now += 1600ms;
    EXPECT_TRUE(test::spinUntil([&] { return copy->text() == QStringLiteral("Copy"); }, 3000));

    server->running = false;
    // The panel learns that the server is gone only by asking again.
    view->rescan();
    devices(false);
    copy->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("sudo modprobe snd-aloop"));
    // Without a server there is nobody to create the device, so only the command is left, and it
    // is a different one.
    EXPECT_FALSE(shown(view->createButton()));
    picture("meeting-no-server");
}

TEST_F(MeetingViewTest, OffersChooseTheDeviceAndSwitchOn) {
    view->rescan();
    std::vector<AudioDevice> virtuals;
    // Five candidates, one more than the panel offers.
    for (const char* name : {"Virtual A", "Virtual B", "Virtual C", "Virtual D", "Virtual E"})
        virtuals.push_back(device(QString::fromLatin1(name), 0, 2, true));
    devices(false, virtuals);
    int offered = 0;
    for (QPushButton* b : view->offerButtons())
        offered += shown(b) ? 1 : 0;
    EXPECT_EQ(offered, 4);
    EXPECT_EQ(view->offerButtons()[0]->text(), QStringLiteral("Use “Virtual A”"));
    // Offers alone do not enable the switch; a device has to be chosen first.
    EXPECT_FALSE(view->meetingSwitch()->isEnabled());
    picture("meeting-offers");

    // The click chooses the device, then switches on (which lists the devices again and starts audio).
    std::vector<QString> chosen;
    // Every value the choice takes is recorded, because the device list is replaced during the
    // click and the final value may no longer be the chosen one.
    const Subscription watch = model->meetingDeviceUID.subscribe(
        [&] { chosen.push_back(model->meetingDeviceUID().value_or(QString())); });
    view->offerButtons()[1]->click();
    model->wantsAudio = false; // the start stays queued and does nothing
    ASSERT_FALSE(chosen.empty());
    // The first recorded value is the click's own choice.
    EXPECT_EQ(chosen.front(), QStringLiteral("uid:Virtual B"));
    EXPECT_TRUE(model->meetingMode());
}

TEST_F(MeetingViewTest, SwitchStatusStepsAndCopyName) {
    view->rescan();
    devices(true);
    // The engine runs but sends nothing, as it does before Meeting Mode is on.
    running(false);
    QAbstractButton* on = view->meetingSwitch();
    ASSERT_TRUE(on->isEnabled());
    EXPECT_FALSE(on->isChecked());
    EXPECT_FALSE(shown(child("MeetingSteps")));
    picture("meeting-off");

    QTest::mouseClick(on, Qt::LeftButton);
    model->wantsAudio = false; // the model's restart stays queued and does nothing
    EXPECT_TRUE(model->meetingMode());
    EXPECT_TRUE(on->isChecked());
    // Switching on listed the devices again, so the made-up list is put back before the panel is
    // checked.
    devices(true);
    running(false); // the engine does not send yet
    // The mode is on while the engine's status still says it does not send, so the panel waits and
    // there is nothing to test yet.
    EXPECT_EQ(view->presentation().status.text, QStringLiteral("Starting…"));
    EXPECT_TRUE(shown(child("MeetingSteps")));
    EXPECT_FALSE(view->testButton()->isEnabled());
    picture("meeting-starting");

    // Only the engine's status changes here, and that alone takes the panel from starting to live.
    running(true);
    EXPECT_TRUE(view->testButton()->isEnabled());
    EXPECT_EQ(view->presentation().status.kind, MeetingStatusLine::Case::live);
    picture("meeting-live");

    QPushButton* copy = view->copyNameButton();
    copy->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("Fretvane Microphone"));
    EXPECT_EQ(copy->text(), QStringLiteral("Copied"));
    now += 1s;
    // A second click while the label still says "Copied" must not extend it: at 1.6 s only 0.6 s
    // have passed since this click, yet the label has to be back.
    copy->click();
    now += 600ms; // 1.6 s after the first click
    EXPECT_TRUE(test::spinUntil([&] { return copy->text() == QStringLiteral("Copy Name"); }, 3000));

    QTest::mouseClick(on, Qt::LeftButton);
    EXPECT_FALSE(model->meetingMode());
}

TEST_F(MeetingViewTest, PickersAndLevelsForwardToTheModel) {
    view->rescan();
    // The interface has outputs but is not virtual, so it does not count as a place to send to.
    // The second virtual output does, which gives the picker two entries.
    std::vector<AudioDevice> more = {device(QStringLiteral("Audio Interface"), 2, 2),
                                     device(QStringLiteral("Loopback Audio"), 0, 2, true)};
    devices(true, more);
    ASSERT_TRUE(shown(view->sendPicker()));
    EXPECT_EQ(view->sendPicker()->count(), 2);
    // With two entries, 1 minus the current index is the other one.
    const QString other = view->sendPicker()->itemData(1 - view->sendPicker()->currentIndex()).toString();
    view->sendPicker()->setCurrentIndex(1 - view->sendPicker()->currentIndex());
    // Qt emits `activated` only for a choice made by the user, so after setting the index from
    // code the test emits it itself.
    emit view->sendPicker()->activated(view->sendPicker()->currentIndex());
    EXPECT_EQ(model->meetingDeviceUID(), std::optional(other));

    // The interface has two inputs: a stored channel 3 shows the second entry and stays stored.
    model->chooseMeetingMic(QStringLiteral("uid:Audio Interface"), 3);
    ASSERT_TRUE(shown(view->channelPicker()));
    // Counted from 0, channel 3 lies past the interface's last input at index 1, so the picker
    // shows the last entry and leaves the stored number alone.
    EXPECT_EQ(view->channelPicker()->currentIndex(), 1);
    EXPECT_EQ(model->meetingMicChannel(), 3);
    const int usb = view->micPicker()->findData(QStringLiteral("uid:USB Microphone"));
    ASSERT_GE(usb, 0);
    // Another microphone starts again at channel 0, and with a single input there is no channel to
    // pick, so that picker goes.
    emit view->micPicker()->activated(usb);
    EXPECT_EQ(model->meetingMicUID(), std::optional(QStringLiteral("uid:USB Microphone")));
    EXPECT_EQ(model->meetingMicChannel(), 0);
    EXPECT_FALSE(shown(view->channelPicker()));

    // A press on the slider's right end stores the top of the range; the mute button mutes.
    host->resize(view->sizeHint());
    // The presses below are placed by the slider's width, so the panel needs its real size first.
    view->adjustSize();
    QWidget* slider = child("MeetingVoiceSlider");
    ASSERT_NE(slider, nullptr);
    QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(slider->width() - 1, slider->height() / 2));
    EXPECT_EQ(model->meetingVoiceDb(), 12.0f);
    // The left end is the bottom of the range: -24 dB against 12 dB at the right.
    QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(0, slider->height() / 2));
    EXPECT_EQ(model->meetingVoiceDb(), -24.0f);
    view->muteButton()->click();
    EXPECT_TRUE(model->meetingVoiceMuted());
    EXPECT_EQ(child<QLabel>("MeetingVoiceValue")->text(), QStringLiteral("Muted"));
    picture("meeting-muted");
}

TEST_F(MeetingViewTest, ErrorLineAndALongNameWrap) {
    view->rescan();
    devices(
        false,
        {device(QStringLiteral("Studio Loopback Bus With A Very Long Name Given By Its Maker, Output 1+2"), 0,
                2, true)});
    // The identifier must equal "uid:" and the listed name exactly, or the choice would match no
    // device in the list.
    model->chooseMeetingDevice(
        QStringLiteral("uid:Studio Loopback Bus With A Very Long Name Given By Its Maker, "
                       "Output 1+2"));
    model->meetingError =
        QStringLiteral("The virtual audio device was disconnected, so Meeting Mode is off.");
    ASSERT_TRUE(shown(child("MeetingStatus")));
    ASSERT_TRUE(shown(child("MeetingError")));
    const QImage image = picture("meeting-error-long-name");
    // The limit is 924 image pixels; a name kept on one line would make the picture wider.
    EXPECT_LE(image.width(), 2 * (430 + 32)) << "the column keeps its width; the name wraps";
}

// The sheet: "Done" and Return close it, and each showing rescans the devices.
TEST_F(MeetingViewTest, SheetDoneReturnAndRescan) {
    QWidget window;
    window.resize(800, 600);
    // The sheet is a child of this window and can only be visible while the window is.
    window.show();
    auto* sheet = new MeetingSheet(*model, &window);
    // Emptied first, so that any device found after the showing must come from a new listing.
    model->devices = std::vector<AudioDevice>();
    // The model's property opens the sheet; the test does not show it directly.
    model->showMeeting = true;
    ASSERT_TRUE(sheet->isVisible());
    EXPECT_FALSE(model->devices().empty()) << "showing the panel lists the devices again";
    sheet->doneButton()->click();
    EXPECT_FALSE(model->showMeeting());
    EXPECT_FALSE(sheet->isVisible());

    // Emptied again to prove that the second showing lists the devices too, not just the first.
    model->devices = std::vector<AudioDevice>();
    model->showMeeting = true;
    EXPECT_FALSE(model->devices().empty());
    // The key goes to the sheet itself, not to the button.
    QTest::keyClick(sheet, Qt::Key_Return);
    EXPECT_FALSE(model->showMeeting());
    EXPECT_FALSE(sheet->isVisible());
}

TEST_F(MeetingViewTest, AServerThatDoesNotAnswerIsAskedOffTheWindowAndNamedAsNotAnswering) {
    // A stopped server takes the connection and says nothing: the panel opens on what it knew and is
    // told later.
    server->holds = true;
    view->rescan();
    devices(false);
    EXPECT_EQ(server->asks, 1);
    ASSERT_TRUE(shown(child("MeetingGuidance")));
    view->rescan(); // opened again while the first question is out: not asked twice
    devices(false);
    EXPECT_EQ(server->asks, 1);

    // The late answer arrives with the panel already open and must change its guidance in place.
    server->held(SoundServerAnswer::notAnswering);
    QPushButton* create = view->createButton();
    ASSERT_TRUE(shown(create));
    // The button stays in sight but cannot be used while the server does not answer.
    EXPECT_FALSE(create->isEnabled());
    QStringList texts;
    // Only visible labels are gathered, since hidden ones may hold the wording of another state.
    for (const QLabel* label : child("MeetingGuidance")->findChildren<QLabel*>())
        if (label->isVisibleTo(view)) texts << label->text();
    const QString shownText = texts.join(u'\n');
    EXPECT_TRUE(shownText.contains(QStringLiteral("isn't answering"))) << shownText.toStdString();
    EXPECT_FALSE(shownText.contains(QStringLiteral("no sound server"))) << shownText.toStdString();
    // A server that does not answer still exists, so the command remains the one for a server and
    // not the one shown when there is none.
    EXPECT_EQ(view->commandLabel()->text(), SoundServer::terminalCommand());
    picture("meeting-server-not-answering");

    // It answers again: the button comes back.
    server->holds = false;
    // The earlier question has been answered, so this showing may ask again, and the count goes to
    // 2.
    view->rescan();
    devices(false);
    EXPECT_EQ(server->asks, 2);
    EXPECT_TRUE(create->isEnabled());
}

} // namespace
} // namespace fv
