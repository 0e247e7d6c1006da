// The settings window's content, 560 by 680: the title, the grouped form (Audio, Input, Output, Latency,
// iPhone Remote, Meeting Mode, MIDI while advanced, Language, Advanced, and the warnings while there are
// any) in a scroll area, and the footer. Built from the model alone: every control writes through the
// model, and each section redraws when a model field it shows changes. Its one value of its own is the
// language being chosen.
#pragma once

#include "core/Observable.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QPushButton;

namespace fv {

class AppModel;
class SettingsCombo;
class SettingsSection;
class ToggleSwitch;

class AudioSettingsView : public QWidget {
    Q_OBJECT
public:
    static constexpr QSize kSize{560, 680};
    // The Meeting Mode panel opens this long after the window closed.
    static constexpr int kMeetingDelayMs = 400;

    // `dismiss` closes the window; by default it clears `showAudioSettings`.
    explicit AudioSettingsView(AppModel& model, std::function<void()> dismiss = {},
                               QWidget* parent = nullptr);
    ~AudioSettingsView() override;

    // The language being chosen: none for the system's.
    const std::optional<QString>& language() const { return language_; }

private:
    void buildAudio();
    void buildInput();
    void buildOutput();
    void buildLatency();
    void buildRemote();
    void buildMeeting();
    void buildMIDI();
    void buildLanguage();
    void buildAdvanced();
    void buildWarnings();
    void buildFooter();

    void refreshAudio();
    void refreshRemote();
    void refreshMeeting();
    void refreshMIDI();
    void refreshLanguage();
    void refreshAdvanced();

    void dismiss();
    void openMeeting();
    void chooseLanguage(const std::optional<QString>& code);

    AppModel& model_;
    std::function<void()> dismiss_;
    std::optional<QString> language_;

    QWidget* form_ = nullptr;
    SettingsSection* audio_ = nullptr;
    QLabel* status_ = nullptr;
    QPushButton* audioToggle_ = nullptr;
    QWidget* routeRow_ = nullptr;
    QLabel* route_ = nullptr;
    QWidget* processingRow_ = nullptr;
    QLabel* processing_ = nullptr;
    SettingsCombo* inputDevice_ = nullptr;
    SettingsCombo* inputChannel_ = nullptr;
    SettingsCombo* outputDevice_ = nullptr;
    SettingsCombo* outputChannels_ = nullptr;
    SettingsCombo* bufferSize_ = nullptr;
    SettingsCombo* sampleRate_ = nullptr;
    QLabel* latency_ = nullptr;
    SettingsSection* remote_ = nullptr;
    ToggleSwitch* remoteEnabled_ = nullptr;
    QWidget* codeRow_ = nullptr;
    QLabel* code_ = nullptr;
    QWidget* connectedRow_ = nullptr;
    QLabel* connected_ = nullptr;
    QWidget* wrongCodesRow_ = nullptr;
    QLabel* wrongCodes_ = nullptr;
    QLabel* meetingTitle_ = nullptr;
    SettingsSection* midi_ = nullptr;
    QLabel* controllers_ = nullptr;
    SettingsCombo* languagePicker_ = nullptr;
    QWidget* languageNoteRow_ = nullptr;
    ToggleSwitch* advanced_ = nullptr;
    SettingsSection* warnings_ = nullptr;
    std::vector<Subscription> subscriptions_;
};

} // namespace fv
