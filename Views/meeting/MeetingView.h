// The Meeting Mode panel: the switch and the status line, the call app's steps, the routing pickers, the
// send levels with the test tone, and the guidance that makes a loopback device. What shows is
// MeetingPresentation's decision; this paints it and forwards the clicks. MeetingSheet shows it over the
// window while `showMeeting` is set, with "Done" under it.
#pragma once

#include "core/Observable.h"
#include "meeting/MeetingPresentation.h"

#include <QDialog>
#include <QTimer>
#include <QWidget>

#include <array>
#include <functional>
#include <vector>

class QAbstractButton;
class QBoxLayout;
class QComboBox;
class QLabel;
class QPushButton;

namespace fv {

class AppModel;
class LevelSlider;
class SymbolLabel;

class MeetingView : public QWidget {
    Q_OBJECT

public:
    using Now = std::function<CopiedText::Clock::time_point()>;
    // `now`: the copy button's clock; the steady clock by default.
    explicit MeetingView(AppModel& model, QWidget* parent = nullptr, Now now = {});

    // Asks the sound server and rescans the devices; the sheet does it each time it shows.
    void rescan();

    // What the view shows now, for tests.
    const MeetingPresentation& presentation() const { return shown_; }
    QAbstractButton* meetingSwitch() const { return switch_; }
    QPushButton* copyNameButton() const { return copyName_; }
    QPushButton* copyCommandButton() const { return copyCommand_; }
    QPushButton* createButton() const { return create_; }
    QPushButton* testButton() const { return test_; }
    QAbstractButton* muteButton() const { return mute_; }
    QComboBox* sendPicker() const { return sendPicker_; }
    QComboBox* micPicker() const { return micPicker_; }
    QComboBox* channelPicker() const { return channelPicker_; }
    LevelSlider* voiceSlider() const { return voiceSlider_; }
    LevelSlider* rigSlider() const { return rigSlider_; }
    QLabel* commandLabel() const { return command_; }
    const std::array<QPushButton*, 4>& offerButtons() const { return offers_; }

private:
    void build();
    void refresh();
    void refreshCopyLabels();
    void copy(const QString& text);

    AppModel& model_;
    Now now_;
    MeetingFacts facts_;
    MeetingPresentation shown_;
    CopiedText copied_;
    QTimer copiedTimer_;

    QWidget* icon_ = nullptr;
    QAbstractButton* switch_ = nullptr;
    SymbolLabel* status_ = nullptr;
    QWidget* setup_ = nullptr;
    QWidget* steps_ = nullptr;
    QLabel* stepOne_ = nullptr;
    QPushButton* copyName_ = nullptr;
    QWidget* sendRow_ = nullptr;
    QComboBox* sendPicker_ = nullptr;
    QComboBox* micPicker_ = nullptr;
    QComboBox* channelPicker_ = nullptr;
    QLabel* noMic_ = nullptr;
    QWidget* levels_ = nullptr;
    QLabel* voiceValue_ = nullptr;
    QLabel* rigValue_ = nullptr;
    QAbstractButton* mute_ = nullptr;
    LevelSlider* voiceSlider_ = nullptr;
    LevelSlider* rigSlider_ = nullptr;
    QPushButton* test_ = nullptr;
    QWidget* guidance_ = nullptr;
    QLabel* explanation_ = nullptr;
    QPushButton* create_ = nullptr;
    QLabel* commandLead_ = nullptr;
    QLabel* command_ = nullptr;
    QPushButton* copyCommand_ = nullptr;
    QLabel* after_ = nullptr;
    QWidget* offerDivider_ = nullptr;
    QLabel* offerText_ = nullptr;
    std::array<QPushButton*, 4> offers_{};
    SymbolLabel* error_ = nullptr;
    std::vector<Subscription> subscriptions_;
};

// The panel as a sheet over the main window, open while `showMeeting` is set; "Done" (Return) and any
// dismissal clear the field. Each showing rescans the devices.
class MeetingSheet : public QDialog {
    Q_OBJECT

public:
    explicit MeetingSheet(AppModel& model, QWidget* parent = nullptr);
    MeetingView* view() const { return view_; }
    QPushButton* doneButton() const { return done_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void follow();

    AppModel& model_;
    MeetingView* view_;
    QPushButton* done_;
    Subscription subscription_;
};

} // namespace fv
