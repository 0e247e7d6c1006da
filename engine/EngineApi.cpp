// The engine's flat C interface: each function forwards to one engine operation or writes one setting.
// Strings may be null (read as ""); a float argument that is not finite is ignored, and a loader given
// data with one loads nothing (its null or empty form still unloads).
#include "CText.h"
#include "Engine.h"

#include <cmath>
#include <new>
#include <string>

// The handle the host holds is the engine itself.
struct vn_engine : vn::Engine {
    using vn::Engine::Engine;
};

namespace {

// The handle converts without a cast because vn_engine derives from Engine. A null handle is not
// caught here, so a host whose create call returned null must not go on to call the functions that
// use this.
vn::Engine* engineOf(vn_engine* e) {
    return e;
}

// The test comes first because building a std::string from a null pointer is undefined. The result
// is a copy, so the host's buffer need only last for the call.
std::string text(const char* s) {
    return s ? std::string(s) : std::string();
}

// Success writes an empty text whatever the message holds, so a buffer the host uses again never
// shows the reason of an earlier failure.
bool finish(bool ok, const std::string& error, char* buffer, int32_t length) {
    vn::copyText(ok ? std::string() : error, buffer, length);
    return ok;
}

void loadTrack(vn_engine* engine, const int16_t* samples, int64_t frames, double rate, bool swap, bool play) {
    const bool empty = !samples || frames <= 0;
    if (!std::isfinite(rate)) {
        // Real samples with a NaN or infinite rate end here, before the track is touched, so what
        // it holds stays. An unload carries on with rate 0: null samples with NaN become
        // load(nullptr, frames, 0.0, ...).
        if (!empty) return;
        rate = 0.0;
    }
    engineOf(engine)->track().load(samples, frames, rate, swap, play);
}

// The host's samples are lent, not copied, so they must stay valid until release is called. Each
// path therefore either passes release and context to the track or calls release itself; a new
// early return has to do the same.
void loadSharedTrack(vn_engine* engine, const int16_t* samples, int64_t frames, double rate, bool swap,
                     bool play, vn_release_fn release, void* context) {
    const bool empty = !samples || frames <= 0;
    if (!std::isfinite(rate)) {
        // Ignored as the copying load ignores it; the host has its samples back.
        if (!empty) {
            // The track never sees this load, so nothing else would give the samples back. The
            // call runs on the host's own thread, before its load call returns.
            if (release) release(context);
            return;
        }
        rate = 0.0;
    }
    engineOf(engine)->track().loadShared(samples, frames, rate, swap, play, release, context);
}

// The recorders' reason for stopping by themselves, "" when there is none.
bool recorderError(const vn::Recorder& recorder, char* buffer, int32_t length) {
    // One read serves both the text and the result, so the two agree even if the recorder's state
    // changes in between.
    const std::string error = recorder.error();
    vn::copyText(error, buffer, length);
    return !error.empty();
}

} // namespace

