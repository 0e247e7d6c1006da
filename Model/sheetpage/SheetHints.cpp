/*
 * Picks the one hint to float over the sheet by testing the states in a fixed order and returning
 * at the first that holds. Moving a test therefore changes which hint wins when two states
 * overlap. It reads the page, the chord book and the model afresh on each call and keeps nothing.
 * The small text functions supply the words for the hint's controls.
 */
#include "sheetpage/SheetHints.h"

#include "core/AppModel.h"
#include "core/Localization.h"
#include "notation/Chord.h"
#include "sheetpage/SheetPageState.h"

#include <QCoreApplication>

#include <cmath>

namespace fv::SheetHints {
namespace {

QString tr(const char* text) {
    return QCoreApplication::translate("LyricsView", text);
}

// A name that parses is shown in its display form; one that does not is shown as written, so the
// chip is not left blank.
QString shown(const std::string& name) {
    if (std::optional<Chord> chord = Chord::parse(name)) return QString::fromStdString(chord->display());
    return QString::fromStdString(name);
}

SheetHint made(SheetHint::Kind kind, const QString& chip = {}, const QString& message = {}) {
    SheetHint h;
    h.kind = kind;
    h.chip = chip;
    h.message = message;
    return h;
}

} // namespace

std::optional<SheetHint> hint(const SheetPageState& page) {
    const AppModel& model = page.model;
    const ChordBook& book = page.book;
    // Comes before the other tests, so even a chord ready to be placed shows no hint while
    // editing, performing or on an empty sheet.
    if (page.editing() || model.performanceMode() || page.sheetIsEmpty()) return std::nullopt;
    if (book.placing())
        return made(SheetHint::Kind::placing, QString::fromStdString(book.placing()->display()),
                    tr("Click a character to place the chord"));
    if (page.picked()) {
        const std::optional<std::string> name = page.chordName(*page.picked());
        // The picked place may no longer hold a chord. This ends the search with no hint; it does
        // not fall through to tapping.
        if (!name) return std::nullopt;
        return made(SheetHint::Kind::picked, shown(*name), tr("Drag it to another character, or remove it"));
    }
    if (page.tapping()) {
        SheetHint h = made(SheetHint::Kind::tapping);
        if (model.transport.trackLoaded()) {
            h.message = tr("Play the track and click each line as it starts");
            const size_t points = model.syncPoints().size();
            // At 0 points the count stays empty, so no "0 lined up" appears.
            if (points > 0) h.count = tr("%1 lined up").arg(qlonglong(points));
        } else {
            h.message = tr("Load a backing track to tap along with");
        }
        return h;
    }
    if (std::optional<double> progress = model.syncAnalysis()) {
        SheetHint h =
            made(SheetHint::Kind::listening, {}, tr("Listening to the track for the sheet's chords…"));
        h.progress = *progress;
        return h;
    }
    const SheetSync& sync = book.sync();
    // Suggestions made for another track are passed over, and a message below can still show.
    if (model.trackPath() && sync.track == model.trackPath()->toStdString() && !sync.suggestions.empty()) {
        // A missing score counts as 0; 0.426 becomes 43. `counted` gets the number of lines for
        // %n, and the later `arg` fills %1 with this percentage.
        const long long percent = std::llround(sync.match.value_or(0) * 100);
        return made(
            SheetHint::Kind::suggestions, {},
            counted("LyricsView",
                    "%n lines lined up by the track's chords (%1% of the sheet's were heard). Play to "
                    "check them.",
                    static_cast<long long>(sync.suggestions.size()))
                .arg(percent));
    }
    // Comes last, so a message waits behind pending suggestions and shows once they are gone, if
    // it is still set.
    if (model.syncNotice()) return made(SheetHint::Kind::notice, {}, *model.syncNotice());
    return std::nullopt;
}

QString keepPlacing() {
    return tr("Keep placing");
}
QString keepPlacingHelp() {
    return tr(
        "Leave the chord ready after each click, to put it on several characters in a row. Pick another "
        "chord below to place that one instead.");
}
QString done() {
    return tr("Done");
}
QString stopPlacingHelp() {
    return tr("Stop placing (Esc)");
}
QString remove() {
    return tr("Remove");
}
QString removeHelp() {
    return tr("Take this chord off the sheet (Delete)");
}
QString stopTappingHelp() {
    return tr("Stop tapping along (Esc)");
}
// Has the same context and source text as `ScrollControls::cancelButton`, so the two share one
// translation.
QString cancel() {
    return tr("Cancel");
}
QString accept() {
    return tr("Accept");
}
QString acceptHelp() {
    return tr("Keep these. Any line can still be put right by clicking its time, or by tapping along.");
}
QString discard() {
    return tr("Discard");
}
QString ok() {
    return tr("OK");
}

} // namespace fv::SheetHints
