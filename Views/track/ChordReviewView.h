// The review of chords found in the backing track, a sheet over the window while the model holds a
// suggestion: tempo, metre and bar count with half and double time, the progression text to correct, the
// tuning and bar-count notes, whether the chords follow the track, and keeping or dropping them.
#pragma once

#include "core/Observable.h"
#include "track/ChordReviewState.h"

#include <QDialog>
#include <QWidget>

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace fv {

class AppModel;

class ChordReviewView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 600;

    ChordReviewView(AppModel& model, const ChordSuggestion& suggestion, QWidget* parent = nullptr);

    const ChordReviewState& state() const { return state_; }
    // Keeps the chords as the song's progression.
    void use();
    // Drops them; the song stays as it was.
    void cancel();

private:
    void refresh();

    AppModel& model_;
    ChordReviewState state_;
    QLabel* title_ = nullptr;
    QLabel* tempo_ = nullptr;
    QPushButton* half_ = nullptr;
    QPushButton* double_ = nullptr;
    QPlainTextEdit* editor_ = nullptr;
    QWidget* tuning_ = nullptr;
    QCheckBox* following_ = nullptr;
    QLabel* warning_ = nullptr;
    QLabel* replaces_ = nullptr;
    QPushButton* use_ = nullptr;
};

// The sheet that holds the review while `chordSuggestion` is set; a new suggestion brings a fresh review,
// and closing it clears the suggestion.
class ChordReviewSheet : public QDialog {
    Q_OBJECT
public:
    ChordReviewSheet(AppModel& model, QWidget* parent);
    ChordReviewView* view() const { return view_; }

private:
    void follow();

    AppModel& model_;
    ChordReviewView* view_ = nullptr;
    Subscription subscription_;
};

} // namespace fv
