/*
 * Derives the texts and permissions of a chord review from three pieces of state: the suggestion,
 * the edited draft and the following flag. Nothing is cached, so each answer reflects the state at
 * the moment of the call, and the typed bars are counted by parsing the draft again. Changing to
 * half or double time replaces the suggestion first and then rebuilds the draft from it.
 */
#include "track/ChordReviewState.h"

#include "core/Localization.h"
#include "song/Progression.h"

#include <algorithm>
#include <cmath>

namespace fv {
namespace {

QString tr(const char* english) {
    return LK(QString::fromUtf8(english));
}

} // namespace

ChordReviewState ChordReviewState::start(const ChordSuggestion& suggestion) {
    return {suggestion, suggestion.text(), true};
}

int ChordReviewState::typedBars() const {
    return static_cast<int>(Progression::parse(draft).size());
}

int ChordReviewState::foundBars() const {
    return static_cast<int>(suggestion.bars.size());
}

// A tempo that is NaN or infinite reads as 0. The clamp keeps the cast within the range of long
// long, since converting an out-of-range double is undefined.
long long ChordReviewState::tempo() const {
    const double rounded = std::round(suggestion.bpm);
    return std::isfinite(rounded) ? static_cast<long long>(std::clamp(rounded, -1.0e15, 1.0e15)) : 0;
}

QString ChordReviewState::title() const {
    return tr("Chords found in “%1”").arg(suggestion.trackName);
}

QString ChordReviewState::tempoText() const {
    return LK(QStringLiteral("%1 bpm · %2/4 · %n bars"), static_cast<long long>(foundBars()))
        .arg(tempo())
        .arg(static_cast<long long>(suggestion.beatsPerBar));
}

bool ChordReviewState::halfTimeEnabled() const {
    // Halving merges bars in pairs, so it needs two. The test uses the unrounded tempo: 79.8 is
    // shown as 80 but halves to 39.9 and is refused.
    return foundBars() >= 2 && suggestion.bpm / 2 >= 40;
}

bool ChordReviewState::doubleTimeEnabled() const {
    return suggestion.bpm * 2 <= 240;
}

// The draft is taken from the new suggestion, so the assignment must come first. Doubling
// afterwards need not restore the earlier bars, because halving merges chords.
void ChordReviewState::halfTime() {
    suggestion = suggestion.halved();
    draft = suggestion.text();
}

void ChordReviewState::doubleTime() {
    suggestion = suggestion.doubled();
    draft = suggestion.text();
}

std::optional<QString> ChordReviewState::tuningNote() const {
    const double off = std::abs(suggestion.tuningCents);
    // Written as a negation so that NaN also gives no note. The sign is dropped here and picks the
    // wording below: -22.5 becomes 23 cents flat.
    if (!(off >= 15)) return std::nullopt;
    const long long cents = static_cast<long long>(std::floor(std::min(off, 1.0e15) + 0.5));
    return suggestion.tuningCents > 0
               ? LK(QStringLiteral(
                        "This recording is about %n cents sharp of concert pitch. Tune to the track, "
                        "or the chords will sound sour."),
                    cents)
               : LK(QStringLiteral(
                        "This recording is about %n cents flat of concert pitch. Tune to the track, "
                        "or the chords will sound sour."),
                    cents);
}

std::optional<QString> ChordReviewState::barCountWarning() const {
    if (!following || typedBars() == foundBars()) return std::nullopt;
    return LK(QStringLiteral("There are %n bars typed and %1 found in the track. Past the first bar added or "
                             "removed, the bars won't line up with the track."),
              static_cast<long long>(typedBars()))
        .arg(static_cast<long long>(foundBars()));
}

std::optional<QString> ChordReviewState::replaceNote(bool songHasProgression) {
    if (!songHasProgression) return std::nullopt;
    return tr("This replaces the progression the song has now.");
}

bool ChordReviewState::useEnabled() const {
    return typedBars() > 0;
}

} // namespace fv
