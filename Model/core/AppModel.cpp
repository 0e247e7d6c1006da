/*
 * Assembles the application model around one audio engine and takes it down again. `AppServices`
 * holds the outside dependencies as replaceable functions and objects, and `completed` fills the
 * gaps before the constructor uses them. The constructor restores stored state first and connects
 * engine events, the tick and audio afterwards. Engine events cross from the engine's thread to
 * the main thread as a number, never as a model pointer. Quitting saves the session and stops the
 * engine; the destructor detaches and destroys it.
 */
#include "core/AppModel.h"

#include "audio/RealtimeKit.h"
#include "core/Log.h"
#include "core/QueuedCall.h"
#include "midi/MIDIInput.h"
#include "remote/ComputerName.h"
#include "stems/InstalledStemModels.h"
#include "track/EngineTrack.h"

#include <QCoreApplication>
#include <QDir>
#include <QHash>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdlib>

// Stands in the global namespace beside the C struct, so that argument-dependent lookup finds it
// from within `fv`. A field added to the struct has to be added here as well, or a change in it
// alone compares as equal.
bool operator==(const vn_engine_status& a, const vn_engine_status& b) {
    return a.running == b.running && a.sampleRate == b.sampleRate && a.bufferFrames == b.bufferFrames &&
           a.latencyMs == b.latencyMs && a.usesAggregate == b.usesAggregate &&
           a.systemAudio == b.systemAudio && a.meeting == b.meeting && a.meetingVoice == b.meetingVoice;
}

