/*
 * Turns a tuner reading, the chosen tuning and the listening source into the texts, fractions and
 * positions a panel draws. The functions keep no state of their own: they work from their
 * arguments, the tuning data and the current translations. Negative cents mean flat throughout, so
 * they read as low, ask the player to tune up and put the needle left of centre.
 */
#include "tuner/TunerPresentation.h"

#include "core/Localization.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace fv {
namespace {

QString qtext(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

} // namespace

Closeness closeness(bool hasPitch, float cents) {
    if (!hasPitch) return Closeness::none;
    const float a = std::fabs(cents);
    // The limits are exclusive: 2.9 is ok, 3 is already warn, and 15 is bad. tunerDirection uses
    // the same 3 cents for "In tune", so colour and text change together.
    if (a < 3.0f) return Closeness::ok;
    if (a < 15.0f) return Closeness::warn;
    return Closeness::bad;
}

QString tunerDistance(float cents) {
    const double a = std::fabs(static_cast<double>(cents));
    if (a < 150.0) {
        // Shown with its sign; the form goes by its size.
        // The form goes by the number as printed, sign aside.
        const QString shown = QString::asprintf("%+.0f", static_cast<double>(cents));
        return LK(QStringLiteral("%1 cents"), std::llabs(shown.toLongLong())).arg(shown);
    }
    // From 150 cents up the rounding gives at least 2, so a single semitone doesn't occur here.
    // -240 becomes "2 semitones low".
    const auto n = static_cast<long long>(std::lround(a / 100.0));
    return cents < 0 ? LK(QStringLiteral("%n semitones low"), n) : LK(QStringLiteral("%n semitones high"), n);
}

TunerDirection tunerDirection(float cents, std::optional<int> string, int target, bool flats) {
    if (std::fabs(cents) < 3.0f) return {TunerDirection::Kind::inTune, LK(QStringLiteral("In tune"))};
    const bool up = cents < 0;
    TunerDirection d{up ? TunerDirection::Kind::up : TunerDirection::Kind::down, {}};
    // Past half a semitone the note heard is no longer the target, so the text names the target.
    if (string && std::fabs(cents) > 50.0f) {
        const QString note = qtext(Pitch::label(target, flats));
        d.text = (up ? LK(QStringLiteral("Tune up to %1")) : LK(QStringLiteral("Tune down to %1"))).arg(note);
    } else {
        d.text = up ? LK(QStringLiteral("Tune up")) : LK(QStringLiteral("Tune down"));
    }
    return d;
}

QString tunerDetail(float frequency, float cents) {
    return QString::asprintf("%.1f Hz   ", static_cast<double>(frequency)) + tunerDistance(cents);
}

QString tunerPrompt(const Tuning& tuning) {
    return tuning.notes.empty() ? LK(QStringLiteral("Play a single note"))
                                : LK(QStringLiteral("Play a single string"));
}

// Starts from an empty line and fills in what the source calls for. An action and its title are
// set together, and a source without an action leaves `none`.
EarStatusLine earStatus(const TunerEar& ear, bool guitarInputUsable) {
    EarStatusLine line;
    switch (ear.kind) {
    case TunerEar::Kind::microphone:
        line.symbol = QStringLiteral("mic.fill");
        line.text =
            LK(QStringLiteral("Listening with %1. Hold the instrument close and keep the room quiet."))
                .arg(ear.text);
        line.showsLevel = true;
        if (guitarInputUsable) {
            line.action = EarStatusLine::Action::useGuitarInput;
            line.actionTitle = LK(QStringLiteral("Use the Guitar Input"));
        }
        break;
    case TunerEar::Kind::failed:
        line.symbol = QStringLiteral("exclamationmark.triangle.fill");
        // Already localized when `listen` stored it, so it is shown as it is.
        line.text = ear.text;
        line.warns = true;
        break;
    case TunerEar::Kind::input:
        // With nothing to choose between, the line stays empty, which is how normal listening
        // looks.
        if (guitarInputUsable) {
            line.symbol = QStringLiteral("cable.connector");
            line.text = LK(QStringLiteral("Listening to your guitar input"));
            line.action = EarStatusLine::Action::useMicrophone;
            line.actionTitle = LK(QStringLiteral("Use the Microphone"));
            line.actionHelp = LK(QStringLiteral(
                "Tune an instrument that isn't plugged in, such as an acoustic guitar or a ukulele"));
        }
        break;
    case TunerEar::Kind::audioOff:
        line.symbol = QStringLiteral("speaker.slash");
        line.text = LK(QStringLiteral("Audio is off, so the tuner can't hear your guitar."));
        line.action = EarStatusLine::Action::startAudio;
        line.actionTitle = LK(QStringLiteral("Start Audio"));
        break;
    case TunerEar::Kind::noMicrophone:
        line.symbol = QStringLiteral("mic.slash");
        line.text = LK(QStringLiteral("This computer has no microphone or guitar input to listen with."));
        break;
    case TunerEar::Kind::needsPermission:
        line.symbol = QStringLiteral("exclamationmark.triangle.fill");
        line.text = LK(QStringLiteral("Fretvane needs microphone access to hear your instrument."));
        line.warns = true;
        line.action = EarStatusLine::Action::openSettings;
        line.actionTitle = LK(QStringLiteral("Open Settings"));
        break;
    }
    return line;
}

double micLevelFraction(float levelDb) {
    // -45 dB gives 25 / 50 = 0.5; levels outside the range stick to the ends.
    return std::clamp((static_cast<double>(levelDb) + 70.0) / 50.0, 0.0, 1.0);
}

std::vector<Tuning> tuningList(TunerInstrument instrument, const std::optional<Tuning>& custom) {
    std::vector<Tuning> rows = tunings(instrument);
    if (custom) rows.push_back(*custom);
    rows.push_back(Tuning::chromatic());
    return rows;
}

double tuningListHeight(int rows) {
    // Ten rows take 320; eleven would take 352 and are cut to 336, so part of the eleventh shows
    // and the rest must scroll.
    return std::min(32.0 * rows, 336.0);
}

int stringNumber(int index, int count) {
    // With 6 strings, index 0 is string 6 and index 5 is string 1.
    return count - index;
}

QString stringNoteName(int note, bool flats) {
    return qtext(Pitch::pitchClassName(note, flats));
}

QString stringOctave(int note) {
    return QString::number(static_cast<int>(std::floor(note / 12.0)) - 1);
}

QString stringRowCaption(const Tuning& tuning, std::optional<int> locked, bool editing) {
    if (editing)
        return LK(QStringLiteral(
            "Use the arrows to set each string's note. It's kept as this instrument's custom tuning."));
    // A lock outside the tuning reads as no lock, as in updateTuner.
    if (!locked || *locked < 0 || *locked >= static_cast<int>(tuning.notes.size()))
        return LK(
            QStringLiteral("Follows whichever string you play. Click a string to tune to that one only."));
    const QString note = qtext(Pitch::label(tuning.notes[static_cast<size_t>(*locked)], tuning.flats));
    return LK(QStringLiteral("Tuning to %1 only. Click it again to follow whichever string you play."))
        .arg(note);
}

bool arrowEnabled(TunerInstrument instrument, int note, int step) {
    return noteBounds(instrument).contains(note + step);
}

double needleX(double width, float cents) {
    // Half the width less a margin of 6, so the needle stays inside the gauge. In a width of 212
    // the reach is 100: 25 cents lands at 106 + 50 = 156, and beyond 50 cents the needle rests at
    // the end.
    const double s = width / 2.0 - 6.0;
    const double k = std::clamp(static_cast<double>(cents) / 50.0, -1.0, 1.0);
    return width / 2.0 + s * k;
}

double tickX(double width, int n) {
    // Uses the needle's reach, so one tick is 5 cents: tick 5 in a width of 212 is at 156, where
    // 25 cents puts the needle. Change the margin in both functions or the scale no longer fits.
    return width / 2.0 + (width / 2.0 - 6.0) * n / 10.0;
}

} // namespace fv
