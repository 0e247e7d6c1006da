// The progression's row of controls: play or stop (MIDI-learnable), tempo down and up around the tempo,
// tap tempo, beats in a bar, the click switch, and the pencil that opens the bars' text editor.
#pragma once

#include "core/Observable.h"

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <vector>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace fv {

class AppModel;
class BarButton;
class MIDILearnable;

// The play button: a symbol and a title on a plate, lit in the accent while playing.
class PlayButton : public QAbstractButton {
public:
    explicit PlayButton(QWidget* parent = nullptr);
    void setPlaying(bool playing);
    bool playing() const { return playing_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool playing_ = false;
};

// The editor of the bars' text, in a popup under the pencil.
// Its own meta-object: it is found among its parent's children by type (findChild).
class ProgressionEditor : public QWidget {
    Q_OBJECT
public:
    ProgressionEditor(AppModel& model, QWidget* parent = nullptr);
    QPlainTextEdit* text() const { return text_; }
    QLabel* count() const { return count_; }
    QPushButton* doneButton() const { return done_; }
    QPushButton* cancelButton() const { return cancel_; }
    void finish(); // Done: stores the draft
    void cancel(); // Cancel or Escape: stores nothing

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    AppModel& model_;
    QPlainTextEdit* text_;
    QLabel* count_;
    QPushButton* cancel_;
    QPushButton* done_;
};

class ProgressionControls : public QWidget {
public:
    ProgressionControls(AppModel& model, QWidget* parent = nullptr);
    ~ProgressionControls() override;

    PlayButton* playButton() const { return play_; }
    QAbstractButton* slowerButton() const { return slower_; }
    QAbstractButton* fasterButton() const { return faster_; }
    QLabel* tempoLabel() const { return tempo_; }
    BarButton* tapButton() const { return tap_; }
    QAbstractButton* metreButton() const { return metre_; }
    BarButton* clickButton() const { return click_; }
    BarButton* pencilButton() const { return pencil_; }
    // Opens the editor on the stored text; the open editor, or null.
    void openEditor();
    ProgressionEditor* editor() const;

private:
    void refresh();

    AppModel& model_;
    PlayButton* play_;
    QAbstractButton* slower_;
    QLabel* tempo_;
    QAbstractButton* faster_;
    BarButton* tap_;
    QAbstractButton* metre_;
    BarButton* click_;
    BarButton* pencil_;
    QPointer<QWidget> popup_;
    std::vector<Subscription> subscriptions_;
};

} // namespace fv
