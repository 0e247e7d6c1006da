// The trim editor sheet: the track's title, then reading, a problem or the editor (handle times, the
// waveform, the zoom row, the previews and the verdict), and the footer. It paints what its `TrimEditor`
// decides and forwards every click to it.
#pragma once

#include "core/Observable.h"
#include "track/TrimEditor.h"

#include <QDialog>
#include <QWidget>

#include <memory>

class QAbstractButton;
class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTimer;
class QToolButton;

namespace fv {

class AppModel;
class IconButton;
class TrimOverview;
class TrimWaveform;

class TrackTrimView : public QWidget {
    Q_OBJECT

public:
    explicit TrackTrimView(AppModel& model, QWidget* parent = nullptr);
    ~TrackTrimView() override;

    // A fresh editor, reading the loaded track; the ticker runs.
    void open();
    // Hands the player back; the ticker stops.
    void close();
    // Told when the editor asks the sheet to go.
    std::function<void()> onDismiss;

    TrimEditor* editor() const { return editor_.get(); }
    // A fresh editor showing `shape` of `path` as given, for a snapshot.
    void present(const QString& path, TrackShape shape, const TrimRegion& handles, const QString& name,
                 const trim::View& view);

    QSize sizeHint() const override { return {780, 532}; }

private:
    void build();
    void attach();
    void refresh();

    AppModel& model_;
    std::unique_ptr<TrimEditor> editor_;
    Subscription subscription_;
    std::vector<Subscription> watches_;
    QTimer* ticker_ = nullptr;

    QLabel* title_ = nullptr;
    QStackedWidget* content_ = nullptr;
    QLabel* problem_ = nullptr;
    QToolButton* startButton_ = nullptr;
    QToolButton* endButton_ = nullptr;
    QLabel* keeps_ = nullptr;
    TrimWaveform* waveform_ = nullptr;
    TrimOverview* overview_ = nullptr;
    QLabel* hint_ = nullptr;
    IconButton* zoomOut_ = nullptr;
    IconButton* zoomIn_ = nullptr;
    QLabel* zoomText_ = nullptr;
    QPushButton* fit_ = nullptr;
    QPushButton* play_ = nullptr;
    QPushButton* playStart_ = nullptr;
    QPushButton* playEnd_ = nullptr;
    QLabel* audioOff_ = nullptr;
    QPushButton* trimSilence_ = nullptr;
    QPushButton* showAll_ = nullptr;
    QWidget* outcome_ = nullptr;
    QLabel* noteSymbol_ = nullptr;
    QLabel* note_ = nullptr;
    QWidget* saveAsRow_ = nullptr;
    QPushButton* thisTrack_ = nullptr;
    QPushButton* newTrack_ = nullptr;
    QWidget* nameRow_ = nullptr;
    QLineEdit* name_ = nullptr;
    QCheckBox* keepSong_ = nullptr;
    QLabel* songLine_ = nullptr;
    QPushButton* delete_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QLabel* savingLabel_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* save_ = nullptr;
};

// The window's sheet around the trim editor, shown while `showTrackTrim` is set. Only its buttons close
// it: Escape is the Cancel button.
class TrackTrimSheet : public QDialog {
    Q_OBJECT

public:
    explicit TrackTrimSheet(AppModel& model, QWidget* parent = nullptr);
    TrackTrimView* view() const { return view_; }

    void reject() override;

private:
    void follow();

    AppModel& model_;
    TrackTrimView* view_;
    Subscription subscription_;
};

} // namespace fv
