// The panels a snapshot draws instead of the window's content. Each screen fills its own case when it is
// built: its `make` reads the case's flags, sets the panel up and returns it, or returns null so the next
// case is tried.
#include "window/Snapshot.h"

#include "chords/ChordPicker.h"
#include "chords/PickerState.h"
#include "core/AppModel.h"
#include "track/ChordReviewView.h"
#include "track/TrackToolsView.h"
#include "track/TrimSnapshot.h"
#include "window/LaunchState.h"

#include <QWidget>

namespace fv::Snapshot {

const std::vector<ContentCase>& contentCases() {
    static const std::vector<ContentCase> cases = {
        // "--track-tools" with "--key N", "--lead-out", "--stem-offer", "--stem-downloading".
        {"track tools",
         [](AppModel& model, const QStringList& args, QString&) -> std::unique_ptr<QWidget> {
             if (!LaunchState::has(args, QStringLiteral("--track-tools"))) return nullptr;
             model.transport.trackLoaded = true;
             if (auto text = LaunchState::value(args, QStringLiteral("--key")))
                 if (std::optional<int> key = LaunchState::wholeNumber(*text))
                     model.transport.trackPitch = *key;
             if (LaunchState::has(args, QStringLiteral("--lead-out"))) {
                 const QStringList stems = model.separator()->stems();
                 if (!stems.isEmpty())
                     model.stemLevels.modify([&](auto& levels) { levels[stems.first()] = StemLevel::off; });
             }
             const bool downloading = LaunchState::has(args, QStringLiteral("--stem-downloading"));
             if (downloading || LaunchState::has(args, QStringLiteral("--stem-offer"))) {
                 model.stemModel = nullptr;
                 model.showStemOfferDemonstration(downloading);
             }
             return std::make_unique<TrackToolsView>(model, nullptr, false);
         }},
        // "--chord-review FILE": only when the file decodes and chords are found in it.
        {"chord review",
         [](AppModel& model, const QStringList& args, QString& failure) -> std::unique_ptr<QWidget> {
             const std::optional<QString> path = LaunchState::value(args, QStringLiteral("--chord-review"));
             if (!path) return nullptr;
             auto decoded = AppModel::decodeTrack(*path);
             auto* track = std::get_if<DecodedTrack>(&decoded);
             if (!track) {
                 failure = Snapshot::unreadable(*path, std::get<DecodeError>(decoded));
                 return nullptr;
             }
             TrackAudio audio;
             audio.path = *path;
             audio.hold(std::move(track->samples));
             audio.rate = track->rate;
             std::optional<ChordSuggestion> found =
                 ChordSuggestion::detect(audio, [](double) { return true; });
             if (!found) {
                 failure = QStringLiteral("found no chords in ") + *path;
                 return nullptr;
             }
             return std::make_unique<ChordReviewView>(model, *found);
         }},
        // "--trim FILE" with "--region A,B", "--clip TEXT", "--zoom Z": only when the file decodes.
        {"trim editor", trimSnapshot},
        // "--chord-picker": the picker alone with the current chord, as the chord list opens it to add.
        {"chord picker",
         [](AppModel& model, const QStringList& args, QString&) -> std::unique_ptr<QWidget> {
             if (!LaunchState::has(args, QStringLiteral("--chord-picker"))) return nullptr;
             if (auto name = LaunchState::value(args, QStringLiteral("--select")))
                 if (std::optional<Chord> chord = Chord::parse(name->toStdString()))
                     model.chordBook.show(*chord);
             auto picker = std::make_unique<ChordPicker>(model, model.chordBook.current(),
                                                         PickerState::addTitle(), ChordPicker::Actions{});
             picker->setFixedSize(picker->preferredSize());
             return picker;
         }},
    };
    return cases;
}

} // namespace fv::Snapshot
