/*
 * Keeps two forms of one chord in step: the root, suffix and bass, and the typed text. Clicks
 * change the parts and then rewrite the text; typing stores the text and changes the parts only
 * when it parses. While the text names no chord, the parts therefore still hold the last valid
 * one. `start` must come before the player's choices, since it overwrites them on its first call.
 */
#include "chords/PickerState.h"

#include "chords/ChordPanel.h"
#include "notation/ChordQuality.h"

#include <QCoreApplication>

namespace fv {
namespace {

QString tr(const char* text) {
    return QCoreApplication::translate("ChordPicker", text);
}

} // namespace

bool PickerState::start(const std::optional<Chord>& initial) {
    if (loaded_) return false;
    // Set even without a starting chord, so a later call that does bring one is ignored too.
    loaded_ = true;
    if (initial) {
        root_ = initial->root;
        suffix_ = initial->suffix;
        bass_ = initial->bass;
        // A flat in either note turns the switch, so D/B♭ starts with flats although its root is
        // natural. Typing looks at the root alone.
        flats_ = initial->root.accidental < 0 || (initial->bass && initial->bass->accidental < 0);
        rewriteText();
    }
    return true;
}

void PickerState::pickRoot(const NoteName& note) {
    root_ = note;
    // With C/G showing, picking G as root gives plain G, not G/G. Pitch classes are compared, so
    // C♯ and D♭ count as the same note.
    if (bass_ && bass_->pitchClass() == note.pitchClass()) bass_.reset();
    rewriteText();
}

void PickerState::pickBass(const NoteName& note) {
    if (note.pitchClass() == root_.pitchClass())
        bass_.reset();
    else
        bass_ = note;
    rewriteText();
}

void PickerState::pickRootPosition() {
    bass_.reset();
    rewriteText();
}

void PickerState::pickQuality(const ChordQuality& quality) {
    suffix_ = quality.suffix;
    rewriteText();
}

void PickerState::setFlats(bool flats) {
    if (flats == flats_) return;
    flats_ = flats;
    // Naturals never disagree. With `flats` true, C♯ does and becomes D♭, while D♭ is left as it
    // is.
    auto disagrees = [flats](const NoteName& n) { return n.accidental != 0 && (n.accidental < 0) != flats; };
    bool respelled = false;
    if (disagrees(root_)) {
        root_ = NoteName::fromPitchClass(root_.pitchClass(), flats);
        respelled = true;
    }
    if (bass_ && disagrees(*bass_)) {
        bass_ = NoteName::fromPitchClass(bass_->pitchClass(), flats);
        respelled = true;
    }
    // Without a respelling the text stays untouched, so an unfinished name in the field survives
    // the switch.
    if (respelled) rewriteText();
}

void PickerState::setText(const QString& text) {
    // Stored exactly as typed and never rewritten here, so the field doesn't change under the
    // player's cursor.
    text_ = text;
    const std::optional<Chord> typed = parsed();
    if (!typed || *typed == chord()) return;
    root_ = typed->root;
    suffix_ = typed->suffix;
    bass_ = typed->bass;
    // A natural root says nothing about spelling and leaves the switch where it was.
    if (typed->root.accidental != 0) flats_ = typed->root.accidental < 0;
}

std::optional<Chord> PickerState::parsed() const {
    return Chord::parse(text_.toStdString());
}

QString PickerState::notice() {
    return tr("A chord starts with a note from A to G.");
}

bool PickerState::isSelected(const ChordQuality& quality) const {
    // Normalised like the lookup in `recognised`, so a typed variant lights the chip of the
    // quality it stands for.
    const ChordQuality* chosen = ChordQuality::lookup(Chord::normalize(suffix_));
    return chosen && *chosen == quality;
}

QString PickerState::chipLabel(const ChordQuality& quality) {
    if (quality.suffix.empty()) return QStringLiteral("maj");
    QString label = QString::fromStdString(quality.suffix);
    // Only the label gets the signs; the quality's suffix keeps its plain characters for parsing
    // and lookup.
    label.replace(QLatin1Char('#'), QStringLiteral("♯"));
    label.replace(QLatin1Char('b'), QStringLiteral("♭"));
    return label;
}

QString PickerState::noteLabel(const NoteName& note) {
    return QString::fromStdString(note.display());
}

bool PickerState::knownQuality() const {
    return ChordPanel::recognised(chord());
}

QString PickerState::previewNotes() const {
    return knownQuality() ? ChordPanel::notesText(chord()) : tr("Kept as written");
}

QString PickerState::closingTitle(const QString& actionTitle, bool hasRemove) {
    // The comparison is between translated texts, so a caller that wants "Done" must pass what
    // `addTitle` returns.
    return !hasRemove && actionTitle == addTitle() ? tr("Done") : tr("Cancel");
}

QString PickerState::addTitle() {
    return tr("Add");
}

} // namespace fv