namespace fv {
namespace {

using namespace std::chrono_literals;

// The models that may hear from the engine, by a number that outlives them. The engine's callback only
// carries the number to the main thread, where the number is looked up: a model destroyed meanwhile
// is simply not found. Touched on the main thread only.
QHash<int, QPointer<AppModel>>& liveModels() {
    // The `QPointer` becomes null by itself when its model is destroyed, in addition to the
    // removal in the destructor.
    static QHash<int, QPointer<AppModel>> models;
    return models;
}

void onEngineEvent(void* context, int32_t event) {
    // The engine's notification thread: no model access here, only the hop to the main thread.
    const int id = static_cast<int>(reinterpret_cast<intptr_t>(context));
    // Numbers start at 1, so 0 can only be an empty context.
    if (id == 0) return;
    // Before the application object exists, or after it is gone, there is nothing to queue the
    // call on and the event is dropped.
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return;
    // Number and event are captured by value, and the lookup happens when the queued call runs. A
    // number no longer in the table yields null.
    callQueued(app, [id, event] {
        if (AppModel* model = liveModels().value(id)) model->handleEngineEvent(event);
    });
}

} // namespace

// The set for the running program. It leaves `readTuner` and `stemDownload` unset; `completed`
// supplies those itself, and the constructor takes care of missing settings.
AppServices AppServices::standard() {
    AppServices s;
    s.createEngine = [] { return vn_engine_create(); };
    s.destroyEngine = [](vn_engine* engine) { vn_engine_destroy(engine); };
    s.fatal = [](const QString& message) { qFatal("%s", qPrintable(message)); };
    // The generic location doesn't include the organisation or application name, so the folder
    // stays the same whatever those are set to.
    s.dataFolder = QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
                       .filePath(QStringLiteral("Fretvane"));
    s.musicFolder = QStandardPaths::writableLocation(QStandardPaths::MusicLocation);
    // Qt can give the arguments only once an application object exists; without one the list stays
    // empty.
    if (QCoreApplication::instance()) s.arguments = QCoreApplication::arguments();
    s.packs = std::make_shared<PackLibrary>();
    s.midi = std::make_shared<MIDIInput>();
    s.clock = std::make_shared<ModelClock>();
    s.tracks = std::make_shared<TrackService>();
    s.decodeTrack = [](const QString& path, const std::function<bool()>& stop) {
        return AppModel::decodeTrack(path, stop);
    };
    // Reads `dataFolder`, so it has to follow the line that sets it.
    s.stemModels = InstalledStemModels::standard(s.dataFolder);
    // The span doesn't own its samples. `owner` is handed on with it to keep the buffer alive
    // beyond this call.
    s.swapTrack = [](vn_engine* engine, std::span<const int16_t> samples, double rate,
                     std::shared_ptr<const void> owner) {
        EngineTrack::hand(engine, EngineTrack::Load::swap, samples, rate, std::move(owner));
    };
    s.nowPlaying = std::make_shared<MprisPlayers>();
    s.updates = std::make_shared<StandardUpdateService>();
    s.makeRemoteServer = [](const QString& name, const QString& code) {
        return std::make_unique<RemoteServer>(name, code);
    };
    // The upper bound is excluded, giving 0 to 9999; small numbers have fewer than four digits
    // until padded.
    s.remoteCodeNumber = [] { return int(QRandomGenerator::system()->bounded(10'000)); };
    s.computerName = [] { return fv::computerName(); };
    s.soundServer = std::make_shared<SoundServer>();
    return s;
}

// Works on a copy and keeps whatever the caller has set. The whole standard set is built each
// time, even if only one member is missing.
AppServices AppServices::completed() const {
    AppServices s = *this;
    const AppServices standard = AppServices::standard();
    // Creator and destroyer are replaced as a pair, so an engine from a caller's creator never
    // reaches the standard destroyer. A creator given without a destroyer leaves the latter empty,
    // and the model's destructor then skips that call.
    if (!s.createEngine) {
        s.createEngine = standard.createEngine;
        s.destroyEngine = standard.destroyEngine;
    }
    if (!s.fatal) s.fatal = standard.fatal;
    if (s.dataFolder.isEmpty()) s.dataFolder = standard.dataFolder;
    if (s.musicFolder.isEmpty()) s.musicFolder = standard.musicFolder;
    if (!s.packs) s.packs = standard.packs;
    if (!s.midi) s.midi = standard.midi;
    if (!s.clock) s.clock = standard.clock;
    if (!s.tracks) s.tracks = standard.tracks;
    if (!s.decodeTrack) s.decodeTrack = standard.decodeTrack;
    if (s.arguments.isEmpty()) s.arguments = standard.arguments;
    // Built anew and not copied from `standard`, whose models belong to the default folder.
    // `s.dataFolder` must be filled in by now, so that a caller's own folder is used.
    if (!s.stemModels) s.stemModels = InstalledStemModels::standard(s.dataFolder);
    if (s.stemDownload.offer.isEmpty()) s.stemDownload.offer = StemModelDownload::offer();
    if (!s.stemDownload.keys) s.stemDownload.keys = Updater::publicKeys();
    if (!s.swapTrack) s.swapTrack = standard.swapTrack;
    if (!s.nowPlaying) s.nowPlaying = standard.nowPlaying;
    if (!s.readTuner) s.readTuner = vn_engine_tuner;
    if (!s.updates) s.updates = standard.updates;
    if (!s.makeRemoteServer) s.makeRemoteServer = standard.makeRemoteServer;
    if (!s.remoteCodeNumber) s.remoteCodeNumber = standard.remoteCodeNumber;
    if (!s.computerName) s.computerName = standard.computerName;
    if (!s.soundServer) s.soundServer = standard.soundServer;
    return s;
}

// Start-up order: sub-models and initial values (the members' own initialisers), the engine, the
// persists flag, the chord book, the parameters; then the stored settings and the last sound, the
// features, the engine's events, the tick, the quit handling, the devices, and audio or the setup guide.
AppModel::AppModel(bool startsAudio, AppServices services)
    : services_(services.completed()),
      settings_(services_.settings ? services_.settings
                                   : std::make_shared<SettingsStore>(startsAudio, services_.settingsFile)),
      engine(createEngine()), persists(startsAudio),
      chordBook(startsAudio, settings_.get(), services_.clock.get()),
      store(QDir(services_.dataFolder).filePath(QStringLiteral("UserPresets.json"))),
      songStore(QDir(services_.dataFolder).filePath(QStringLiteral("Songs.json"))),
      clipStore(QDir(services_.dataFolder).filePath(QStringLiteral("Clips.json"))),
      stemCache(StemCache::inDataFolder(services_.dataFolder)),
      saveWork(services_.clock->makeDebouncer(this)), restartWork(services_.clock->makeDebouncer(this)),
      deviceWork(services_.clock->makeDebouncer(this)), retryWork(services_.clock->makeDebouncer(this)),
      libraryWork(services_.clock->makeDebouncer(this)), updateTimer(services_.clock->makeDebouncer(this)),
      updateFirstLook(services_.clock->makeDebouncer(this)), quitWork(services_.clock->makeDebouncer(this)) {
    // `QDir` only composes these paths; no folder is created here.
    const QDir music(QDir(services_.musicFolder).filePath(QStringLiteral("Fretvane")));
    trackFolder = music.path();
    sheetFolder = music.filePath(QStringLiteral("Sheets"));
    for (const ParamInfo& info : ParamInfo::all())
        params.emplace_back(info);
    settingsError = settings_->failure();

    // The device choice goes in as it was stored, before its reaction is attached: no save, no restart.
    if (auto stored = settings_->data(QStringLiteral("audio.config")))
        if (auto decoded = AudioConfig::fromJson(*stored)) config = *decoded;
    // Taken after the stored value went in, so it holds the default configuration when nothing
    // usable was stored.
    chosenConfig_ = config();
    // Assignments further down can set off the reactions attached here, which is why the device
    // choice had to come first.
    attachReactions();

    // A missing key keeps the member's own initial value, whereas the two settings after it fall
    // back to false.
    if (auto mutes = settings_->boolValue(QStringLiteral("tuner.mutes"))) tunerMutesOutput = *mutes;
    showsFullRig = settings_->boolValue(QStringLiteral("rig.full")).value_or(false);
    showsAllPedals = settings_->boolValue(QStringLiteral("rig.allPedals")).value_or(false);

    // A model that doesn't persist gets no packs and leaves the folder unread. `computeAdvanced`
    // looks at the packs later, so they must be in place before it.
    packs = persists ? services_.packs->loadAll(QDir(services_.dataFolder).filePath(QStringLiteral("Packs")))
                     : std::vector<TonePack>{};
    {
        // Gathered in a local list in the order factory, player, packs, and assigned once at the
        // end, so `presets` never holds a partial list.
        std::vector<Preset> all = Preset::factory();
        // An unreadable file is kept aside (when persisting) so that the next save cannot replace the
        // player's presets with an almost empty list.
        PresetStore::Loaded user = store.load(persists);
        // An error doesn't end the loading: it is kept for display, and whatever presets were
        // returned are still added.
        if (user.error) presetError = user.error;
        for (Preset& p : user.presets)
            all.push_back(std::move(p));
        for (Preset& p : packPresets())
            all.push_back(std::move(p));
        presets = std::move(all);
    }

    if (auto path = settings_->text(QStringLiteral("session.irPath"))) loadIR(*path, false);
    restoreSession();

    restoreMeeting();
    startUpdates();
    if (auto di = settings_->boolValue(QStringLiteral("record.di"))) recordDI = *di;
    if (auto follow = settings_->boolValue(QStringLiteral("track.chordsFollowKey")))
        chordsFollowKey = *follow;
    refreshStemModel();
    if (startsAudio) loadClips();
    setUpMIDI();
    // Has to follow the packs, the impulse response and the MIDI set-up, because it judges by all
    // three.
    computeAdvanced();
    setUpSongs();
    restoreTuner();
    if (startsAudio) {
        macAudioEnabled = settings_->boolValue(QStringLiteral("macaudio.enabled")).value_or(false);
        restoreTrack();
        setUpRemote();
    }

    // Comes after the restoring, so events are connected to a model whose stored state is already
    // in place.
    connectEngineEvents();
    realtime::install();

    // Qt's default coarse timer may be off by about 5 percent; the precise type aims at
    // millisecond accuracy for the tick.
    timer.setTimerType(Qt::PreciseTimer);
    timer.setInterval(33ms); // 1/30 s
    connect(&timer, &QTimer::timeout, this, &AppModel::tick);
    timer.start();

    // Without an application object `shutDown` is not connected, and the destructor doesn't save
    // the session in its place.
    if (QCoreApplication* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &AppModel::shutDown);

    refreshDevices();
    // Last, because it may start audio, which should find the settings, sound and devices already
    // set up.
    firstRunOrStart(startsAudio);
}

AppModel::~AppModel() {
    jobs.stop(); // no worker outlives the model; their late results find it gone
    // An event already queued for this model now finds no entry and is dropped.
    liveModels().remove(relayId_);
    if (!engine) return;
    // The callback is detached before the engine is destroyed, so the engine is left with no
    // context of this model.
    vn_engine_set_notify(engine, nullptr, nullptr);
    // Nothing of the model calls the engine after this body: its members hold no engine of their own.
    if (services_.destroyEngine) services_.destroyEngine(engine);
}

// Runs inside the constructor's initialiser list, so it may use only members initialised before
// `engine`; it needs `services_` alone.
vn_engine* AppModel::createEngine() {
    vn_engine* made = services_.createEngine();
    if (!made) {
        services_.fatal(QStringLiteral("Couldn't create the audio engine"));
        std::abort(); // the fatal handler does not return
    }
    return made;
}

void AppModel::connectEngineEvents() {
    static int nextId = 0;
    // Numbers are counted up and not reused, so a late event meant for a destroyed model can't
    // reach a newer one.
    relayId_ = ++nextId;
    // Entered in the table before the callback is registered, so that even the first event finds
    // its model.
    liveModels().insert(relayId_, this);
    vn_engine_set_notify(engine, &onEngineEvent, reinterpret_cast<void*>(static_cast<intptr_t>(relayId_)));
}

void AppModel::computeAdvanced() {
    // A stored choice wins outright, even a stored false when packs are present.
    if (auto stored = settings_->boolValue(QStringLiteral("ui.advanced"))) {
        advanced = *stored;
        return;
    }
    // Any one of the three is enough. The derived value isn't written to the settings here, so
    // while nothing is stored it is worked out afresh at each start.
    advanced = !packs().empty() || usesUserIR() || midiMap() != defaultMIDIMap();
}

// Ends in one of three ways: no audio at all, the setup guide with audio held back, or audio
// started. `wantsAudio` is cleared in the first two.
void AppModel::firstRunOrStart(bool startsAudio) {
    if (!startsAudio) {
        wantsAudio = false;
        if (services_.arguments.contains(QStringLiteral("--setup"))) showSetup = true;
        return;
    }
    // A stored device choice counts as a finished setup.
    if (settings_->contains(QStringLiteral("audio.config")) &&
        !settings_->boolValue(QStringLiteral("setup.offered")).value_or(false))
        settings_->setBool(QStringLiteral("setup.done"), true);

    // A stored device choice without `setup.offered` was marked done just above and skips the
    // guide. With `setup.offered` set and `setup.done` missing, the guide was opened but not
    // finished, so it appears again.
    if (!settings_->boolValue(QStringLiteral("setup.done")).value_or(false)) {
        // Recorded before the guide shows. Otherwise a device chosen in a guide that was then
        // abandoned would pass for a finished setup at the next start.
        settings_->setBool(QStringLiteral("setup.offered"), true);
        settings_->sync();
        wantsAudio = false;
        showSetup = true;
        setupMuted = true;
        updateTunerMute();
        return;
    }
    // Brings the `setup.done` flag possibly set above to storage before audio starts.
    settings_->sync();
    startAudio();
}

// The session is saved first, while the engine still runs; then tuner listening ends, then the
// engine. The engine is only stopped here and stays valid until the destructor.
void AppModel::shutDown() {
    saveSession();
    vn_engine_tuner_listen_stop(engine);
    vn_engine_stop(engine);
}

} // namespace fv
