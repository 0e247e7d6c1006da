// The model's stored state, one group per feature. `AppModel` is all of these at once, so a member keeps
// its own name (`model.currentPresetID`, `model.showTuner`); the groups only keep the header readable.
// Reactions to assignments are attached by the model when it is made. Members whose types belong to a
// feature still to come (songs, clips, stem models, chord suggestions, the remote server, tasks) arrive
// with that feature.
#pragma once

#include "audio/AudioRecords.h"
#include "audio/SystemAudioTap.h"
#include "core/Jobs.h"
#include "core/ModelTypes.h"
#include "core/Observable.h"
#include "meeting/SoundServer.h"
#include "remote/RemoteServer.h"
#include "rig/ParamValue.h"
#include "rig/Preset.h"
#include "rig/TonePack.h"
#include "song/Song.h"
#include "songs/SheetFiles.h"
#include "stems/StemDownloadTask.h"
#include "stems/StemModelOffer.h"
#include "stems/StemSeparator.h"
#include "track/ChordSuggestion.h"
#include "track/Clips.h"
#include "track/Recordings.h"
#include "track/TrackAudio.h"
#include "vn_engine.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

bool operator==(const vn_engine_status& a, const vn_engine_status& b);

namespace fv {

using Instant = std::chrono::steady_clock::time_point;
inline constexpr Instant kDistantPast = Instant::min();

using OptionalText = std::optional<QString>;

struct AudioMembers {
    Observed<std::vector<AudioDevice>> devices;
    Observed<AudioConfig> config;
    Observed<EngineState> state{EngineState::stopped()};
    Observed<std::optional<InputOff>> inputOff;
    // Why the guitar input would not open, while audio runs without it (`inputOff` noPermission).
    Observed<OptionalText> inputError;
    Observed<vn_engine_status> status{vn_engine_status{}};
    Observed<bool> macAudioEnabled{false};
    Observed<OptionalText> macAudioError;
    bool wantsAudio = true;
    Instant clipUntil = kDistantPast;
    Instant dropoutUntil = kDistantPast;
    int64_t tickCount = 0;
    Observed<std::vector<float>> inputChannelDb;
};

struct InterfaceMembers {
    // Why the settings file could not be read or written, for a notice.
    Observed<OptionalText> settingsError;
    Observed<bool> showAudioSettings{false};
    Observed<bool> showSetup{false};
    Observed<bool> setupMuted{false};
};

struct RigMembers {
    // One per row of the parameter table, indexed by vn_param_id.
    std::deque<ParamValue> params;
    Observed<std::vector<Preset>> presets; // factory, then user, then pack presets
    Observed<std::vector<TonePack>> packs;
    Observed<OptionalText> packNotice;
    Observed<OptionalText> packError;
    Observed<OptionalText> currentPresetID;
    Observed<bool> isModified{false};
    Observed<OptionalText> irPath;
    Observed<OptionalText> irName;
    Observed<OptionalText> irError;
    // Why the player's presets could not be read or written, for a notice.
    Observed<OptionalText> presetError;
    Observed<bool> showsFullRig{false};
    Observed<bool> showsAllPedals{false};
    Observed<bool> advanced{false};
};

struct MIDIMembers {
    Observed<MIDIMap> midiMap;
    Observed<std::optional<MIDITarget>> midiLearnTarget;
    Observed<QStringList> midiSources;
    std::map<int, std::pair<int, Instant>> midiLastMessage; // controller -> (value, when)
    Instant midiBlinkUntil = kDistantPast;
};

struct TrackMembers {
    Observed<OptionalText> trackName;
    Observed<OptionalText> trackPath;
    Observed<bool> trackLoading{false};
    Observed<OptionalText> trackError;
    Observed<QStringList> recentTracks;
    Observed<QString> trackFolder;
    Observed<bool> showTrackLibrary{false};
    Observed<bool> showTrackTools{false};
    Observed<bool> showTrackTrim{false};
    bool trackEditing = false;
    Observed<std::map<QString, StemLevel>> stemLevels;
    Observed<SeparationState> separation;
    // The loaded stem model; none: the built-in separator.
    Observed<std::shared_ptr<const StemSeparator>> stemModel;
    Observed<OptionalText> stemModelName;
    Observed<OptionalText> stemModelError;
    // The stem model the maker offers and how its download goes.
    Observed<StemOfferState> stemOffer;
    // The running download; whoever cancels it sets this to none.
    std::shared_ptr<StemDownloadTask> stemDownloadTask;
    Observed<std::optional<double>> chordDetection;
    Observed<OptionalText> chordDetectionError;
    Observed<bool> chordsFollowKey{true};
    // The chords found in the track, waiting for review; setting it presents the review.
    Observed<std::optional<ChordSuggestion>> chordSuggestion;
    // The stems of `trackAudio`, all from one separation: stem name -> interleaved 16-bit samples.
    HeldStems trackStems;
    std::map<QString, StemLevel> appliedStems;
    bool followingTrack = false; // the chord panel's playhead follows the playing track
    // The decoded track; a new pointer for every decoding, none when no track is decoded.
    std::shared_ptr<const TrackAudio> trackAudio;
    // The newest load while it decodes; an older load's result is dropped.
    std::shared_ptr<Job> trackLoadJob;
    // A trim's file work while it runs, and its share done.
    std::shared_ptr<Job> trimJob;
    Observed<std::optional<double>> trimSaving;
    // The trim editor's reading of the track while it runs.
    std::shared_ptr<Job> trimReadJob;
    // The running separation, and the mix being made for the latest levels.
    std::shared_ptr<Job> separationTask;
    std::shared_ptr<Job> stemMixJob;
    std::shared_ptr<Job> detectionTask; // the running chord finding; none when idle
};

struct RecordMembers {
    Observed<bool> recordDI{true};
    Observed<OptionalText> lastRecording;
    Observed<OptionalText> recordError;
    // The computer's own audio while it is switched on and reachable.
    std::optional<SystemAudioTap> systemTap;
    OptionalText captureURL;
    // The song a music player was playing when the capture began, moved back to the capture's start; set
    // once per capture. And what it plays now.
    Observed<std::optional<PlayingTrack>> captureTrack;
    Observed<std::optional<PlayingTrack>> capturePlaying;
    bool captureAsking = false;
    Instant captureAsked = kDistantPast;
    // The records of clips and of the player's named or trimmed tracks, by absolute path.
    Observed<ClipMap> clips;
    Instant macAudioSignalUntil = kDistantPast;
    // How the recordings are shown in the file manager; nothing until the views hand it in.
    FileReveal recordingsReveal;
};

struct SongMembers {
    Observed<std::vector<Song>> songs;
    Observed<OptionalText> songError; // the song list couldn't be read or saved
    Observed<std::optional<double>> syncAnalysis;
    Observed<OptionalText> syncNotice;
    std::shared_ptr<Job> syncTask; // the running analysis; none when idle
    Observed<bool> performanceMode{false};
    Observed<QStringList> recentSheets;
    Observed<QString> sheetFolder;
    Observed<bool> showSheetLibrary{false};
    Observed<OptionalText> sheetError;
    Observed<int> sheetOpens{0};
    Observed<OptionalText> currentSongID;
    Observed<std::optional<SheetFileTrace>> sheetFile; // what the last opened or exported file put on screen
    Observed<std::optional<SongNaming>> songNaming;
    bool loadingSong = false;
    Instant progressionStarted = kDistantPast;
    std::vector<Instant> tempoTaps;
};

struct MeetingMembers {
    Observed<bool> meetingMode{false};
    Observed<bool> showMeeting{false};
    Observed<OptionalText> meetingDeviceUID;
    Observed<OptionalText> meetingMicUID;
    Observed<int> meetingMicChannel{0};
    Observed<float> meetingVoiceDb{0};
    Observed<float> meetingRigDb{0};
    Observed<bool> meetingVoiceMuted{false};
    Observed<OptionalText> meetingError;
    Observed<bool> meetingDeviceCreating{false}; // the loopback pair is being made
    // What the desktop's sound server said when last asked; asked off the main thread.
    Observed<SoundServerAnswer> soundServerAnswer{SoundServerAnswer::runs};
};

struct UpdateMembers {
    Observed<UpdateState> update;
    Observed<bool> showUpdate{false};
    Observed<bool> updatesAutomatic{true};
    // The verified, unpacked copy waiting to go in at quit or on restart.
    OptionalText stagedUpdate;
};

struct RemoteMembers {
    Observed<bool> remoteEnabled{true};
    Observed<QString> remoteCode;
    Observed<QStringList> remoteClients;
    // Hellos with another code since the code was made, while the remote runs.
    Observed<int> remoteWrongCodes{0};
    std::unique_ptr<RemoteServer> remote;
    std::optional<fv::remote::RemoteState> lastRemoteState;
    std::optional<std::string> lastRemoteLyrics;
    bool remoteOwnsTuner = false;
};

struct TunerMembers {
    Observed<bool> showTuner{false};
    Observed<bool> tunerMutesOutput{true};
    Observed<TunerSettings> tunerSettings;
    Observed<std::optional<int>> tunerLockedString;
    Observed<TunerEar> tunerEar;
    OptionalText tunerMicUID;
    bool tunerMicAsking = false;
    OptionalText tunerMicFailed;
    Instant lastPitch = kDistantPast;
};

} // namespace fv
