/* Fretvane audio engine: the flat C interface.
 *
 * One engine per process, handed out as an opaque handle. Strings are NUL-terminated UTF-8; a null
 * string pointer reads as "". Functions that can fail return a bool and copy their error text into the
 * caller's buffer (truncated to length - 1 bytes and NUL-terminated; untouched when the buffer is null
 * or the length is 0 or below). Control functions that take the engine handle are called from one
 * thread at a time. The analysis functions take no engine and may run on any thread. */
#pragma once

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Handles and callbacks ------------------------------------------------------------------- */

typedef struct vn_engine vn_engine;

/* Engine events: 1 = the device list changed or the device in use appeared or vanished,
 * 2 = the nominal rate of the device in use moved more than 0.5 Hz from the running rate.
 * Runs on the audio system's notification thread; must not block or call back into the engine. */
typedef void (*vn_notify_fn)(void* context, int32_t event);

/* Analysis progress, fraction 0..1; returning 0 stops the analysis, which then fails. */
typedef int32_t (*vn_progress_fn)(void* context, float fraction);

/* Identifier of one of the 77 rig parameters, in the order of the parameter table. */
typedef uint32_t vn_param_id;

enum {
    VN_PARAM_INPUT_GAIN = 0,
    VN_PARAM_OUTPUT_LEVEL = 1,
    VN_PARAM_GATE_ON = 2,
    VN_PARAM_GATE_THRESHOLD = 3,
    VN_PARAM_GATE_RELEASE = 4,
    VN_PARAM_WAH_ON = 5,
    VN_PARAM_WAH_MODE = 6,
    VN_PARAM_WAH_POSITION = 7,
    VN_PARAM_WAH_SENS = 8,
    VN_PARAM_WAH_RESO = 9,
    VN_PARAM_COMP_ON = 10,
    VN_PARAM_COMP_SUSTAIN = 11,
    VN_PARAM_COMP_ATTACK = 12,
    VN_PARAM_COMP_LEVEL = 13,
    VN_PARAM_COMP_BLEND = 14,
    VN_PARAM_OD_ON = 15,
    VN_PARAM_OD_DRIVE = 16,
    VN_PARAM_OD_TONE = 17,
    VN_PARAM_OD_LEVEL = 18,
    VN_PARAM_DIST_ON = 19,
    VN_PARAM_DIST_GAIN = 20,
    VN_PARAM_DIST_TONE = 21,
    VN_PARAM_DIST_LEVEL = 22,
    VN_PARAM_FUZZ_ON = 23,
    VN_PARAM_FUZZ_FUZZ = 24,
    VN_PARAM_FUZZ_TONE = 25,
    VN_PARAM_FUZZ_LEVEL = 26,
    VN_PARAM_AMP_ON = 27,
    VN_PARAM_AMP_MODEL = 28,
    VN_PARAM_AMP_GAIN = 29,
    VN_PARAM_AMP_BASS = 30,
    VN_PARAM_AMP_MID = 31,
    VN_PARAM_AMP_TREBLE = 32,
    VN_PARAM_AMP_PRESENCE = 33,
    VN_PARAM_AMP_MASTER = 34,
    VN_PARAM_CAB_ON = 35,
    VN_PARAM_CAB_MODEL = 36,
    VN_PARAM_CAB_MIC = 37,
    VN_PARAM_CAB_LOWCUT = 38,
    VN_PARAM_CAB_HIGHCUT = 39,
    VN_PARAM_EQ_ON = 40,
    VN_PARAM_EQ_BAND1 = 41,
    VN_PARAM_EQ_BAND2 = 42,
    VN_PARAM_EQ_BAND3 = 43,
    VN_PARAM_EQ_BAND4 = 44,
    VN_PARAM_EQ_BAND5 = 45,
    VN_PARAM_EQ_LEVEL = 46,
    VN_PARAM_MOD_ON = 47,
    VN_PARAM_MOD_MODE = 48,
    VN_PARAM_MOD_RATE = 49,
    VN_PARAM_MOD_DEPTH = 50,
    VN_PARAM_MOD_MIX = 51,
    VN_PARAM_MOD_FEEDBACK = 52,
    VN_PARAM_DELAY_ON = 53,
    VN_PARAM_DELAY_MODE = 54,
    VN_PARAM_DELAY_TIME = 55,
    VN_PARAM_DELAY_FEEDBACK = 56,
    VN_PARAM_DELAY_MIX = 57,
    VN_PARAM_DELAY_TONE = 58,
    VN_PARAM_REVERB_ON = 59,
    VN_PARAM_REVERB_TYPE = 60,
    VN_PARAM_REVERB_MIX = 61,
    VN_PARAM_REVERB_DECAY = 62,
    VN_PARAM_REVERB_PREDELAY = 63,
    VN_PARAM_REVERB_TONE = 64,
    VN_PARAM_ORDER_STOMPS = 65,
    VN_PARAM_ORDER_FX = 66,
    VN_PARAM_LOOPER_LEVEL = 67,
    VN_PARAM_TRACK_LEVEL = 68,
    VN_PARAM_TUNER_MUTE = 69,
    VN_PARAM_BOOST_ON = 70,
    VN_PARAM_BOOST_GAIN = 71,
    VN_PARAM_BOOST_TONE = 72,
    VN_PARAM_OCTAVE_ON = 73,
    VN_PARAM_OCTAVE_SUB = 74,
    VN_PARAM_OCTAVE_UP = 75,
    VN_PARAM_OCTAVE_DRY = 76,
    VN_PARAM_COUNT = 77
};

