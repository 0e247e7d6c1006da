// What the model is given at construction instead of reaching for globals: the engine's creation, the
// files it keeps, and the neighbour services whose stored state it reads at start. Tests hand in fakes.
#pragma once

#include "core/ModelClock.h"
#include "core/ModelTypes.h"
#include "meeting/SoundServer.h"
#include "midi/MIDI.h"
#include "rig/TonePack.h"
#include "stems/StemModelDownload.h"
#include "stems/StemModels.h"
#include "track/ChordSuggestion.h"
#include "track/NowPlaying.h"
#include "track/TrackAudio.h"
#include "track/TrackDecoding.h"
#include "updates/UpdateService.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <variant>
#include <vector>

struct vn_engine;
struct vn_tuner_reading;

namespace fv {

class AppModel;
class RemoteServer;
class SettingsStore;

// The chord finder that the sync analysis and chord finding run on a decoded track; tests hand in a fake.
class TrackService {
public:
    virtual ~TrackService() = default;
    // The chords heard in a decoded track. Runs on a worker thread: it must not touch the model.
    virtual std::optional<ChordSuggestion> detectChords(const TrackAudio& audio,
                                                        const ChordSuggestion::Progress& progress) {
        return ChordSuggestion::detect(audio, progress);
    }
};

// Installed packs, read from the packs folder.
class PackLibrary {
public:
    virtual ~PackLibrary() = default;
    // One pack per subfolder that loads, sorted by name; none when the folder is missing.
    virtual std::vector<TonePack> loadAll(const QString& folder);
};

// MIDI input from every source of the system.
class MIDIService {
public:
    virtual ~MIDIService() = default;
    // Starts listening. Both callbacks run on the main thread: `onEvent` for every control or program
    // change in arrival order, `onSources` with the names of all sources now and after every change.
    virtual void start(std::function<void(const MIDIEvent&)> onEvent,
                       std::function<void(const QStringList&)> onSources) {
        (void)onEvent;
        (void)onSources;
    }
};

struct AppServices {
    // Creates the one engine of the model; a null result is fatal.
    std::function<vn_engine*()> createEngine;
    // Frees the model's engine when the model goes away. Left empty beside a `createEngine` of one's
    // own, the engine stays its maker's (a test program's one shared engine, for one).
    std::function<void(vn_engine*)> destroyEngine;
    // Ends the program with a message the player can read; must not return.
    std::function<void(const QString& message)> fatal;
    // The settings file; empty: the user's own.
    QString settingsFile;
    // The settings store the program opened at start (the language read it before the model), made for
    // the model's persisting or not; none: the model opens `settingsFile` itself.
    std::shared_ptr<SettingsStore> settings;
    // The application-support folder that holds the presets, songs, clips, packs and stems; empty:
    // "Fretvane" under the user's data folder.
    QString dataFolder;
    // The user's music folder, under which the tracks and sheets folders start; empty: the user's own.
    QString musicFolder;
    // The command line, for the flags the model itself looks at ("--setup").
    QStringList arguments;
    std::shared_ptr<PackLibrary> packs;
    std::shared_ptr<MIDIService> midi;
    std::shared_ptr<ModelClock> clock;
    std::shared_ptr<TrackService> tracks;
    // Reads a track file for a load, on a worker thread; `stop` answers true once the load is no longer
    // wanted. Tests hold or fail it.
    std::function<std::variant<DecodedTrack, DecodeError>(const QString& path,
                                                          const std::function<bool()>& stop)>
        decodeTrack;
    // The installed stem models and their loading.
    std::shared_ptr<StemModels> stemModels;
    // Where the stem model is offered (empty: the maker's offer), the keys a downloaded model must be
    // signed by (none: the program's own), and the transfers' settings.
    struct StemDownload {
        QUrl offer;
        std::optional<QStringList> keys;
        StemModelDownload::Options options;
    };
    StemDownload stemDownload;
    // Hands a track's samples to the engine in place of the one playing, which goes on from the same
    // position (the stem mix); `owner` keeps the samples alive while the engine plays them, uncopied.
    // Tests watch what reaches the engine.
    std::function<void(vn_engine*, std::span<const int16_t> samples, double rate,
                       std::shared_ptr<const void> owner)>
        swapTrack;
    // What the music players play; asked off the main thread while a capture runs.
    std::shared_ptr<NowPlayingService> nowPlaying;
    // One reading of the engine's tuner; tests hand in their own readings.
    std::function<void(vn_engine*, vn_tuner_reading*)> readTuner;
    // The updater: the copy that runs, the feed, downloads, installs and the quit.
    std::shared_ptr<UpdateService> updates;
    // Makes the phone remote's server (not started) with the computer's name and the pairing code.
    std::function<std::unique_ptr<RemoteServer>(const QString& name, const QString& code)> makeRemoteServer;
    // A pairing code's number, 0 to 9,999, from the system's random source.
    std::function<int()> remoteCodeNumber;
    // The computer's name as its user sees it; empty when it has none.
    std::function<QString()> computerName;
    // The desktop's sound server, where Meeting Mode's loopback pair is made.
    std::shared_ptr<SoundServer> soundServer;

    // The real ones: the engine library, the user's folders, the process's arguments.
    static AppServices standard();
    // Fills what was left empty with the standard services.
    AppServices completed() const;
};

} // namespace fv
