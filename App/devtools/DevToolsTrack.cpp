// The track self-test: the backing-track features of the model run end to end on a real file: loading at
// another speed, moving the key with the chords and the sheet, taking a stem out, and finding chords.
#include "core/AppModel.h"
#include "devtools/DevTools.h"
#include "devtools/DevToolsCheck.h"
#include "devtools/DevToolsWait.h"

#include "stems/Stem.h"
#include "stems/StemSeparator.h"
#include "track/ChordSuggestion.h"

#include <QLoggingCategory>

#include <algorithm>
#include <cmath>

namespace fv::DevTools {
namespace {

// Covers one chord in a bar, two in a bar, and the repeat sign, which adds no chord of its own:
// chords() is expected to give three names.
const std::string kProgression = "Am | C G | %";
// Mixes what must move (the key line, bracketed chords, a slash chord with its bass note) with
// what must not: a heading, the words and tab lines that begin with note letters.
const std::string kSheet = "{key: Am}\n"
                           "[Verse]\n"
                           "There [Am]is a [C]house in [G/B]town\n"
                           "e|--0--2h3--|\n"
                           "B|--1-----1--|\n"
                           "G|--2-----0--|";

// True only when each fragment occurs somewhere in the text. Looking for fragments leaves the rest
// of the sheet open.
bool contains(const std::string& text, std::initializer_list<const char*> parts) {
    return std::all_of(parts.begin(), parts.end(),
                       [&](const char* part) { return text.find(part) != std::string::npos; });
}

QStringList chordNames(const std::vector<Chord>& chords) {
    QStringList out;
    for (const Chord& c : chords)
        out << QString::fromStdString(c.text());
    return out;
}

// Takes one AppModel through loading, key changes, stems and chord detection, in that order. The
// track loaded first serves the later steps. keys() ends at the original key with the chords
// following again, and stems() ends with its stem back at full when the separation worked.
// chords() comes last because it replaces the progression that keys() works on.
class TrackSelfTest {
public:
    explicit TrackSelfTest(const QString& path) : path_(path), model_(false), book_(model_.chordBook) {}

    int run() {
        load();
        keys();
        stems();
        chords();
        return checks_.finish();
    }

private:
    void load() {
        model_.loadTrack(path_, 0.75f, 0, {}, false);
        // Loading finishes after loadTrack() returns, so the check has to wait for it. 0.75 has an
        // exact float value, which makes the plain comparison of the speed reliable.
        waitOrFail([&] { return !model_.trackLoading(); },
                   QStringLiteral("timed out waiting for the track to decode"));
        checks_.check(model_.trackAudio && !model_.trackError() && model_.transport.trackSpeed() == 0.75f,
                      QStringLiteral("a track loads and keeps its speed"));
    }

    std::string progression() const { return book_.progression().text; }
    const std::string& sheet() const { return book_.lyrics(); }

    void keys() {
        book_.setProgression(kProgression);
        book_.lyrics = kSheet;
        // Two semitones up turn Am into Bm, C into D, G into A, and G/B into A/C#, where the bass
        // note moves along with the chord.
        model_.setTrackPitch(2, true);
        checks_.check(
            progression() == "Bm | D A | %" && chordNames(book_.chords()) == QStringList{"Bm", "D", "A"} &&
                contains(sheet(),
                         {"[Bm]is a [D]house in [A/C#]town", "{key: Bm}", "[Verse]", "e|--0--2h3--|"}),
            QStringLiteral("raising the key two semitones moves the chords, the progression and the "
                           "sheet, and leaves headings and tabs"));

        // The way back goes from +2 through -12 to 0, so the original spelling has to survive
        // several moves and not just the reverse of one.
        model_.setTrackPitch(-12, true);
        model_.setTrackPitch(0, true);
        checks_.check(progression() == kProgression &&
                          contains(sheet(), {"[Am]is a [C]house in [G/B]town"}) &&
                          model_.transport.trackPitch() == 0,
                      QStringLiteral("going back to the original key brings them back"));

        // Two semitones down turn C into the note that is either A# or Bb. Gm is written with
        // flats, so Bb is the spelling expected.
        model_.setTrackPitch(-2, true);
        checks_.check(progression() == "Gm | Bb F | %" &&
                          contains(sheet(), {"[Gm]is a [Bb]house in [F/A]town"}) &&
                          book_.transposition() == -2,
                      QStringLiteral("a key written with flats spells its chords with flats"));

        model_.setTrackPitch(0, true);
        checks_.check(progression() == kProgression && book_.transposition() == 0,
                      QStringLiteral("and the song comes back from it as it was written"));

        // If the chords still followed, five semitones up would turn Am into Dm. The pitch goes
        // back to 0 before the switch is turned on again, so track and chords are both at the
        // original key when the next step begins.
        model_.chordsFollowKey = false;
        model_.setTrackPitch(5, true);
        checks_.check(progression() == kProgression && model_.transport.trackPitch() == 5,
                      QStringLiteral("with chords not following, only the track moves"));
        model_.setTrackPitch(0, true);
        model_.chordsFollowKey = true;
    }

