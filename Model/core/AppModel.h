// The one central model: it owns the engine handle and is the only caller of the engine on the
// application side, holds all the state a view shows, and saves the session. Main thread only.
//
// Its members come in groups per feature (ModelMembers.h); the code is split by topic:
//   AppModel.cpp          start-up order, the engine's events, the tick timer, shut-down
//   AppModelSession.cpp   the saved sound and its debounced save
//   AppModelParams.cpp    parameters and presets as the session needs them
//   AppModelPresets.cpp   the preset commands, impulse responses and the pedal order
//   AppModelAudio.cpp     devices, starting and stopping audio, the output mute and the setup guide
//   AppModelTick.cpp      the 30 Hz tick and the engine's events
//   AppModelMeeting.cpp   Meeting Mode: its devices, the switch, the levels and its part in every start
//   AppModelPacks.cpp     installing, exporting and removing packs
//   AppModelFeatures.cpp  what the start-up asks of the feature members, and the settings reactions
//   AppModelSongs.cpp     the song list, the open song and its snapshot of the screen
//   AppModelProgression.cpp  the progression on the click, the tempo and tap tempo
//   AppModelSync.cpp      sheet lines tied to the backing track, by tapping or by listening
//   AppModelCommands.cpp  what the window's menus and prompts call
//   AppModelSheets.cpp    opening, exporting and listing sheet files
//   AppModelTranspose.cpp moving the song's chords into another key
//   AppModelTrack.cpp     loading the backing track, its speed, A-B section, looping, play and clock
//   AppModelTrackKey.cpp  the track's key and what a new or unloaded track resets
//   AppModelTrackLibrary.cpp  the track folder's files and a song's track on screen
//   AppModelTransport.cpp the transport poll
//   AppModelTrackChords.cpp  the chords found in the track as the progression, and following it
#pragma once

#include "core/AppServices.h"
#include "core/Jobs.h"
#include "core/ModelMembers.h"
#include "core/OpenPanel.h"
#include "core/SettingsStore.h"
#include "core/SubModels.h"
#include "rig/PackPanels.h"
#include "rig/PresetStore.h"
#include "sheet/SheetFile.h"
#include "songs/ChordBook.h"
#include "songs/SheetFiles.h"
#include "songs/SongStore.h"
#include "stems/StemCache.h"
#include "track/TrackDecoding.h"
#include "track/TrackTrim.h"

#include <QObject>
#include <QTimer>

class QNetworkAccessManager;
class QTemporaryDir;

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <variant>