/* ---- Records ----------------------------------------------------------------------------------- */

typedef struct vn_engine_status {
    int32_t running;       /* 1 while the device IO runs */
    double sampleRate;     /* Hz the engine runs at (48000 before the first start) */
    int32_t bufferFrames;  /* device buffer in frames (128 before the first start) */
    double latencyMs;      /* estimated round trip; 0 when not running */
    int32_t usesAggregate; /* 1 on a private aggregate of several devices */
    int32_t systemAudio;   /* 1 when running with the computer's own audio coming in */
    int32_t meeting;       /* 1 when running with a Meeting Mode send */
    int32_t meetingVoice;  /* 1 when the Meeting Mode send has a voice microphone */
} vn_engine_status;

typedef struct vn_meters {
    float inputPeak;       /* instrument input after the input gain */
    float outputPeakL;     /* the rig's output before channel routing, left */
    float outputPeakR;     /* the rig's output before channel routing, right */
    float gateGain;        /* current noise-gate gain, 0..1 */
    float cpuLoad;         /* largest share of the buffer period one render call took */
    int32_t overloads;     /* device overloads since the last start */
    float systemPeak;      /* the computer's own audio */
    float channelPeaks[8]; /* raw peaks of the input device's first eight channels */
    int32_t channelCount;  /* entries of channelPeaks in use */
    float voicePeak;       /* Meeting Mode voice after its gain */
    float rigSendPeak;     /* the rig in the Meeting Mode send after its gain */
    float sendPeak;        /* the Meeting Mode send after its limiter */
} vn_meters;

typedef struct vn_param_info {
    const char* key;  /* e.g. "input.gain" */
    const char* name; /* display name, e.g. "Input" */
    const char* unit; /* "dB", "ms", "Hz", "%", "s" or "" */
    float min;
    float max;
    float defaultValue;
    int32_t kind;      /* 0 continuous, 1 on/off, 2 choice (0..max), 3 order code */
    int32_t isLog;     /* controls map the range logarithmically */
    int32_t inPresets; /* the value belongs to a preset */
} vn_param_info;

typedef struct vn_looper_status {
    int32_t state;    /* 0 empty, 1 recording, 2 playing, 3 overdubbing, 4 stopped */
    double position;  /* seconds into the loop (while recording: seconds recorded) */
    double length;    /* loop length in seconds */
    double maxLength; /* longest possible loop in seconds */
    int32_t canUndo;
    int32_t canRedo;
} vn_looper_status;

typedef struct vn_track_status {
    int32_t loaded;
    int32_t playing;
    int32_t looping;
    double position;    /* seconds */
    double duration;    /* seconds */
    float speed;        /* 0.5..1.0 */
    float pitch;        /* semitones, -12..12 */
    double regionStart; /* seconds */
    double regionEnd;   /* seconds, 0 = no region */
} vn_track_status;

typedef struct vn_click_status {
    int32_t running;
    int64_t beat;     /* beats since the last start, first beat 0; -1 when stopped or before it */
    double beatPhase; /* fraction of the current beat that has passed */
    double bpm;
} vn_click_status;

typedef struct vn_tuner_reading {
    float frequency; /* Hz, 0 = no pitch */
    float clarity;   /* 0..1 */
    float level;     /* dB */
} vn_tuner_reading;

typedef struct vn_chord_bar {
    double start;         /* seconds */
    double end;           /* seconds */
    int32_t chordCount;   /* 0..2 */
    int32_t roots[2];     /* pitch class, 0 = C .. 11 = B */
    int32_t qualities[2]; /* 0 major, 1 minor, 2 dominant 7th, 3 major 7th, 4 minor 7th */
} vn_chord_bar;