extern "C" {

// ---- Engine life and status ----

vn_engine* vn_engine_create(void) {
    // The nothrow form gives null when there is no memory for the engine object, so the host has
    // to test the handle.
    return new (std::nothrow) vn_engine(vn::hal::systemBackend());
}

void vn_engine_destroy(vn_engine* engine) {
    // Deleting null does nothing. Otherwise the engine's destructor stops the audio and removes
    // the listeners first, so the host's callback context has to outlive this call.
    delete engine;
}

void vn_engine_set_notify(vn_engine* engine, vn_notify_fn callback, void* context) {
    engineOf(engine)->setNotify(callback, context);
}

bool vn_engine_start(vn_engine* engine, const char* inputUID, int32_t inputChannel, const char* outputUID,
                     int32_t outputChannel, int32_t bufferFrames, double sampleRate, char* error,
                     int32_t errorLength) {
    std::string message;
    vn::hal::announceBackend();
    const double rate = std::isfinite(sampleRate) ? sampleRate : 0.0; // not finite: the device's own rate
    // The strings made by text() live until this whole statement ends, which covers the references
    // start takes.
    const bool ok = engineOf(engine)->start(text(inputUID), inputChannel, text(outputUID), outputChannel,
                                            bufferFrames, rate, message);
    return finish(ok, message, error, errorLength);
}

void vn_engine_stop(vn_engine* engine) {
    engineOf(engine)->stop();
}

void vn_engine_get_status(vn_engine* engine, vn_engine_status* out) {
    if (out) *out = engineOf(engine)->status();
}

void vn_engine_set_param(vn_engine* engine, vn_param_id id, float value) {
    // The ids index the engine's params array of kParamCount entries, so the last one accepted is
    // kParamCount - 1.
    if (id >= static_cast<vn_param_id>(vn::kParamCount)) return;
    engineOf(engine)->setParam(static_cast<int32_t>(id), value);
}

void vn_engine_read_meters(vn_engine* engine, vn_meters* out) {
    // Read even when out is null, because the call does more than report: it resets the peaks and
    // frees what the real-time thread has handed back.
    const vn_meters meters = engineOf(engine)->readMeters();
    if (out) *out = meters;
}

void vn_engine_set_ir(vn_engine* engine, const float* samples, int32_t count, double rate) {
    // Null samples and a count of 0 or less both become the one unload form, (nullptr, 0), so
    // setImpulseResponse never gets a pointer without a length or the reverse.
    if (!samples || count <= 0) {
        engineOf(engine)->setImpulseResponse(nullptr, 0, std::isfinite(rate) ? rate : 0.0);
        return;
    }
    engineOf(engine)->setImpulseResponse(samples, count, rate);
}

// ---- Looper ----

void vn_engine_looper_command(vn_engine* engine, int32_t command) {
    engineOf(engine)->looper().command(command);
}

void vn_engine_looper_status(vn_engine* engine, vn_looper_status* out) {
    if (out) *out = engineOf(engine)->looper().status();
}

// ---- Backing track ----

void vn_engine_set_track(vn_engine* engine, const int16_t* samples, int64_t frames, double rate) {
    // The two flags are swap, then play: set passes false and false, play passes false and true,
    // swap passes true and false. The shared forms below use the same pairs, and none sets both.
    loadTrack(engine, samples, frames, rate, false, false);
}

void vn_engine_play_track(vn_engine* engine, const int16_t* samples, int64_t frames, double rate) {
    loadTrack(engine, samples, frames, rate, false, true);
}

void vn_engine_swap_track(vn_engine* engine, const int16_t* samples, int64_t frames, double rate) {
    loadTrack(engine, samples, frames, rate, true, false);
}

void vn_engine_set_track_shared(vn_engine* engine, const int16_t* samples, int64_t frames, double rate,
                                vn_release_fn release, void* context) {
    loadSharedTrack(engine, samples, frames, rate, false, false, release, context);
}

void vn_engine_play_track_shared(vn_engine* engine, const int16_t* samples, int64_t frames, double rate,
                                 vn_release_fn release, void* context) {
    loadSharedTrack(engine, samples, frames, rate, false, true, release, context);
}

void vn_engine_swap_track_shared(vn_engine* engine, const int16_t* samples, int64_t frames, double rate,
                                 vn_release_fn release, void* context) {
    loadSharedTrack(engine, samples, frames, rate, true, false, release, context);
}

void vn_engine_track_play(vn_engine* engine, bool playing) {
    engineOf(engine)->track().setPlaying(playing);
}

void vn_engine_track_seek(vn_engine* engine, double seconds) {
    if (std::isfinite(seconds)) engineOf(engine)->track().seek(seconds);
}

void vn_engine_track_loop(vn_engine* engine, bool looping) {
    engineOf(engine)->track().setLooping(looping);
}

void vn_engine_track_speed(vn_engine* engine, float speed) {
    // Unlike seek and region, speed and pitch are passed on as given, so setSpeed and setPitch
    // must expect NaN and infinity.
    engineOf(engine)->track().setSpeed(speed);
}

void vn_engine_track_pitch(vn_engine* engine, float semitones) {
    engineOf(engine)->track().setPitch(semitones);
}

void vn_engine_track_region(vn_engine* engine, double start, double end) {
    // One bad end drops the whole call, so a region is never half changed: (2.0, infinity) leaves
    // both ends as they were.
    if (std::isfinite(start) && std::isfinite(end)) engineOf(engine)->track().setRegion(start, end);
}

void vn_engine_track_status(vn_engine* engine, vn_track_status* out) {
    // Asked of the engine, not the track, because only the engine knows whether audio runs and so
    // which of the track's two statuses applies.
    if (out) *out = engineOf(engine)->trackStatus();
}

// ---- Click ----

void vn_engine_click_configure(vn_engine* engine, int32_t beatsPerBar, bool audible, double bpm,
                               float level) {
    // The click keeps its tempo or level when given NaN.
    engineOf(engine)->metronome().configure(beatsPerBar, audible, std::isfinite(bpm) ? bpm : NAN,
                                            std::isfinite(level) ? level : NAN);
}

void vn_engine_click_start(vn_engine* engine) {
    engineOf(engine)->metronome().start();
}

void vn_engine_click_stop(vn_engine* engine) {
    engineOf(engine)->metronome().stop();
}

void vn_engine_click_status(vn_engine* engine, vn_click_status* out) {
    if (out) *out = engineOf(engine)->metronome().status();
}

// ---- Recording and capture ----

bool vn_engine_record_start(vn_engine* engine, const char* path, const char* dryPath, char* error,
                            int32_t errorLength) {
    std::string message;
    const bool ok = engineOf(engine)->startRecording(text(path), text(dryPath), message);
    return finish(ok, message, error, errorLength);
}

void vn_engine_record_stop(vn_engine* engine) {
    engineOf(engine)->recorder().stop();
}

bool vn_engine_is_recording(vn_engine* engine) {
    return engineOf(engine)->recorder().isRunning();
}

double vn_engine_record_seconds(vn_engine* engine) {
    return engineOf(engine)->recorder().seconds();
}

bool vn_engine_capture_start(vn_engine* engine, const char* path, char* error, int32_t errorLength) {
    std::string message;
    const bool ok = engineOf(engine)->startCapture(text(path), message);
    return finish(ok, message, error, errorLength);
}

// Capture has a recorder of its own, so stopping it leaves a recording made with
// vn_engine_record_start running.
void vn_engine_capture_stop(vn_engine* engine) {
    engineOf(engine)->captureRecorder().stop();
}

bool vn_engine_is_capturing(vn_engine* engine) {
    return engineOf(engine)->captureRecorder().isRunning();
}

double vn_engine_capture_seconds(vn_engine* engine) {
    return engineOf(engine)->captureRecorder().seconds();
}

// True means there is an error to show, the reverse of the start functions, where true means
// success.
bool vn_engine_record_error(vn_engine* engine, char* error, int32_t errorLength) {
    return recorderError(engineOf(engine)->recorder(), error, errorLength);
}

bool vn_engine_capture_error(vn_engine* engine, char* error, int32_t errorLength) {
    return recorderError(engineOf(engine)->captureRecorder(), error, errorLength);
}

// ---- Tuner ----

void vn_engine_tuner(vn_engine* engine, vn_tuner_reading* out) {
    if (out) *out = engineOf(engine)->tunerReading();
}

void vn_engine_tuner_range(vn_engine* engine, double lowHz, double highHz) {
    engineOf(engine)->setTunerRange(lowHz, highHz);
}

bool vn_engine_tuner_listen(vn_engine* engine, const char* microphoneUID, char* error, int32_t errorLength) {
    std::string message;
    // The engine closes the previous microphone before it looks for the new one, so after a
    // failure nothing is listened to, not even the old device.
    const bool ok = engineOf(engine)->listen(text(microphoneUID), message);
    return finish(ok, message, error, errorLength);
}

void vn_engine_tuner_listen_stop(vn_engine* engine) {
    // When the microphone is heard through the running IO, this waits for a render call that holds
    // the feed to finish its cycle.
    engineOf(engine)->stopListening();
}

bool vn_engine_tuner_listen_in_time(vn_engine* engine) {
    // True also when no microphone is open or its rate can't be read; false asks the host to
    // listen again. A tuner prepared at 48000 on a device now at 44100 is off by 3900, which is
    // held against kRateTolerance.
    return engineOf(engine)->listeningInTime();
}

// ---- The audio thread's priority ----

void vn_set_realtime_fn(vn_realtime_fn callback, void* context) {
    // This takes no engine, as the request belongs to the backend layer. Without a callback the
    // context is dropped too, so no stale pointer is kept.
    vn::hal::setRealtimeRequest({callback, callback ? context : nullptr});
}

// ---- Computer audio and Meeting Mode ----

const char* vn_system_audio_uid(void) {
    // Static so that the returned pointer outlives the call. The next call assigns it anew and may
    // invalidate that pointer, so the host should copy the text at once and not let calls overlap.
    static std::string uid;
    uid = vn::hal::systemBackend().computerAudioUid();
    return uid.empty() ? nullptr : uid.c_str();
}

void vn_engine_set_system_tap(vn_engine* engine, const char* tapUID) {
    // The pointer goes on without text(), so setSystemTap itself has to deal with null, as
    // setMeeting does below for its two.
    engineOf(engine)->setSystemTap(tapUID);
}

void vn_engine_set_meeting(vn_engine* engine, const char* meetingUID, const char* microphoneUID,
                           int32_t microphoneChannel) {
    engineOf(engine)->setMeeting(meetingUID, microphoneUID, microphoneChannel);
}

void vn_engine_meeting_levels(vn_engine* engine, float voiceGain, float rigGain) {
    // NaN and anything below 0 silence the source; only an infinite gain is ignored.
    const auto level = [](float g) { return std::isnan(g) || g < 0.0f ? 0.0f : g; };
    // NaN must become 0 here, since setMeetingLevels would otherwise keep the old gain. So (NaN,
    // 0.5) silences the voice and sets the rig to 0.5, while (infinity, 0.5) leaves the voice as
    // it was.
    engineOf(engine)->setMeetingLevels(level(voiceGain), level(rigGain));
}

void vn_engine_meeting_tone(vn_engine* engine) {
    engineOf(engine)->startMeetingTone();
}

} // extern "C"
