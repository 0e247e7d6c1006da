// The transport bar's right-hand panel: the record ring, the recorder's status, the dry-signal checkbox
// (advanced only) and the button that shows the recordings in the file manager.
#pragma once

#include "core/Observable.h"

#include <QAbstractButton>
#include <QWidget>

#include <vector>

class QCheckBox;

namespace fv {

class AppModel;
class FitLabel;
class RoundButton;

// The 36 pt ring in bad with a stop square while recording, else a record dot.
class RecordRing : public QAbstractButton {
    Q_OBJECT
public:
    explicit RecordRing(QWidget* parent = nullptr);
    void setRecording(bool recording);
    bool recording() const { return recording_; }
    QSize sizeHint() const override { return {36, 36}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    bool recording_ = false;
};

class RecorderPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 206, kAdvancedWidth = 264;

    explicit RecorderPanel(AppModel& model, QWidget* parent = nullptr);

    RecordRing* recordButton() const { return record_; }
    // One line; a message too long for it is cut in the middle and shows whole in its tip.
    FitLabel* statusLabel() const { return status_; }
    QCheckBox* diBox() const { return di_; }
    RoundButton* folderButton() const { return folder_; }

private:
    void refresh();

    AppModel& model_;
    RecordRing* record_;
    FitLabel* status_;
    QCheckBox* di_;
    RoundButton* folder_;
    std::vector<Subscription> subscriptions_;
};

} // namespace fv