typedef struct vn_chord_analysis vn_chord_analysis;

/* ---- Parameters and factory presets ------------------------------------------------------------ */

vn_param_info vn_param_get_info(int32_t id);
int32_t vn_factory_preset_count(void);
const char* vn_factory_preset_name(int32_t index);
void vn_factory_preset_values(int32_t index, float* out);

/* ---- Effect order codes ------------------------------------------------------------------------ */

float vn_order_encode(const int32_t* order, int32_t n);
bool vn_order_decode(int32_t n, int32_t* out, float code);

/* ---- Devices ----------------------------------------------------------------------------------- */

int32_t vn_devices_refresh(void);
const char* vn_device_uid(int32_t index);
const char* vn_device_name(int32_t index);
int32_t vn_device_inputs(int32_t index);
int32_t vn_device_outputs(int32_t index);
double vn_device_sample_rate(int32_t index);
bool vn_device_is_builtin(int32_t index);
bool vn_device_is_bluetooth(int32_t index);
bool vn_device_is_virtual(int32_t index);
bool vn_device_is_default(int32_t index, bool input);
bool vn_device_channel_name(int32_t index, bool input, int32_t channel, char* buffer, int32_t length);
int32_t vn_device_sample_rates(int32_t index, double* out, int32_t max);

/* ---- Engine life and status -------------------------------------------------------------------- */

vn_engine* vn_engine_create(void);
/* Stops the recorders, the audio and the tuner microphone, stops hearing from the audio system and frees
 * the engine. Once it returns, no thread of the engine runs and its notify callback is never called
 * again. Null is ignored. */
void vn_engine_destroy(vn_engine* engine);
void vn_engine_set_notify(vn_engine* engine, vn_notify_fn callback, void* context);
bool vn_engine_start(vn_engine* engine, const char* inputUID, int32_t inputChannel, const char* outputUID,
                     int32_t outputChannel, int32_t bufferFrames, double sampleRate, char* error,
                     int32_t errorLength);
void vn_engine_stop(vn_engine* engine);
void vn_engine_get_status(vn_engine* engine, vn_engine_status* out);
void vn_engine_set_param(vn_engine* engine, vn_param_id id, float value);
void vn_engine_read_meters(vn_engine* engine, vn_meters* out);
void vn_engine_set_ir(vn_engine* engine, const float* samples, int32_t count, double rate);

/* ---- Looper ------------------------------------------------------------------------------------ */

/* 1 record/play/overdub, 2 stop, 3 play, 4 undo or redo, 5 clear. */
void vn_engine_looper_command(vn_engine* engine, int32_t command);
void vn_engine_looper_status(vn_engine* engine, vn_looper_status* out);

/* ---- Backing track ----------------------------------------------------------------------------- */

/* Samples are interleaved stereo int16, left first; frames counts stereo frames. A null pointer,
 * frames <= 0 or rate <= 0 loads an empty track. The samples are copied. */
void vn_engine_set_track(vn_engine* engine, const int16_t* samples, int64_t frames, double rate);
void vn_engine_play_track(vn_engine* engine, const int16_t* samples, int64_t frames, double rate);
void vn_engine_swap_track(vn_engine* engine, const int16_t* samples, int64_t frames, double rate);
/* The same three without a copy, for a host that holds its samples anyway (a decoded track of hundreds of
 * megabytes): the engine plays from them as they are until it lets the track go, then calls
 * release(context) on the thread that calls the engine (at a later load, a meter reading, or when the
 * engine is destroyed), at once when the load publishes the empty track. release may be null. */
typedef void (*vn_release_fn)(void* context);
void vn_engine_set_track_shared(vn_engine* engine, const int16_t* samples, int64_t frames, double rate,
                                vn_release_fn release, void* context);
void vn_engine_play_track_shared(vn_engine* engine, const int16_t* samples, int64_t frames, double rate,
                                 vn_release_fn release, void* context);
void vn_engine_swap_track_shared(vn_engine* engine, const int16_t* samples, int64_t frames, double rate,
                                 vn_release_fn release, void* context);
void vn_engine_track_play(vn_engine* engine, bool playing);
void vn_engine_track_seek(vn_engine* engine, double seconds);
void vn_engine_track_loop(vn_engine* engine, bool looping);
void vn_engine_track_speed(vn_engine* engine, float speed);
void vn_engine_track_pitch(vn_engine* engine, float semitones);
void vn_engine_track_region(vn_engine* engine, double start, double end);
void vn_engine_track_status(vn_engine* engine, vn_track_status* out);

