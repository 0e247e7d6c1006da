// The transport bar's flexible left-hand panel: the backing track's play button, its track button with
// the library popover, context menu and rename popover, the time, the computer-audio, capture and tools
// pills, the position slider with the section's mark, the speed and key steppers, take out vocals, the
// section and loop pills and the track's level. Audio files dropped on it load as the track.
#pragma once

#include "core/Observable.h"

#include <QAbstractButton>
#include <QWidget>

#include <vector>

class QLabel;
class QLineEdit;
class QSlider;

namespace fv {

class AppModel;
class Knob;
class Pill;
class Popover;
class RoundButton;
class StepControl;

// The track button: the list symbol, the title cut in the middle, the scissors of a kept trim and the
// chevron, on a rounded plate in one of three looks.
class TrackButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit TrackButton(QWidget* parent = nullptr);
    void setFace(const QString& title, bool scissors, const QColor& content, const QColor& plate);
    QString title() const { return title_; }
    bool showsScissors() const { return scissors_; }
    QColor contentColour() const { return content_; }
    QColor plateColour() const { return plate_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double chrome() const; // everything but the title
    QString title_;
    bool scissors_ = false;
    QColor content_;
    QColor plate_;
};

// The separation badge: a spinner, and "Separating…" while there is room. It turns only while shown.
class SeparationBadge : public QWidget {
    Q_OBJECT
public:
    explicit SeparationBadge(QWidget* parent = nullptr);
    void setRoomy(bool roomy);
    bool spinning() const { return timer_ != 0; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    bool roomy_ = true;
    int timer_ = 0;
    int phase_ = 0;
};

// The 2 pt mark of the section or of its first point, just under the slider.
class SectionMark : public QWidget {
    Q_OBJECT
public:
    explicit SectionMark(QWidget* parent = nullptr);
    void setMark(std::optional<QRectF> mark);
    std::optional<QRectF> mark() const { return mark_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<QRectF> mark_;
};

class TrackPanel : public QWidget {
    Q_OBJECT
public:
    explicit TrackPanel(AppModel& model, QWidget* parent = nullptr);
    ~TrackPanel() override;

    // The wide layout: pills with their titles.
    void setRoomy(bool roomy);
    bool roomy() const { return roomy_; }

    RoundButton* playButton() const { return play_; }
    TrackButton* trackButton() const { return track_; }
    QLabel* timeLabel() const { return time_; }
    Pill* macAudioPill() const { return macAudio_; }
    Pill* capturePill() const { return capture_; }
    Pill* toolsPill() const { return tools_; }
    QSlider* slider() const { return slider_; }
    SectionMark* sectionMark() const { return mark_; }
    StepControl* speedControl() const { return speed_; }
    StepControl* keyControl() const { return key_; }
    Pill* leadPill() const { return lead_; }
    SeparationBadge* badge() const { return badge_; }
    Pill* sectionPill() const { return section_; }
    Pill* loopPill() const { return loop_; }
    Knob* level() const { return level_; }
    Popover* libraryPopover() const { return library_; }
    Popover* toolsPopover() const { return toolsPopover_; }
    Popover* renamePopover() const { return renamePopover_; }

    // The rename popover's state: open, and the name being edited.
    Observed<bool> renaming{false};
    QLineEdit* renameField() const;
    // The context menu's entries as the player would see them now.
    QStringList menuTitles() const;
    // Runs the context menu's entry of that title (what a click on it does).
    void runMenuEntry(int index);
    // Renames the loaded track to what the field holds and closes the popover.
    void rename();
    // The slider as the player moves it, to `seconds`.
    void moveSlider(double seconds);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refreshTrack();
    void refreshTime();
    void refreshSources();
    void refreshSteps();
    void refreshLead();
    void refreshSection();
    void placeMark();
    void showMenu(const QPoint& at);

    AppModel& model_;
    bool roomy_ = true;
    QString newName_;
    bool settingSlider_ = false;
    RoundButton* play_;
    TrackButton* track_;
    QLabel* time_;
    Pill* macAudio_;
    Pill* capture_;
    Pill* tools_;
    QSlider* slider_;
    SectionMark* mark_;
    StepControl* speed_;
    StepControl* key_;
    Pill* lead_;
    SeparationBadge* badge_;
    Pill* section_;
    Pill* loop_;
    Knob* level_;
    Popover* library_;
    Popover* toolsPopover_;
    Popover* renamePopover_;
    std::vector<Subscription> subscriptions_;
};

} // namespace fv
