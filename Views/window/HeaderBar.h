// The strip across the top of the window: the name, the page switch, the song menu, the preset bar, then
// after a flexible gap the update badge, the engine notice, the Meeting Mode badge and the header buttons
// with the remote indicator. The full row (titled header buttons) shows whenever it fits the width.
#pragma once

#include "core/Observable.h"
#include "window/HeaderBarLayout.h"

#include <QWidget>

#include <vector>

class QHBoxLayout;

namespace fv {

class AppModel;
class EngineNotice;
class HeaderButton;
class MeetingBadge;
class PageSwitch;
class PresetBar;
class RemoteIndicator;
class SongMenu;
class UpdateBadge;

class HeaderBar : public QWidget {
    Q_OBJECT

public:
    static constexpr int kHeight = 54;

    explicit HeaderBar(AppModel& model, QWidget* parent = nullptr);

    HeaderLayout layoutShown() const { return layout_; }
    // The width the full row needs between the side margins, with what shows now.
    int fullRowWidth() const { return rowWidth(true); }

    PageSwitch* pageSwitch() const { return pageSwitch_; }
    SongMenu* songMenu() const { return songMenu_; }
    PresetBar* presetBar() const { return presetBar_; }
    EngineNotice* engineNotice() const { return notice_; }
    MeetingBadge* meetingBadge() const { return meeting_; }
    RemoteIndicator* remoteIndicator() const { return remote_; }
    HeaderButton* chordsButton() const { return chords_; }
    HeaderButton* tunerButton() const { return tuner_; }
    HeaderButton* settingsButton() const { return settings_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    int rowWidth(bool titled) const;
    void chooseLayout();
    void refreshButtons();

    AppModel& model_;
    HeaderLayout layout_ = HeaderLayout::full;
    bool messageRoom_ = true;
    bool chosen_ = false;
    QWidget* name_;
    PageSwitch* pageSwitch_;
    SongMenu* songMenu_;
    PresetBar* presetBar_;
    UpdateBadge* update_;
    EngineNotice* notice_;
    MeetingBadge* meeting_;
    QWidget* group_;
    RemoteIndicator* remote_;
    HeaderButton* chords_;
    HeaderButton* tuner_;
    HeaderButton* settings_;
    std::vector<Subscription> subscriptions_;
};

} // namespace fv