/* ---- Click ------------------------------------------------------------------------------------- */

void vn_engine_click_configure(vn_engine* engine, int32_t beatsPerBar, bool audible, double bpm, float level);
void vn_engine_click_start(vn_engine* engine);
void vn_engine_click_stop(vn_engine* engine);
void vn_engine_click_status(vn_engine* engine, vn_click_status* out);

/* ---- Recording and capture --------------------------------------------------------------------- */

bool vn_engine_record_start(vn_engine* engine, const char* path, const char* dryPath, char* error,
                            int32_t errorLength);
void vn_engine_record_stop(vn_engine* engine);
bool vn_engine_is_recording(vn_engine* engine);
double vn_engine_record_seconds(vn_engine* engine);
bool vn_engine_capture_start(vn_engine* engine, const char* path, char* error, int32_t errorLength);
void vn_engine_capture_stop(vn_engine* engine);
bool vn_engine_is_capturing(vn_engine* engine);
double vn_engine_capture_seconds(vn_engine* engine);
/* A recording or capture stops by itself at its first failed write to disk (a full disk, for example);
 * its WAV files then count only what reached the disk. These return true with the reason in the buffer
 * when the current or last one stopped so, else false and "". A new start clears the reason. */
bool vn_engine_record_error(vn_engine* engine, char* error, int32_t errorLength);
bool vn_engine_capture_error(vn_engine* engine, char* error, int32_t errorLength);

/* ---- Tuner ------------------------------------------------------------------------------------- */

void vn_engine_tuner(vn_engine* engine, vn_tuner_reading* out);
void vn_engine_tuner_range(vn_engine* engine, double lowHz, double highHz);
bool vn_engine_tuner_listen(vn_engine* engine, const char* microphoneUID, char* error, int32_t errorLength);
void vn_engine_tuner_listen_stop(vn_engine* engine);
bool vn_engine_tuner_listen_in_time(vn_engine* engine);

/* ---- Computer audio and Meeting Mode ------------------------------------------------------------ */

void vn_engine_set_system_tap(vn_engine* engine, const char* tapUID);
/* The identifier of the computer's own audio (the sound server's monitor of its default output) to pass
   to vn_engine_set_system_tap, or null when the machine offers none (no sound server runs). */
const char* vn_system_audio_uid(void);
void vn_engine_set_meeting(vn_engine* engine, const char* meetingUID, const char* microphoneUID,
                           int32_t microphoneChannel);
void vn_engine_meeting_levels(vn_engine* engine, float voiceGain, float rigGain);
void vn_engine_meeting_tone(vn_engine* engine);

/* ---- The audio thread's priority ------------------------------------------------------------------ */

/* Real-time scheduling for the audio thread where the process may not take it itself (a desktop user's
   processes may not, by default): called on the thread that starts audio, with the audio thread's kernel
   thread id and the priority it asked for, right after the direct request was refused. It must not
   block: the host asks the desktop (RealtimeKit) and hears back later. Without one the thread runs at
   normal priority. Process-wide; null clears it. */
typedef void (*vn_realtime_fn)(void* context, int64_t threadId, int32_t priority);
void vn_set_realtime_fn(vn_realtime_fn callback, void* context);

/* ---- Offline analysis (no engine; any thread) ---------------------------------------------------- */

vn_chord_analysis* vn_analyze_chords(const int16_t* samples, int64_t frames, double rate,
                                     vn_progress_fn progress, void* context);
void vn_chord_analysis_destroy(vn_chord_analysis* analysis);
double vn_chord_analysis_bpm(const vn_chord_analysis* analysis);
int32_t vn_chord_analysis_beats_per_bar(const vn_chord_analysis* analysis);
int32_t vn_chord_analysis_flats(const vn_chord_analysis* analysis);
double vn_chord_analysis_tuning(const vn_chord_analysis* analysis);
int32_t vn_chord_analysis_bar_count(const vn_chord_analysis* analysis);
void vn_chord_analysis_bar(const vn_chord_analysis* analysis, int32_t index, vn_chord_bar* out);

/* 1 done, 0 unusable input or stopped, -1 no stereo difference (output silent). */
int32_t vn_separate_center(const int16_t* samples, int64_t frames, double rate, int16_t* out,
                           vn_progress_fn progress, void* context);
void vn_resample(const float* input, int64_t inputFrames, double inputRate, float* output,
                 int64_t outputFrames, double outputRate, int32_t channels);

#ifdef __cplusplus
}
#endif
