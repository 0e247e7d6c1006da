// The hint that floats over the sheet: what the sheet is waiting for, first match wins: a chord being
// placed, a picked chord, tapping lines along with the track, listening for the sheet's chords, what the
// listening suggested for the loaded track, a message it left. The capsule paints it; its buttons call
// the model and the page.
#pragma once

#include <QString>

#include <optional>

namespace fv {

class SheetPageState;

struct SheetHint {
    enum class Kind { placing, picked, tapping, listening, suggestions, notice };
    Kind kind = Kind::notice;
    QString chip;        // the chord chip (placing, picked)
    QString message;     // the hint's words
    QString count;       // tapping with a track and sync points: "N lined up"
    double progress = 0; // listening: 0 to 1
    bool operator==(const SheetHint&) const = default;
};

namespace SheetHints {

std::optional<SheetHint> hint(const SheetPageState& page);

// The texts of the hints' controls, localised.
QString keepPlacing();
QString keepPlacingHelp();
QString done();
QString stopPlacingHelp();
QString remove();
QString removeHelp();
QString stopTappingHelp();
QString cancel();
QString accept();
QString acceptHelp();
QString discard();
QString ok();

} // namespace SheetHints

} // namespace fv
