// The chord bar's cards about the selected chord: the full bar's card (name, spoken name, notes and
// formula, or the note about an unknown chord type, or a dash and a hint without a chord) and the compact
// bar's smaller card with its close button.
#pragma once

#include "notation/Chord.h"

#include <QAbstractButton>
#include <QWidget>

#include <functional>
#include <optional>

namespace fv {

class FitLabel;
class LinesLabel;
class SectionTitle;

class CurrentChordCard : public QWidget {
public:
    static constexpr int kWidth = 230;
    explicit CurrentChordCard(QWidget* parent = nullptr);
    void setChord(const std::optional<Chord>& chord, bool hasChords);

    // What the card shows now, for tests.
    QString nameText() const;
    QString notesText() const;
    bool showsNotes() const;
    bool showsKeptNote() const;
    QString hintText() const;

private:
    SectionTitle* title_;
    FitLabel* name_;
    FitLabel* spoken_;
    FitLabel* notes_;
    FitLabel* formula_;
    LinesLabel* note_;
    FitLabel* dash_;
    LinesLabel* hint_;
};

// The compact card's round close button.
class CloseButton : public QAbstractButton {
public:
    explicit CloseButton(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {20, 20}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;
};

class CompactChordCard : public QWidget {
public:
    static constexpr int kWidth = 168;
    // `onClose` puts the card away.
    CompactChordCard(std::function<void()> onClose, QWidget* parent = nullptr);
    void setChord(const Chord& chord);

    QString nameText() const;
    bool showsNotes() const;
    CloseButton* closeButton() const { return close_; }

private:
    FitLabel* name_;
    CloseButton* close_;
    FitLabel* spoken_;
    FitLabel* notes_;
};

} // namespace fv
