// The pieces of the settings window's grouped form: a section (a header over a card on the panel
// colour), its rows (a label at the leading edge, a control at the trailing edge, hairlines between
// them), a picker that elides long names in the middle, and small labels in the Theme's colours.
#pragma once

#include "kit/ToneColor.h"
#include "settings/AudioSettings.h"

#include <QComboBox>
#include <QLabel>
#include <QVariant>
#include <QWidget>

#include <utility>
#include <vector>

class QVBoxLayout;

namespace fv {

// A label that shows names as they are written (never rich text), in `points` and `color`.
QLabel* formLabel(const QString& text, QWidget* parent, double points = 13, const QColor& color = QColor());
void setLabelColor(QLabel* label, const QColor& color);
void setToneText(QLabel* label, const AudioSettings::ToneText& text);

// A picker whose current text is elided in the middle when it does not fit, as are its list's entries.
class SettingsCombo : public QComboBox {
    Q_OBJECT
public:
    // One entry; an empty label with an invalid value stands for a divider.
    struct Choice {
        QString label;
        QVariant value;
        bool operator==(const Choice&) const = default;
    };
    static Choice divider() { return {}; }

    explicit SettingsCombo(const QString& name, QWidget* parent = nullptr);

    // Puts `choices` in the list when they differ from those shown (an open list is left alone otherwise)
    // and selects the entry of `current`, or none when no entry has it. Sends no signal.
    void setChoices(const std::vector<Choice>& choices, const QVariant& current);
    const std::vector<Choice>& choices() const { return choices_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    // The player chose an entry whose value differs from the one selected before.
    void chosen(const QVariant& value);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<Choice> choices_;
    QVariant selected_;
};

// One group of the form: an optional header and a card holding rows.
class SettingsSection : public QWidget {
    Q_OBJECT
public:
    SettingsSection(const QString& objectName, const QString& header, QWidget* parent = nullptr);

    // A row with `title` at the leading edge and `trailing` (may be null) at the trailing edge.
    QWidget* addRow(const QString& title, QWidget* trailing, QLabel** titleLabel = nullptr);
    // A row with `title` and a text that takes the rest of the width, aligned as the label says.
    QWidget* addTextRow(const QString& title, QLabel* text);
    // A row with a title over a secondary line.
    QWidget* addTwoLineRow(const QString& title, const QString& detail, QWidget* trailing,
                           QLabel** titleLabel = nullptr);
    // A row holding `content` across the card's width.
    QWidget* addWide(QWidget* content);
    // Removes the rows from `first` on.
    void removeRowsFrom(int first);
    int rowCount() const;

    QWidget* card() const { return card_; }

private:
    QWidget* card_;
    QVBoxLayout* rows_;
};

} // namespace fv