    void stems() {
        const std::shared_ptr<const StemSeparator> separator = model_.separator();
        // A missing separator is treated like one that offers no stems, and both end in the failed
        // check below.
        const QStringList offered = separator ? separator->stems() : QStringList();
        // Every separator offers a stem; one that offers none leaves nothing to take out.
        if (offered.isEmpty()) {
            checks_.check(false, QStringLiteral("the separator offers a stem to take out"));
            return;
        }
        const QString stem = offered.front();
        model_.setStemLevel(stem, StemLevel::off);
        // The separation runs on after setStemLevel() returns. The task being gone says only that
        // it ended, so the outcome is read from the separation state next.
        waitOrFail([&] { return !model_.separationTask; },
                   QStringLiteral("timed out waiting for the separation"));

        // A separation that fails isn't itself a failed check. What must hold then is that no stem
        // level stays set, as if the stem had never been touched.
        if (model_.separation().kind == SeparationState::Kind::failed) {
            checks_.note(QStringLiteral("      (") + model_.separation().message + QStringLiteral(")"));
            checks_.check(
                model_.stemLevels().empty(),
                QStringLiteral("a track that can't be separated says so and leaves the levels alone"));
            return;
        }
        // The separated stem has to be as long as the decoded track, sample for sample.
        const auto held = model_.trackStems.find(stem);
        // Sample counts, -1 where there is no audio.
        const long long separated =
            held != model_.trackStems.end() ? static_cast<long long>(held->second.samples.size()) : -1;
        const long long decoded =
            model_.trackAudio ? static_cast<long long>(model_.trackAudio->samples.size()) : -1;
        using Levels = std::map<QString, StemLevel>;
        checks_.check(separated == decoded && model_.appliedStems == Levels{{stem, StemLevel::off}} &&
                          model_.stemsReduced(),
                      QStringLiteral("taking out “%1” separates the track and applies it")
                          .arg(Stem::name(stem, false)));

        // There is no wait here on purpose. The stems are already held, so the new level must be
        // applied, with no task running, by the time the call returns.
        model_.setStemLevel(stem, StemLevel::reduced);
        checks_.check(!model_.separationTask && model_.appliedStems == Levels{{stem, StemLevel::reduced}},
                      QStringLiteral("turning it down instead needs no second separation"));

        // A stem at full level is expected to have no entry in the map at all, not one that says
        // full.
        model_.setStemLevel(stem, StemLevel::full);
        checks_.check(model_.appliedStems.empty() && !model_.stemsReduced(),
                      QStringLiteral("and bringing it back restores the track"));
    }

    void chords() {
        model_.detectChords();
        waitOrFail([&] { return !model_.detectionTask; }, QStringLiteral("timed out waiting for the chords"));
        const std::optional<ChordSuggestion> found = model_.chordSuggestion();
        // Finding no chords is accepted as long as the model gives an error. Silence on both sides
        // fails the check.
        if (!found) {
            const QString error = model_.chordDetectionError().value_or(QString());
            checks_.check(model_.chordDetectionError().has_value(),
                          QStringLiteral("a track with no beat to find says so"));
            checks_.note(QStringLiteral("      (") + error + QStringLiteral(")"));
            return;
        }
        model_.useChords(*found, found->text(), true);
        const Progression& p = book_.progression();
        const size_t bars = found->bars.size();
        // The bars, their times and the suggestion must agree in number, and the times must name
        // this track. Using the suggestion also has to clear it from the model.
        checks_.check(book_.bars().size() == bars && p.barTimes && p.barTimes->size() == bars &&
                          p.barTrack == path_.toStdString() && !model_.chordSuggestion() &&
                          book_.showsProgression(),
                      QStringLiteral("found chords become the progression, bar for bar"));

        // The middle of the third bar (or the last, with fewer) and half a second before the first.
        bool lands = false;
        if (bars > 0) {
            // Five bars give index 2 and two bars give index 1. The test for zero above keeps the
            // subtraction from wrapping round, and with no bars lands stays false, so the check
            // fails.
            const size_t i = std::min<size_t>(bars, 3) - 1;
            const double middle = (found->bars[i].start + found->bars[i].end) / 2;
            const int count = static_cast<int>(book_.bars().size());
            const std::optional<Progression::BarAt> at = p.bar(middle, count);
            // A bar from 8.0 to 10.0 s has its middle at 9.0, which should come back as that bar's
            // index and a fraction near 0.5. The small tolerance allows for rounding in the stored
            // times.
            lands = at && at->index == static_cast<int>(i) && std::abs(at->fraction - 0.5) < 0.05 &&
                    !p.bar(found->bars.front().start - 0.5, count);
        }
        checks_.check(
            lands, QStringLiteral("a time in the track lands on its bar, and before the first bar on none"));

        // Line breaks become slashes and the text is cut at 90 characters, so the note stays on
        // one line. The tempo is cut to a whole number, 119.8 showing as 119.
        QString text = QString::fromStdString(p.text).replace(QLatin1Char('\n'), QStringLiteral(" / "));
        checks_.note(QStringLiteral("      %1 bpm, %2 in a bar: %3")
                         .arg(static_cast<long long>(std::trunc(p.bpm)))
                         .arg(p.beatsPerBar)
                         .arg(text.left(90)));
    }

    const QString path_;
    AppModel model_;
    // Refers to the chord book inside model_, so it must stay declared after it: members are set
    // up in the order they are declared.
    ChordBook& book_;
    SelfCheck checks_;
};

} // namespace

int selfTest(const QString& path) {
    // What the mode prints is its checks, which say what went wrong; the model's log stays out of it.
    QLoggingCategory::setFilterRules(QStringLiteral("com.fretvane.Fretvane.*=false"));
    TrackSelfTest test(path);
    return test.run();
}

} // namespace fv::DevTools
