// The chord picker's rules: a root, a quality and a bass chosen by clicks, and a typed name, kept in
// step; the sharp or flat spelling of the black keys; what the action commits and how the buttons read.
// The picker's widget shows this state and forwards every click and keystroke here.
#pragma once

#include "notation/Chord.h"

#include <QString>

#include <optional>
#include <string>

namespace fv {

struct ChordQuality;

class PickerState {
public:
    PickerState() = default;

    // Takes over the starting chord once; later calls change nothing (a re-shown picker keeps the
    // player's choices). Returns whether this was the first call, when the text field takes the focus.
    bool start(const std::optional<Chord>& initial);

    // The chord the selections describe.
    Chord chord() const { return Chord{root_, suffix_, bass_}; }
    const NoteName& root() const { return root_; }
    const std::string& suffix() const { return suffix_; }
    const std::optional<NoteName>& bass() const { return bass_; }
    const QString& text() const { return text_; }
    bool flats() const { return flats_; }

    // Clicks. Each rewrites the text to the chord's plain name.
    void pickRoot(const NoteName& note);
    void pickBass(const NoteName& note); // the root's own pitch class clears the bass
    void pickRootPosition();             // "Root": no bass
    void pickQuality(const ChordQuality& quality);
    // The spelling switch: a root or bass spelled the other way is respelled, and then the text.
    void setFlats(bool flats);
    // The text field: a text naming another chord takes it over; a sharp or flat root turns the switch.
    void setText(const QString& text);

    // The chord the text names, if any; what the action button commits.
    std::optional<Chord> parsed() const;
    bool canCommit() const { return parsed().has_value(); }
    // Shown while the text names no chord.
    static QString notice();

    // The quality chips: the one lit, and each chip's label ("maj", "m7♭5", "7♯9").
    bool isSelected(const ChordQuality& quality) const;
    static QString chipLabel(const ChordQuality& quality);
    // A note row's chip label ("C♯", "B♭").
    static QString noteLabel(const NoteName& note);

    // The preview's second line: the notes for a known quality, otherwise "Kept as written".
    bool knownQuality() const;
    QString previewNotes() const;

    // The closing button: "Done" only without a remove action and when the action is the localised "Add".
    static QString closingTitle(const QString& actionTitle, bool hasRemove);
    static QString addTitle();

private:
    NoteName root_{0, 0};
    std::string suffix_;
    std::optional<NoteName> bass_;
    QString text_ = QStringLiteral("C");
    bool flats_ = false;
    bool loaded_ = false;

    void rewriteText() { text_ = QString::fromStdString(chord().text()); }
};

} // namespace fv
