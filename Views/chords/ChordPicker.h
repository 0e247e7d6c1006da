// The chord picker: a root, a quality and a bass chosen by clicks or a chord name typed, kept in step,
// with the chosen chord shown large with its notes and fingering. Whoever opens it (in a popup) gives the
// starting chord, the action's title and what commit, done and remove do. Return commits through the
// action button, Escape runs the closing button; the text field takes the focus on the first showing.
#pragma once

#include "chords/PickerState.h"

#include <QAbstractButton>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QLineEdit;
class QLabel;
class QPushButton;

namespace fv {

class AppModel;
class ChordDiagram;
class FitLabel;

// Every clickable chip of the picker: a label on a rounded plate, lit when selected.
class PickerButton : public QAbstractButton {
public:
    PickerButton(const QString& label, double minWidth, QWidget* parent = nullptr);
    void setSelected(bool selected);
    bool selected() const { return selected_; }
    void setLabel(const QString& label);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double minWidth_;
    bool selected_ = false;
};

// The two-way spelling switch, ♯ or ♭.
class SpellingSwitch : public QWidget {
public:
    explicit SpellingSwitch(std::function<void(bool)> onChange, QWidget* parent = nullptr);
    void setFlats(bool flats);
    bool flats() const { return flats_; }
    QSize sizeHint() const override { return {70, 26}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::function<void(bool)> onChange_;
    bool flats_ = false;
};

// Its own meta-object: it is found among its parent's children by type (findChild).
class ChordPicker : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 560;

    struct Actions {
        std::function<void(const Chord&)> commit;
        std::function<void()> done;
        std::function<void()> remove; // absent: no "Remove" button
    };
    ChordPicker(AppModel& model, const std::optional<Chord>& initial, const QString& actionTitle,
                Actions actions, QWidget* parent = nullptr);

    const PickerState& state() const { return state_; }
    // The picker's own size: kWidth wide, as tall as its content there.
    QSize preferredSize() const;

    // Parts, for tests and openers.
    QLineEdit* textField() const { return text_; }
    QPushButton* actionButton() const { return action_; }
    QPushButton* removeButton() const { return remove_; }
    QPushButton* closingButton() const { return closing_; }
    SpellingSwitch* spelling() const { return spelling_; }
    const std::vector<PickerButton*>& rootButtons() const { return roots_; }
    const std::vector<PickerButton*>& bassButtons() const { return basses_; }
    PickerButton* rootPositionButton() const { return rootPosition_; }
    const std::vector<PickerButton*>& qualityButtons() const { return qualities_; }
    bool showsNotice() const;
    QString previewName() const;
    QString previewNotes() const;
    bool showsDiagram() const;

    // Runs the action with the parsed text; nothing when the text names no chord.
    void commit();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();

    AppModel& model_;
    PickerState state_;
    Actions actions_;
    bool focused_ = false;
    QLineEdit* text_;
    SpellingSwitch* spelling_;
    QLabel* notice_;
    std::vector<PickerButton*> roots_;
    std::vector<PickerButton*> basses_;
    PickerButton* rootPosition_;
    std::vector<PickerButton*> qualities_;
    FitLabel* name_;
    QLabel* notes_;
    ChordDiagram* diagram_;
    QPushButton* action_;
    QPushButton* remove_ = nullptr;
    QPushButton* closing_;
};

} // namespace fv
