// The chord tool: finds the tempo, metre, tuning and chords of a track as the chord finder would, and
// prints them as progression text, optionally also at half and double time.
#include "core/AppModel.h"
#include "devtools/DevTools.h"

#include "track/ChordSuggestion.h"

#include <cmath>
#include <variant>

namespace fv::DevTools {

int chordsOf(const QString& path) {
    const TrackAudio track = readTrack(path);

    const std::optional<ChordSuggestion> found = ChordSuggestion::detect(track, [](double) { return true; });
    if (!found) fail(QStringLiteral("no steady beat found"));

    const double start = found->bars.empty() ? 0.0 : found->bars.front().start;
    printLine(QString::number(std::round(found->bpm), 'f', 0) + QStringLiteral(" bpm, ") +
              countOf(found->beatsPerBar, "beat", "beats") + QStringLiteral(" in a bar, ") +
              countOf(qsizetype(found->bars.size()), "bar", "bars") + QStringLiteral(" from ") +
              QString::asprintf("%.2f s, tuning %+.0f cents", start, found->tuningCents));
    printLine(QString::fromStdString(found->text()));
    if (has(QStringLiteral("--half"))) {
        printLine(QStringLiteral("half time:"));
        printLine(QString::fromStdString(found->halved().text()));
    }
    if (has(QStringLiteral("--double"))) {
        printLine(QStringLiteral("double time:"));
        printLine(QString::fromStdString(found->doubled().text()));
    }
    return 0;
}

} // namespace fv::DevTools
