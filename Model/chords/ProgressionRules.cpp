/*
 * Maps tempo, metre, draft text and playhead to labels and yes-or-no answers, keeping no state
 * between calls. A playhead is an optional pair of zero-based bar index and chord index within
 * that bar; an empty one matches no bar. The grid's scrolling and highlighting both follow from
 * comparing these pairs.
 */
#include "chords/ProgressionRules.h"

#include "core/Localization.h"
#include "song/Progression.h"

#include <QCoreApplication>

#include <cmath>
#include <limits>

namespace fv::ProgressionPanel {
namespace {

QString tr(const char* text) {
    return QCoreApplication::translate("ProgressionPanel", text);
}

// A fixed set of ASCII characters, independent of the locale. Bytes of UTF-8 text can be negative
// as `char`, which `std::isspace` does not accept; here they simply aren't blank.
bool blank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

} // namespace

QString tempoText(double bpm) {
    // Cuts towards zero and doesn't round: 92.9 reads "92 bpm".
    const double whole = std::trunc(bpm);
    // The range is checked before the cast below, because converting a NaN, an infinity or a value
    // too large for the integer type is undefined. NaN and infinity pass through `trunc` unchanged
    // and are caught here.
    if (!std::isfinite(whole) || std::fabs(whole) > double(std::numeric_limits<int>::max()))
        return tr("– bpm");
    return tr("%1 bpm").arg(qlonglong(whole));
}

QString metreText(int beatsPerBar) {
    return tr("%1/%2").arg(beatsPerBar).arg(beatsPerBar == 6 ? 8 : 4);
}

QString beatChoiceText(int beats) {
    return counted("ProgressionPanel", "%n beats in a bar", beats);
}

QString clickHelp(bool on) {
    return on ? tr("Click is on: you'll hear every beat") : tr("Click is off: the bars still move in time");
}

QString playTitle(bool playing) {
    return playing ? tr("Stop") : tr("Play");
}

QString playHelp(bool playing) {
    return playing ? tr("Stop (Ctrl+Alt+P)")
                   : tr("Count in one bar, then step through the bars in time, round and round (Ctrl+Alt+P)");
}

QString barCountText(const std::string& draft) {
    const size_t n = Progression::parse(draft).size();
    // Zero has its own sentence, so the plural text is used from one bar upwards.
    if (n == 0) return tr("No bars yet");
    return counted("ProgressionPanel", "%n bars", static_cast<long long>(n));
}

std::string trimmedDraft(const std::string& draft) {
    size_t begin = 0, end = draft.size();
    // `begin` and `end` close in on the text: "  G | D \n" gives "G | D", and blanks between bars
    // stay. In an all-blank draft this loop runs to `end`, the next one has nothing left, and the
    // result is empty.
    while (begin < end && blank(draft[begin]))
        ++begin;
    while (end > begin && blank(draft[end - 1]))
        --end;
    return draft.substr(begin, end - begin);
}

QString countInText(int beatsLeft) {
    return tr("Count-in: %1").arg(beatsLeft);
}

QString barHelp(int index) {
    return tr("Bar %1. Click a chord to see how to play it.").arg(index + 1);
}

QString emptyText() {
    return tr("No progression yet. Click the pencil and type the song's bars, like  G | D | Em C | C . Then "
              "press Play to step through them in time with a click.");
}

std::optional<int> scrollTarget(std::optional<std::pair<int, int>> before,
                                std::optional<std::pair<int, int>> after) {
    if (!after) return std::nullopt;
    // A move from (2, 0) to (2, 1) stays in the bar and scrolls nothing; (2, 1) to (3, 0) gives 3.
    // Starting from no playhead gives the first bar reached, and going round from the last bar
    // gives 0.
    if (before && before->first == after->first) return std::nullopt;
    return after->first;
}

bool playing(std::optional<std::pair<int, int>> playhead, int bar) {
    return playhead && playhead->first == bar;
}

bool sounding(std::optional<std::pair<int, int>> playhead, int bar, int chord) {
    // `playing` comes first because it also establishes that the playhead has a value before
    // `second` is read.
    return playing(playhead, bar) && playhead->second == chord;
}

} // namespace fv::ProgressionPanel