namespace fv {

class AppModel final : public QObject,
                       public AudioMembers,
                       public InterfaceMembers,
                       public RigMembers,
                       public MIDIMembers,
                       public TrackMembers,
                       public RecordMembers,
                       public SongMembers,
                       public MeetingMembers,
                       public UpdateMembers,
                       public RemoteMembers,
                       public TunerMembers {
    Q_OBJECT

public:
    // Brings the engine up, restores the settings and the last sound, and either opens the setup guide
    // (first run) or starts audio. `startsAudio` false: a model for self-checks and snapshots, which
    // starts no audio and writes no setting and no file.
    explicit AppModel(bool startsAudio, AppServices services = {});
    // Stops hearing from the engine and frees it when the services made it (their `destroyEngine`);
    // an engine handed in by its maker is left running.
    ~AppModel() override;

    AppModel(const AppModel&) = delete;
    AppModel& operator=(const AppModel&) = delete;

private:
    AppServices services_;                    // first: everything below is made from it
    std::shared_ptr<SettingsStore> settings_; // before the chord book, which restores from it

public:
    MeterModel meters;
    TunerModel tuner;
    TransportModel transport;

    vn_engine* const engine;
    const bool persists;

    ChordBook chordBook;
    PresetStore store;
    SongStore songStore;
    ClipStore clipStore;
    StemCache stemCache;
    // The long jobs' workers, joined before anything else of the model goes.
    JobRunner jobs;

    SettingsStore& settings() { return *settings_; }
    const SettingsStore& settings() const { return *settings_; }
    // The application-support folder of the presets, songs, clips, packs and stems.
    const QString& dataFolder() const { return services_.dataFolder; }
    // The player's music folder; recordings go into its "Fretvane" folder.
    const QString& musicFolder() const { return services_.musicFolder; }
    Instant now() const { return services_.clock->now(); }

    // ---- Parameters and presets ----
    ParamValue& param(vn_param_id id) { return params[id]; }
    const ParamValue& param(vn_param_id id) const { return params[id]; }
    // The parameter with this dotted key, or null.
    ParamValue* param(const QString& key);

    void set(vn_param_id id, float value);
    void apply(const std::map<QString, float>& values, bool presetOnly);
    void load(const Preset& preset);
    void refreshModified();
    bool usesUserIR() const;
    std::map<QString, float> presetValues() const;
    std::vector<Preset> packPresets() const;

    // ---- Presets, impulse responses and the pedal order (AppModelPresets.cpp) ----
    // Loads the preset `step` places on in the list, wrapping at both ends; the first one when no
    // preset is current.
    void stepPreset(int step);
    // Saves the sound under the trimmed name: over the player's preset of that name, or as a new one
    // placed before the pack presets. A blank name saves nothing.
    void savePreset(const QString& name);
    // Overwrites the current preset when it is the player's own; false otherwise.
    bool saveCurrentPreset();
    // Reloads the current preset when the sound departs from it.
    void resetPreset();
    // Deletes the current preset when it is the player's own; the sound stays as it is.
    void deleteCurrentPreset();
    std::vector<Preset> factoryPresets() const;
    std::vector<Preset> userPresets() const;
    void replacePackPresets(const std::vector<Preset>& packPresets);
    // Reads at most two seconds of the file, averaged to one channel, into the cabinet; with
    // `selectCab` the cabinet is switched on and set to play it. On failure `irError` says why and
    // everything stays as it was.
    bool loadIR(const QString& path, bool selectCab);
    // Asks the player for an impulse response through `openPanel` and loads it into the cabinet.
    void chooseIR();
    std::vector<StompKind> stompOrder() const;
    std::vector<EffectKind> effectOrder() const;
    // Moves one pedal or effect to `position`, clamped to the order's ends.
    void move(StompKind kind, int position);
    void move(EffectKind kind, int position);

    // Shows the view layer's file panel; none until the views set it.
    OpenPanel openPanel;

    // ---- Packs (AppModelPacks.cpp) ----
    // The packs folder inside the data folder; for a model that does not persist, a scratch folder
    // that goes away with the model, so that nothing installed there reaches the player's own packs.
    QString packsFolder() const;
    // Asks for packs through `packPanels.open` and installs each, in the panel's order.
    void choosePack();
    // Installs one pack; `packNotice` or `packError` says how it went, and the pack list is read again.
    void installPack(const QString& source);
    // Saves the player's own presets as one pack file chosen through `packPanels.save`.
    void exportPack();
    // Removes an installed pack once `packPanels.confirm` agrees.
    void removePack(const TonePack& pack);
    // Creates the packs folder and shows it in the file manager.
    void revealPacks();
    // Reads the installed packs again and puts their presets at the end of the preset list.
    void refreshPacks();
    PackPanels packPanels;

    // ---- Session ----
    // Saves the sound 0.5 s after the last of a burst of changes; nothing when not persisting.
    void scheduleSave();
    bool isSavePending() const { return saveWork->isPending(); }

    // ---- Audio devices (AppModelAudio.cpp) ----
    // Re-lists the devices into `devices`.
    void refreshDevices();
    // The listed devices with inputs, and with outputs, in the engine's order.
    std::vector<AudioDevice> inputDevices() const;
    std::vector<AudioDevice> outputDevices() const;
    // One display name per input or output channel of the device: "1: Inst 1", or "Input 1" when the
    // device names none; empty for no device.
    QStringList channelNames(const std::optional<AudioDevice>& device, bool input) const;
    // The sample rates the device offers, at most 16; empty for no device.
    std::vector<double> sampleRates(const std::optional<AudioDevice>& device) const;

    // ---- Starting and stopping audio ----
    // Audio is wanted from now on; the start itself runs next on the main loop.
    void startAudio();
    // Stops audio and forgets that it was wanted, a pending restart included.
    void stopAudio();
    // Stops when running, otherwise starts.
    void toggleAudio();
    // Restarts audio 0.25 s after the last of a burst of audio setting changes, while audio is wanted.
    void scheduleRestart();
    bool isRestartPending() const { return restartWork->isPending(); }
    void updateTunerMute();
    // The setup guide: opened with the output muted; finished for good.
    void runSetup();
    void finishSetup();

    // ---- The tick and the engine's events (AppModelTick.cpp) ----
    // Runs on the main thread for each event the engine reports (1 devices, 2 sample rate).
    void handleEngineEvent(int32_t event);
    bool isDeviceChangePending() const { return deviceWork->isPending(); }
    // Called 30 times a second by `timer`: one meter reading from the engine, then `tickWith` it.
    void tick();
    // One tick on this meter reading: levels, lights, the setup guide's channels, then the features'
    // polls.
    void tickWith(const vn_meters& reading);

    // ---- Meeting Mode (meeting/AppModelMeeting.cpp) ----
    // The device's place among the known loopback drivers (0 is the best), or none.
    static std::optional<int> loopbackRank(const AudioDevice& device);
    // The devices that may carry the send, best first: never the rig's own output (`output`, "" = none).
    static std::vector<AudioDevice> meetingCandidates(const std::vector<AudioDevice>& devices,
                                                      const QString& output);
    // The input a call program has to pick to hear `device`, or none.
    static std::optional<QString> microphoneName(const AudioDevice& device,
                                                 const std::vector<AudioDevice>& devices);
    std::vector<AudioDevice> meetingDevices() const;
    // The chosen candidate, else the first known loopback driver, else none.
    std::optional<AudioDevice> meetingDevice() const;
    // Inputs that may carry the voice: never a virtual device or a loopback.
    std::vector<AudioDevice> meetingMics() const;
    // The chosen microphone, else the default input, else the built-in one, else the first.
    std::optional<AudioDevice> meetingMic() const;
    std::optional<QString> meetingMicrophoneName() const;
    // Writes the five settings when persisting.
    void rememberMeeting();
    // The on/off switch: on without a send device opens the panel instead.
    void setMeetingMode(bool on);
    void chooseMeetingDevice(const QString& uid);
    void chooseMeetingMic(const QString& uid, int channel);
    // Hands the two send gains to the engine at once.
    void pushMeetingLevels();
    // Hands the send device, the microphone and the levels to the engine before every start, or clears
    // them.
    void configureMeeting();
    // After a device-list change: Meeting Mode goes off when no send device is left.
    void meetingDevicesChanged();
    // Adds the loopback pair to the sound server; `meetingDeviceCreating` while it works, `meetingError`
    // when it fails, the devices listed again when it worked.
    void createMeetingDevice();
    // Asks whether the sound server answers, off the main thread; the answer lands in
    // `soundServerAnswer`. An ask still under way is not asked again.
    void askSoundServer();
    SoundServer& soundServer() const { return *services_.soundServer; }

    // ---- What the start-up asks of the features ----
    void restoreMeeting();
    void startUpdates();
    void setUpMIDI();
    void restoreTuner();
    void restoreTrack();
    void setUpRemote();
    // Writes the whole song list when persisting; a failure is shown through `songError`.
    void saveSongs();
    void refreshTunerEar();
    void remoteEnabledChanged();
    void tunerSettingsChanged(const TunerSettings& previous);
    void macAudioEnabledChanged();
    void showSetupChanged();
    void loadClips();
    // What the tick polls, at their own cadences. `pollTrackChords` runs while the progression is not
    // playing: the chord panel's playhead and selected chord follow the playing track's bars.
    void pollTrackChords();
    void updateTuner();
    void pollTransport();
    void pushRemote(int64_t tick);

    // ---- The tuner (AppModelTuner.cpp) ----
    // The current instrument's custom tuning, when one is kept.
    std::optional<Tuning> customTuning() const { return tunerSettings().customTuning(); }
    // Chooses a tuning of `instrument` (the current one when none) and switches to that instrument;
    // an identifier the instrument does not know changes nothing.
    void selectTuning(const QString& id, std::optional<TunerInstrument> instrument = std::nullopt);
    void selectInstrument(TunerInstrument instrument);
    // Moves one string of the tuning in use by `delta` semitones within the instrument's bounds; a
    // result that is a built-in tuning selects it, any other becomes the custom tuning.
    void stepString(int index, int delta);
    void toggleStringLock(int index);
    // The microphone the tuner would use: not Bluetooth; built in, else the default input, else the first.
    std::optional<AudioDevice> tunerMicrophone() const;
    // There is a real choice to listen with: a microphone and, apart from it, a guitar input.
    bool tunerInputUsable() const;
    // The "--pitch" trial pitch of the command line, when it is a usable frequency.
    std::optional<float> trialPitch() const { return trialPitch_; }

    // ---- Songs (AppModelSongs.cpp) ----
    // The first song with the open song's identifier; none when no song is open or none matches.
    const Song* currentSong() const;
    // Every song, the most recently opened first; equal dates (never opened) in reverse list order.
    std::vector<Song> recentSongs() const;
    // Reads the songs, the open song's identifier and the track settings; points the chord book's
    // changes at the debounced save.
    void setUpSongs();
    // Puts a stored song on screen and makes it the open song; the open one again changes nothing.
    void openSong(const QString& id);
    // A new song with the trimmed name, from the screen (`copyingCurrent`) or emptied, made the open one.
    void newSong(const QString& name, bool copyingCurrent);
    void renameCurrentSong(const QString& name);
    // No song is open any more; the screen stays.
    void closeSong();
    // As closeSong, then the screen is cleared except for the sound.
    void closeSongAndClear();
    // Removes every song with the open song's identifier; the screen stays.
    void deleteCurrentSong();
    // Stores a fresh snapshot of the screen into the open song when it differs from the stored one.
    void saveCurrentSong();
    // What is on screen as a song record: `base` with the sound, the chord book and the track.
    Song snapshot(Song base) const;
    // The song with its chords, sheet, progression, sync and track left out; sound and name stay.
    static Song emptied(Song song);
    // Puts `song`'s chord book part on screen and unloads the track.
    void clearScreen(const Song& song);
    // Hands the engine no track and drops what belonged to the decoded one; the link on screen stays.
    void forgetTrack();
    // As `forgetTrack`, and the link, its name, its error and the looped section go too.
    void unloadTrack();

    // ---- Decoded tracks and clip records (Model/track) ----
    // Reads an audio file into interleaved 16-bit stereo, at most 20 minutes of it; `stop` as for the
    // reader's decoding. Touches no model state: any thread.
    static std::variant<DecodedTrack, DecodeError> decodeTrack(const QString& path,
                                                               const std::function<bool()>& stop = {});
    // A file the program made: one with a record not marked imported, or one named "Captured ..." without
    // a record.
    bool isClip(const QString& path) const;
    bool canRename(const QString& path) const;
    // The record's name, else the file name without its extension.
    QString displayName(const QString& path) const;
    // Trimmed; blank brings back the suggested name. A record left with nothing worth keeping goes.
    void renameClip(const QString& path, const QString& name);
    // The clips among `tracks`, the recent tracks and the records whose files exist, the newest first.
    QStringList capturedClips(const QStringList& tracks) const;
    // The capture date, else the file's birth time, else the distant past.
    QDateTime clipAdded(const QString& path) const;
    // Writes "Clips.json" when persisting.
    void saveClips();
    // The file's record stored and saved, or removed when nothing in it is worth keeping.
    void storeClip(const QString& path, const ClipInfo& record);
    // Asks the music players what they play, at most once a second and one ask at a time; the answer
    // comes back on the main thread into `capturePlaying` and, once per capture, `captureTrack`.
    void askWhatIsPlaying(double captured);

    // ---- The backing track (AppModelTrack.cpp, AppModelTrackKey.cpp, AppModelTrackLibrary.cpp) ----
    // The speed steps, fastest first.
    static constexpr std::array<float, 7> trackSpeeds{1.0f, 0.9f, 0.8f, 0.75f, 0.7f, 0.6f, 0.5f};
    // Decodes the file on a worker, cut to its kept trim, and hands it to the engine on the main thread;
    // plays it from the start when `playing` and audio runs. A failure sets `trackError` and leaves the
    // engine's track. The newest load wins: an older one still decoding is cancelled and its result
    // dropped, and `trackLoading` stays on until the newest has ended.
    void loadTrack(const QString& path, float speed, int pitch, const std::map<QString, StemLevel>& stems,
                   bool playing);
    // The open panel for one audio file, loaded paused at speed 1 and pitch 0.
    void chooseTrack();
    // One step along `trackSpeeds` from the entry nearest the speed (+1 slower), held to the table.
    void stepTrackSpeed(int steps);
    // The A-B button: marks the first point, sets the section (and loops it) at a second point at least
    // 0.25 s away, clears a set section.
    void markSection();
    // No section and no mark; looping stays as it is, so a looping track loops whole.
    void clearSection();
    void setTrackLooping(bool on);
    // Moves the track to `seconds` (never below 0) and shows the place at once, before the tick reads it.
    void seekTrack(double seconds);
    // Full speed again, in one step.
    void resetTrackSpeed();
    // Play and pause of the loaded track; without one, the sheet's auto-scroll on or off, unsaved.
    void toggleSheetPlay();
    struct TrackClock {
        double position = 0; // seconds of what plays
        double length = 0;
        double speed = 1;
    };
    // Where the track is while it plays; none while paused or unloaded.
    std::optional<TrackClock> trackClock() const;
    struct TrackPlayhead {
        double position = 0; // seconds into the decoded audio
        bool playing = false;
    };
    // Where the loaded track's player stands, playing or not; none without a track of some length.
    std::optional<TrackPlayhead> trackPlayhead() const;
    // The path first in `recentTracks`, at most 20 kept.
    void noteRecentTrack(const QString& path);
    // Held to -12...12 and handed to the engine; with `movingChords`, while the chords follow the key,
    // the chords move by the change that was made.
    void setTrackPitch(int semitones, bool movingChords);
    // "0", "+5", "−3" (a true minus sign).
    static QString pitchText(int semitones);
    // After every successful load: the previous track's analyses stop, the audio becomes the current one,
    // the stems reset to `stems` and the engine gets `pitch`; the chords stay.
    void trackDecoded(std::shared_ptr<const TrackAudio> audio, int pitch,
                      const std::map<QString, StemLevel>& stems);
    // After the track was unloaded: what belonged to it goes and the pitch is 0 again; a chord-finding
    // error stays.
    void trackForgotten();
    // ---- The stem mix (Model/stems/AppModelStems.cpp) ----
    // The stem model when one is loaded, else the built-in centre separator.
    std::shared_ptr<const StemSeparator> separator() const;
    // The separator's stems among "lead", "vocals" and "guitar", in its order.
    QStringList leadStems() const;
    // Any lead stem turned down: the lead counts as taken out.
    bool leadOut() const;
    // Full removes the stem's entry. Saves, then refreshes.
    void setStemLevel(const QString& stem, StemLevel level);
    // Brings every lead stem back when any is down, else takes them all out. Saves, then refreshes.
    void toggleLead();
    // Makes the engine play what `stemLevels` asks for: separates first when a wanted stem is missing
    // (one separation at a time), otherwise mixes. Nothing while the trim editor holds the engine's track.
    // When nothing is left to separate for, a running separation is stopped.
    void refreshStems();
    // Drops the current track's stems (the separator changed) and starts over.
    void forgetStems();
    // Loads the first installed stem model, or none; the same model is not tried again while it is
    // loaded or failed.
    void refreshStemModel();

    // ---- The stem model download (Model/stems/AppModelStemDownload.cpp) ----
    // Fetches the maker's offer when the model persists, no stem model is loaded or refused and nothing
    // is offered; it becomes `available` if that is still so when it arrives (a failure is silent). An
    // `available` offer is withdrawn once a model is loaded or refused.
    void checkStemOffer();
    // From `available` or `failed`: downloads the offer's archive (`downloading` with growing progress),
    // checks it on a worker, installs it (`installing`) and loads it (`none`). A cancel goes back to
    // `available`; any other failure is `failed` with the message. Nothing in any other state.
    void downloadStemModel();
    // Cancels `stemDownloadTask`, when there is one, and clears it.
    void cancelStemDownload();
    // Raises the shown progress of the running download to `fraction`; never lowers it.
    void raiseStemDownloadProgress(double fraction);
    // A model is loaded and the first installed one lies in the player's models folder.
    bool stemModelIsRemovable() const;
    // Moves the first installed model to the trash (a failure leaves it), then loads what is left and
    // looks at the offer again.
    void removeStemModel();
    // Creates the player's models folder and shows it in the file manager.
    void revealModelsFolder();
    // The player's models folder, and the hidden folder the download is made in.
    QString modelsFolder() const;
    QString stemDownloadFolder() const;
    // The offer the launch and snapshot flags show.
    static StemModelOffer demonstrationStemOffer();
    // Shows the demonstration offer: `downloading` at 0.42, or `available`.
    void showStemOfferDemonstration(bool downloading);
    // File-name extensions of audio tracks, lower case.
    static const QStringList& audioExtensions();
    // The audio files of the track folder and its direct subfolders in the file manager's order; the
    // program's own recordings left out.
    QStringList libraryTracks() const;
    void chooseTrackFolder();
    // A song's track on screen: loaded paused when its file exists, otherwise shown as missing with the
    // song's pitch and stems. No path: the track is unloaded and forgotten.
    void showTrack(const std::optional<QString>& path, float speed, int pitch,
                   const std::map<QString, StemLevel>& stems);

    // ---- Trims (Model/track/AppModelTrackTrim.cpp) ----
    // Shows the trim editor while a track is loaded and neither a capture nor a load is under way. The
    // track tools and the library close first; the editor follows 0.35 s later when one of them was open.
    void openTrackTrim();
    // The file's kept trim: its record's start and end when the start comes first.
    std::optional<TrimRegion> trim(const QString& path) const;
    // The track to load next, or why the trim could not be saved.
    using TrimOutcome = std::variant<QString, TrackFileError>;
    // Saves what the trim editor decided for the file of `duration` seconds: a kept trim in its record, a
    // permanent cut of a clip, or the region as a new track in `newTracks` (else the recordings folder).
    // The songs following the file stay in step. File work runs as a job (`trimSaving` its progress) and
    // the model changes only once it succeeded; `done` is told the outcome on the main thread, at once
    // when there is no file work. A failed or cancelled commit changes nothing and leaves no new file.
    void commitTrim(const QString& path, double duration, const TrimSave& save,
                    std::function<void(const TrimOutcome&)> done,
                    const std::optional<QString>& newTracks = std::nullopt);
    // Stops the commit's file work.
    void cancelTrimCommit();
    // Loads the file again, paused, with the current speed, pitch and stems.
    void reloadTrack(const QString& path);

    // ---- The trim editor's hold on the player (Model/track/AppModelTrimEditing.cpp) ----
    struct TrimReading {
        QString path;
        std::optional<TrackShape> shape; // none: `problem` says why
        QString problem;
    };
    // Reads the loaded track for the trim editor on a worker into a shape of 1,200 buckets. A track over a
    // second long takes the player for editing (`trackEditing`: the whole file, paused at 0, no loop, speed
    // 1, pitch 0, no section) before `done` hears of it on the main thread. A newer read, or
    // `abandonTrimReading`, drops the result: it then takes nothing.
    void readTrackForTrim(std::function<void(const TrimReading&)> done);
    void abandonTrimReading();
    // While editing with audio running: pause, the region `from`…`to`, seek to `from`, play.
    void previewEditedTrack(double from, double to);
    // Pauses the player while editing.
    void pauseEditedTrack();
    // While editing: the player paused and without a region, and the track (or `next`, what a saved trim
    // plays from now on) loaded again with its trim, speed and pitch.
    void handTrackBack(const std::optional<QString>& next = std::nullopt);

    // ---- Recording and capturing the computer's audio (Model/track/AppModelRecording.cpp) ----
    // "Fretvane" in the music folder: recordings, their dry files, captures and new tracks.
    QString recordingsFolder() const;
    // Stops a running recording, or starts one into "Fretvane <stamp>.wav" (and "… DI.wav" with
    // `recordDI`); a refusal shows in `recordError`.
    void toggleRecording();
    // The last recording selected in the file manager, else the recordings folder opened.
    void revealRecordings();
    // Stops a running capture and finishes it, or starts one into "Captured <stamp>.wav"; a refusal
    // shows in `trackError`.
    void toggleCapture();
    // Turns the capture that just ended into a clip named after what was playing, and loads it paused.
    // Runs once per capture: a capture that holds nothing is removed.
    void finishCapture();

    // ---- Progression and tempo (AppModelProgression.cpp) ----
    static constexpr float kClickLevel = 0.3f;
    static constexpr double kMinTempo = 40;
    static constexpr double kMaxTempo = 240;
    // One bar of count-in on the click, then the bars in a loop; nothing without bars.
    void startProgression();
    void stopProgression();
    // Follows the click's beat (or, with the engine stopped, the time since the start) into the
    // count-in, the playhead and the selected chord. Run by the tick while the progression plays.
    void pollProgression();
    // Rounded, held to 40-240, stored in the progression and handed to the click.
    void setTempo(double bpm);
    // One tap: the mean interval of the last five taps within 2 s of each other sets the tempo.
    void tapTempo();
    // Beats in a bar and the click switch: stored, then handed to the click at once, playing or not.
    void setBeatsPerBar(int beats);
    void setClick(bool on);
    // The progression editor's Done: stops a running progression, then stores the draft without blank
    // space at either end (adding the chords it names to the list).
    void storeProgressionDraft(const std::string& draft);

    // ---- Sheet lines tied to the backing track (AppModelSync.cpp) ----
    // The ties the sheet follows: those of the loaded track's sync, none while the sync is another's.
    std::vector<SyncAnchor> syncPoints() const;
    // Ties the line to the track's position, counted in the file (plus the kept trim's start).
    void syncLine(int line);
    // Removes the line's anchors and suggestions.
    void unsyncLine(int line);
    // Accepts the line's suggestions, or all of them.
    void acceptSync(std::optional<int> line = std::nullopt);
    void discardSuggestions();
    void cancelSyncAnalysis();
    // Finds the track's chords on a worker and lines the sheet's chords up with them into suggestions;
    // `syncAnalysis` follows its progress and `syncNotice` says when it found nothing to offer.
    void suggestSync();

    // ---- Chords found in the track (AppModelChordFinding.cpp, AppModelTrackChords.cpp) ----
    // Finds the loaded track's chords on a worker (nothing without a track or while a search runs):
    // `chordDetection` follows its progress, then `chordSuggestion` opens the review or
    // `chordDetectionError` says why nothing was found. The chords are named in the track's current key
    // when they follow it.
    void detectChords();
    // Stops the search: it ends at the finder's next progress report and leaves no message.
    void cancelChordDetection();
    // Makes the text (as the review kept it) the song's progression at the suggestion's tempo and metre,
    // with bar times tied to the suggestion's track when `following`, and closes the review.
    void useChords(const ChordSuggestion& suggestion, const std::string& text, bool following);
    // The progression's bar times belong to the loaded track.
    bool progressionFollowsTrack() const;

    // ---- Sheet files (AppModelSheets.cpp) ----
    // While the sheet's text editor is open, the library, the open panel, opening and exporting do
    // nothing.
    // Shows the sheet library, showing the song page first (and the library 0.2 s later) when hidden.
    void openSheetLibrary();
    // The open panel for a sheet file, then `openSheet`.
    void chooseSheetFile();
    // Reads the file, asks what the player wants where needed (the Guitar Pro part, replacing the sheet
    // on screen) and puts it on screen. A failure leaves the screen and sets `sheetError`.
    void openSheet(const QString& path);
    // Puts a read sheet on screen and records the trace; the last file's untouched progression and
    // chords go first.
    void show(const ImportedSheet& sheet, const QString& path);
    // The save panel, then the sheet on screen written as a ChordPro file.
    void exportSheet();
    // The path first in `recentSheets`, at most 20 kept.
    void noteRecentSheet(const QString& path);
    // Restores the recent sheets that still exist and the sheet folder.
    void setUpSheets();
    // The sheet files of the sheet folder in the file manager's order.
    QStringList librarySheets() const;
    void chooseSheetFolder();
    // Creates the sheet folder when needed and shows it in the file manager.
    void revealSheetFolder();
    SheetPrompts sheetPrompts;

    // ---- The song's key (AppModelTranspose.cpp) ----
    // With a loaded track whose key the chords follow, the track's pitch moves with the chords;
    // otherwise the chords move alone.
    void transposeSong(int by);
    // Moves the chord list, the progression and the sheet (unless its text is being edited) by `by`
    // semitones, spelled for the key; a multiple of 12 changes nothing.
    void transposeChords(int by);

    // ---- MIDI (AppModelMIDI.cpp) ----
    // The title under which a target is shown to the player.
    static QString title(const MIDITarget& target) { return midiTitle(target); }
    // A controller that drives the target, or none.
    std::optional<int> midiCC(const MIDITarget& target) const;
    // Drops every controller of the target and saves the map.
    void forgetMIDI(const MIDITarget& target);
    // Writes "midi.map" when persisting.
    void saveMIDIMap();

    // ---- What the window's menus and prompts call (AppModelCommands.cpp) ----
    // The engine's looper command (1 record/play/dub, 2 stop, 4 undo/redo, 5 clear).
    void looperCommand(int32_t command);
    void playTrack(bool playing);
    bool stemsReduced() const;

    // ---- Updates (AppModelUpdates.cpp) ----
    // Looks for a newer release in `feed` (the feed setting's, else the maker's), unless a check runs or
    // a release is downloading or staged; `userAsked` opens the panel first and reports every outcome.
    void checkForUpdates(bool userAsked, const std::optional<QUrl>& feed = std::nullopt);
    // The panel's switch: stored, and a check when one is due.
    void setUpdatesAutomatic(bool on);
    // Starts the install of the staged copy (once); with `relaunch` the program then quits and the new
    // version starts.
    void installUpdate(bool relaunch);
    // Hides the panel and asks the program to quit, up to 20 times 0.5 s apart.
    void quitForUpdate();
    // Where releases are staged, one subfolder per build.
    QString updatesFolder() const;
    UpdateService& updater() const { return *services_.updates; }

    // ---- The phone remote (AppModelRemote.cpp) ----
    // The knobs a phone may turn, in the order the state lists them, with the group it shows them in.
    struct RemoteKnobRow {
        const char* key;
        const char* group;
    };
    static const std::vector<RemoteKnobRow>& remoteKnobs();
    // A new pairing code, stored and handed to the server, whose paired phones must pair again.
    void regenerateRemoteCode();
    // Applies one command of a paired phone as the desktop's own controls would.
    void handleRemote(const fv::remote::RemoteClientMessage& message);
    // What a paired phone sees.
    fv::remote::RemoteState remoteState() const;
    // What the tuner listens with, for the phone; none when it listens to the guitar input.
    std::optional<QString> tunerNotice() const;
    // How many states were built so far.
    int64_t remoteStateBuilds() const { return remoteStateBuilds_; }

    // The application is about to quit: save, stop listening, stop the engine.
    void shutDown();

    bool isTimerRunning() const { return timer.isActive(); }

signals:
    // Asks the window for a name under which to save the sound as a new preset.
    void showSaveAs();

private:
    vn_engine* createEngine();

    // What a separation run hands back: its stems, its error, or the description of anything else.
    struct SeparationOutcome {
        std::optional<HeldStems> stems;
        std::optional<SeparationError> error;
        QString failure;
    };
    // Why the engine ended the recording (or the capture) by itself after a failed write, in the
    // interface language; none when it did not.
    std::optional<QString> recorderStopReason(bool capture) const;
    // A kept file's record after a trim (`whole`, a permanent `cut` or a kept trim of lower…upper).
    void keepTrimmedFile(const QString& path, bool whole, bool cut, const TrimRegion& region,
                         const TrimSave& save, const QString& typed);
    // The region written as `file`: its record, and the open song's progression and sync moved onto it.
    void adoptNewTrack(const QString& path, const QString& file, const QString& name,
                       const TrimRegion& region, const std::optional<ClipInfo>& old, bool songGoes);
    // Bar times following the track move earlier by `by` seconds (the open song's and the stored ones);
    // nothing for 0.0005 s or less.
    void shiftBars(const QString& track, double by);
    // The sync of the open and the stored songs following the track, cut by `offset` seconds.
    void cutSyncs(const QString& track, double offset);
    std::unique_ptr<Debouncer> trimWork;
    // Cancels and forgets the running separation and mix, for a track that goes.
    void stopStemJobs();
    void startSeparation();
    bool isCurrentSeparation(uint64_t run, const std::shared_ptr<const TrackAudio>& track) const;
    void separationProgress(uint64_t run, const std::shared_ptr<const TrackAudio>& track, double fraction);
    void finishSeparation(uint64_t run, const std::shared_ptr<const TrackAudio>& track,
                          SeparationOutcome outcome);
    // Mixes the turned-down stems out of the track on a worker and hands the mix to the engine; the plain
    // track at once when no stem is cut.
    void applyStems(const std::shared_ptr<const TrackAudio>& track);
    void attachReactions();
    void writeSettingOnAssignment(Observed<bool>& field, const char* key);
    void computeAdvanced();
    void firstRunOrStart(bool startsAudio);
    void connectEngineEvents();

    void handleMIDI(const MIDIEvent& event);
    // A footswitch press, told from the release of a momentary switch; records the message.
    bool isPress(int cc, int value);
    void perform(MIDIAction action);

    void restoreSession();
    void saveSession();
    void startAudioNow();
    // The player's stored choice resolved against the devices present.
    AudioConfig resolveConfig() const;
    // The device list changed 0.4 s ago: stop on a lost device, restart on its return.
    void devicesChanged();
    bool devicesPresent(const AudioConfig& c) const;
    // A device that stopped answering while it stays listed (a sound server that stalled) sends no
    // event when it answers again: audio is tried again on a schedule while it is listed.
    void retryWhileListed();
    bool retryingLostDevice_ = false;
    QString lastStartFailure_;
    // The player's device choice as stored. `config` is what this run opens: a stored device missing for
    // now is replaced there only, so that its return (and the next launch) finds the choice unchanged.
    AudioConfig chosenConfig_;
    bool resolving_ = false;    // `config` is being assigned the start's resolution
    bool askingServer_ = false; // a question to the sound server is under way
    void logRunning();

    const Preset* currentPreset() const;
    std::optional<QString> irPathForPreset() const;
    std::vector<int32_t> order(vn_param_id id, int count) const;
    void writeUserPresets();
    void rememberCurrentSong();
    std::optional<int> chooseTrack(const GPSong& song, const QString& title);
    bool mayReplaceSheet(const QString& title);
    std::vector<std::string> preferredLanguages() const;
    void configureClick(double bpm);

    void startRemote();
    void remoteClientsChanged(const QStringList& names);
    QString newRemoteCode() const;
    mutable int64_t remoteStateBuilds_ = 0;

    bool hasGuitarInput() const;
    void listen(const AudioDevice& device);
    void stopTunerMicrophone();
    void setTunerEar(TunerEar ear);
    std::optional<float> trialPitch_;

    OptionalText lastPresetSaveError_;
    OptionalText lastSongSaveError_;
    mutable std::unique_ptr<QTemporaryDir> scratchPacks_; // made on first use, when not persisting
    std::unique_ptr<Debouncer> saveWork;
    std::unique_ptr<Debouncer> restartWork;
    std::unique_ptr<Debouncer> deviceWork;
    std::unique_ptr<Debouncer> retryWork;
    std::unique_ptr<Debouncer> libraryWork;
    // The 6-hour check, the first look after the start, and the repeated quit request.
    std::unique_ptr<Debouncer> updateTimer;
    std::unique_ptr<Debouncer> updateFirstLook;
    std::unique_ptr<Debouncer> quitWork;
    void checkForUpdatesIfDue();
    void scheduleUpdateTick();
    void feedArrived(const UpdateResult<AppRelease>& result, bool userAsked);
    void downloaded(const UpdateResult<QString>& result, const AppRelease& release, bool userAsked);
    void unpacked(const UpdateResult<QString>& result, const AppRelease& release, bool userAsked);
    void updateCheckFailed(const UpdateError& error, bool userAsked);
    void quit(int attempts);

    QNetworkAccessManager& stemNetwork();
    void stemArchiveFetched(const std::shared_ptr<StemDownloadTask>& task, const StemModelOffer& offer,
                            const StemResult<QString>& fetched);
    void stemArchiveChecked(const std::shared_ptr<StemDownloadTask>& task, const StemModelOffer& offer,
                            const StemResult<QString>& checked);
    void stemModelInstalled(const std::shared_ptr<StemDownloadTask>& task, const StemModelOffer& offer,
                            const StemResult<QString>& installed);
    // Ends the attempt: the download folder goes, and the offer is available again after a cancel or
    // failed with the error's message.
    void stemDownloadStopped(const StemModelOffer& offer, std::optional<StemDownloadError> error);
    std::unique_ptr<QNetworkAccessManager> stemNetwork_;
    std::shared_ptr<StemDownloadTask> stemAttempt_; // the attempt whose answers count
    bool stemOfferFetching_ = false;
    QTimer timer;
    int relayId_ = 0;
};

} // namespace fv
