/*
 * Holds the fixed description of the rig's parameters and the built-in presets, and answers
 * lookups on both for the engine and for C callers. A parameter's id is its position in the table,
 * and the same id indexes the values of a preset. Each preset starts from the table's defaults and
 * then takes the settings that make it different, so building the presets first builds the table.
 * Both are built on first use and stay constant afterwards. Lookups clamp a bad id or index to the
 * nearest end instead of failing, and the C functions forward to the C++ ones.
 */
#include "Params.h"

#include <algorithm>
#include <initializer_list>
#include <utility>

namespace vn {
namespace {

// Owns the rows, so that the references given out by table() and paramInfo() point into one object
// that outlives the calls. No row changes once the constructor has run and table() exposes the
// object as const, so concurrent readers need no lock.
class Table {
public:
    // The two rows of kind 3 hold an order as base-8 digits, which gives them their odd ranges.
    // Seven stomp units need seven digits, so the maximum is 8^7 - 1 = 2097151, and the default
    // 460005 is 1602345 in octal: unit 1 first, then 6, 0, 2, 3, 4, 5. Four effects units give 8^4
    // - 1 = 4095, and 83 is octal 0123, the plain order. Both maxima lie below 2^24, so a float
    // holds every code exactly.
    Table() {
        // A row's position is its id, so the rows must follow the order of the VN_PARAM constants;
        // a row put in the middle shifts every id after it. One row too many does not compile, but
        // a missing one does, and leaves a zeroed row at the end. Each log row has a minimum above
        // zero, as a logarithmic scale needs; a range that starts at 0, such as reverb.predelay,
        // cannot be log. Percent rows hold fractions: 0.35 is 35 %. For a choice the maximum is
        // the last index, so 9 for amp.model leaves room for ten.
        static const vn_param_info kRows[kParamCount] = {
            // id, key, name, unit, min, max, default, kind, log, in presets
            {"input.gain", "Input", "dB", -24.0f, 24.0f, 0.0f, 0, 0, 0},
            {"output.level", "Master", "dB", -60.0f, 6.0f, -6.0f, 0, 0, 0},
            {"gate.on", "Gate", "", 0.0f, 1.0f, 1.0f, 1, 0, 1},
            {"gate.threshold", "Threshold", "dB", -90.0f, -20.0f, -64.0f, 0, 0, 1},
            {"gate.release", "Release", "ms", 10.0f, 500.0f, 90.0f, 0, 1, 1},
            {"wah.on", "Wah", "", 0.0f, 1.0f, 0.0f, 1, 0, 1},
            {"wah.mode", "Mode", "", 0.0f, 1.0f, 0.0f, 2, 0, 1},
            {"wah.position", "Pedal", "", 0.0f, 1.0f, 0.5f, 0, 0, 1},
            {"wah.sens", "Sens", "", 0.0f, 1.0f, 0.5f, 0, 0, 1},
            {"wah.reso", "Reso", "", 0.0f, 1.0f, 0.5f, 0, 0, 1},
            {"comp.on", "Compressor", "", 0.0f, 1.0f, 0.0f, 1, 0, 1},
            {"comp.sustain", "Sustain", "", 0.0f, 1.0f, 0.5f, 0, 0, 1},
            {"comp.attack", "Attack", "ms", 0.5f, 50.0f, 5.0f, 0, 1, 1},
            {"comp.level", "Level", "dB", -12.0f, 12.0f, 0.0f, 0, 0, 1},
            {"comp.blend", "Blend", "%", 0.0f, 1.0f, 1.0f, 0, 0, 1},
            {"od.on", "Overdrive", "", 0.0f, 1.0f, 0.0f, 1, 0, 1},
            {"od.drive", "Drive", "", 0.0f, 1.0f, 0.5f, 0, 0, 1},
            {"od.tone", "Tone", "", 0.0f, 1.0f, 0.5f, 0, 0, 1},
            {"od.level", "Level", "dB", -24.0f, 12.0f, 0.0f, 0, 0, 1},
            {"dist.on", "Distortion", "", 0.0f, 1.0f, 0.0f, 1, 0, 1},
            {"dist.gain", "Gain", "", 0.0f, 1.0f, 0.5f, 0, 0, 1},
            {"dist.tone", "Filter", "", 0.0f, 1.0f, 0.5f, 0, 0, 1},
            {"dist.level", "Level", "dB", -24.0f, 12.0f, 0.0f, 0, 0, 1},
            {"fuzz.on", "Fuzz", "", 0.0f, 1.0f, 0.0f, 1, 0, 1},
            {"fuzz.fuzz", "Fuzz", "", 0.0f, 1.0f, 0.7f, 0, 0, 1},
            {"fuzz.tone", "Tone", "", 0.0f, 1.0f, 0.5f, 0, 0, 1},
            {"fuzz.level", "Level", "dB", -24.0f, 12.0f, 0.0f, 0, 0, 1},
            {"amp.on", "Amp", "", 0.0f, 1.0f, 1.0f, 1, 0, 1},
            {"amp.model", "Channel", "", 0.0f, 9.0f, 1.0f, 2, 0, 1},
            {"amp.gain", "Gain", "", 0.0f, 1.0f, 0.5f, 0, 0, 1},
            {"amp.bass", "Bass", "", 0.0f, 1.0f, 0.5f, 0, 0, 1},
            {"amp.mid", "Middle", "", 0.0f, 1.0f, 0.5f, 0, 0, 1},
            {"amp.treble", "Treble", "", 0.0f, 1.0f, 0.5f, 0, 0, 1},
            {"amp.presence", "Presence", "", 0.0f, 1.0f, 0.5f, 0, 0, 1},
            {"amp.master", "Master", "", 0.0f, 1.0f, 0.5f, 0, 0, 1},
            {"cab.on", "Cabinet", "", 0.0f, 1.0f, 1.0f, 1, 0, 1},
            {"cab.model", "Speaker", "", 0.0f, 7.0f, 2.0f, 2, 0, 1},
            {"cab.mic", "Mic", "", 0.0f, 1.0f, 0.4f, 0, 0, 1},
            {"cab.lowcut", "Low Cut", "Hz", 20.0f, 400.0f, 50.0f, 0, 1, 1},
            {"cab.highcut", "High Cut", "Hz", 2000.0f, 20000.0f, 12000.0f, 0, 1, 1},
            {"eq.on", "EQ", "", 0.0f, 1.0f, 0.0f, 1, 0, 1},
            {"eq.band1", "100", "dB", -12.0f, 12.0f, 0.0f, 0, 0, 1},
            {"eq.band2", "330", "dB", -12.0f, 12.0f, 0.0f, 0, 0, 1},
            {"eq.band3", "900", "dB", -12.0f, 12.0f, 0.0f, 0, 0, 1},
            {"eq.band4", "2.4k", "dB", -12.0f, 12.0f, 0.0f, 0, 0, 1},
            {"eq.band5", "6k", "dB", -12.0f, 12.0f, 0.0f, 0, 0, 1},
            {"eq.level", "Level", "dB", -12.0f, 12.0f, 0.0f, 0, 0, 1},
            {"mod.on", "Modulation", "", 0.0f, 1.0f, 0.0f, 1, 0, 1},
            {"mod.mode", "Mode", "", 0.0f, 6.0f, 0.0f, 2, 0, 1},
            {"mod.rate", "Rate", "Hz", 0.05f, 10.0f, 0.8f, 0, 1, 1},
            {"mod.depth", "Depth", "", 0.0f, 1.0f, 0.5f, 0, 0, 1},
            {"mod.mix", "Mix", "%", 0.0f, 1.0f, 0.5f, 0, 0, 1},
            {"mod.feedback", "Regen", "%", 0.0f, 0.95f, 0.3f, 0, 0, 1},
            {"delay.on", "Delay", "", 0.0f, 1.0f, 0.0f, 1, 0, 1},
            {"delay.mode", "Mode", "", 0.0f, 4.0f, 1.0f, 2, 0, 1},
            {"delay.time", "Time", "ms", 20.0f, 1500.0f, 380.0f, 0, 1, 1},
            {"delay.feedback", "Repeats", "%", 0.0f, 0.95f, 0.35f, 0, 0, 1},
            {"delay.mix", "Mix", "%", 0.0f, 1.0f, 0.3f, 0, 0, 1},
            {"delay.tone", "Tone", "", 0.0f, 1.0f, 0.5f, 0, 0, 1},
            {"reverb.on", "Reverb", "", 0.0f, 1.0f, 0.0f, 1, 0, 1},
            {"reverb.type", "Type", "", 0.0f, 4.0f, 1.0f, 2, 0, 1},
            {"reverb.mix", "Mix", "%", 0.0f, 1.0f, 0.25f, 0, 0, 1},
            {"reverb.decay", "Decay", "s", 0.2f, 10.0f, 2.0f, 0, 1, 1},
            {"reverb.predelay", "Pre-Delay", "ms", 0.0f, 200.0f, 15.0f, 0, 0, 1},
            {"reverb.tone", "Tone", "", 0.0f, 1.0f, 0.6f, 0, 0, 1},
            {"order.stomps", "Stomp Order", "", 0.0f, 2097151.0f, 460005.0f, 3, 0, 1},
            {"order.fx", "Effects Order", "", 0.0f, 4095.0f, 83.0f, 3, 0, 1},
            {"looper.level", "Loop", "dB", -30.0f, 6.0f, 0.0f, 0, 0, 0},
            {"track.level", "Track", "dB", -40.0f, 6.0f, -6.0f, 0, 0, 0},
            {"tuner.mute", "Tuner Mute", "", 0.0f, 1.0f, 0.0f, 1, 0, 0},
            {"boost.on", "Boost", "", 0.0f, 1.0f, 0.0f, 1, 0, 1},
            {"boost.gain", "Boost", "dB", 0.0f, 24.0f, 8.0f, 0, 0, 1},
            {"boost.tone", "Tone", "", 0.0f, 1.0f, 0.0f, 0, 0, 1},
            {"octave.on", "Octave", "", 0.0f, 1.0f, 0.0f, 1, 0, 1},
            {"octave.sub", "Sub", "", 0.0f, 1.0f, 0.6f, 0, 0, 1},
            {"octave.up", "Up", "", 0.0f, 1.0f, 0.0f, 0, 0, 1},
            {"octave.dry", "Dry", "", 0.0f, 1.0f, 0.8f, 0, 0, 1},
        };
        // kRows cannot be seen outside the constructor; the copy is what makes the rows reachable.
        // Both arrays have kParamCount elements, so it fills the member exactly.
        std::copy(std::begin(kRows), std::end(kRows), rows);
    }
    // Indexed by parameter id with no bounds check at this level: paramInfo() clamps the id first,
    // and make() loops over 0..kParamCount - 1.
    vn_param_info rows[kParamCount];
};

// The one Table of the process, built on the first call. C++ guarantees that this happens once
// even when several threads arrive together, and it also works when another file's static
// initialiser is the first to ask. Later calls return the same object, so references to its rows
// stay valid.
const Table& table() {
    static const Table t;
    return t;
}

// Builds a full preset from a short list of differences. Parameters missing from `pairs` keep the
// table's default: Blues Crunch sets VN_PARAM_OD_LEVEL to 2 dB but does not mention the amp's
// bass, which stays at 0.5. Neither ids nor values are checked, so an id has to be below
// kParamCount and a value has to lie in its row's range. The name is kept as a pointer and must
// outlive the preset, as a string literal does.
FactoryPreset make(const char* name, std::initializer_list<std::pair<vn_param_id, float>> pairs) {
    FactoryPreset p{name, {}};
    // This fills every slot, including those of rows marked as not in presets, such as input.gain.
    // Code that applies a preset and wants to leave those alone has to look at the row's flag,
    // since the values do not show the difference.
    for (int i = 0; i < kParamCount; ++i) p.values[i] = table().rows[i].defaultValue;
    // Must run after the defaults, which would otherwise overwrite the listed values and make all
    // presets equal. If an id is listed twice, the later pair counts.
    for (const auto& [id, value] : pairs) p.values[id] = value;
    return p;
}

// The position in this list is the index that callers use, so inserting or moving an entry
// renumbers others, while appending leaves the old numbers alone. A new default in the table
// changes every preset that does not set that parameter. No entry sets the amp, cabinet or gate
// switch, for instance: those three are on in all presets because their rows default to 1. An
// entry that repeats a default, like VN_PARAM_AMP_MODEL at 1 in Blues Crunch, is unaffected by
// such a change.
const std::vector<FactoryPreset>& presets() {
    // Building the list allocates memory, and a second thread arriving meanwhile waits for it, so
    // the first call does not belong in the real-time callbacks. make() fetches the table on its
    // own, so callers have no set-up order to keep.
    static const std::vector<FactoryPreset> list = {
        make("Clean Sparkle", {{VN_PARAM_AMP_MODEL, 0.0f}, {VN_PARAM_AMP_GAIN, 0.35f}, {VN_PARAM_AMP_BASS, 0.55f}, {VN_PARAM_AMP_MID, 0.45f}, {VN_PARAM_AMP_TREBLE, 0.6f}, {VN_PARAM_AMP_PRESENCE, 0.55f}, {VN_PARAM_AMP_MASTER, 0.4f}, {VN_PARAM_CAB_MODEL, 1.0f}, {VN_PARAM_CAB_MIC, 0.35f}, {VN_PARAM_GATE_THRESHOLD, -70.0f}, {VN_PARAM_REVERB_ON, 1.0f}, {VN_PARAM_REVERB_TYPE, 1.0f}, {VN_PARAM_REVERB_MIX, 0.22f}, {VN_PARAM_REVERB_DECAY, 2.2f}}),
        make("Blues Crunch", {{VN_PARAM_OD_ON, 1.0f}, {VN_PARAM_OD_DRIVE, 0.35f}, {VN_PARAM_OD_TONE, 0.55f}, {VN_PARAM_OD_LEVEL, 2.0f}, {VN_PARAM_AMP_MODEL, 1.0f}, {VN_PARAM_AMP_GAIN, 0.4f}, {VN_PARAM_AMP_MID, 0.6f}, {VN_PARAM_AMP_TREBLE, 0.55f}, {VN_PARAM_CAB_MODEL, 1.0f}, {VN_PARAM_CAB_MIC, 0.45f}, {VN_PARAM_REVERB_ON, 1.0f}, {VN_PARAM_REVERB_TYPE, 0.0f}, {VN_PARAM_REVERB_MIX, 0.16f}, {VN_PARAM_REVERB_DECAY, 1.2f}}),
        make("Classic Rock", {{VN_PARAM_AMP_MODEL, 1.0f}, {VN_PARAM_AMP_GAIN, 0.75f}, {VN_PARAM_AMP_MID, 0.65f}, {VN_PARAM_AMP_TREBLE, 0.6f}, {VN_PARAM_AMP_PRESENCE, 0.6f}, {VN_PARAM_AMP_MASTER, 0.6f}, {VN_PARAM_CAB_MODEL, 2.0f}, {VN_PARAM_DELAY_ON, 1.0f}, {VN_PARAM_DELAY_MODE, 1.0f}, {VN_PARAM_DELAY_TIME, 320.0f}, {VN_PARAM_DELAY_FEEDBACK, 0.25f}, {VN_PARAM_DELAY_MIX, 0.15f}, {VN_PARAM_REVERB_ON, 1.0f}, {VN_PARAM_REVERB_TYPE, 0.0f}, {VN_PARAM_REVERB_MIX, 0.12f}, {VN_PARAM_REVERB_DECAY, 1.3f}}),
        make("Distortion Grind", {{VN_PARAM_DIST_ON, 1.0f}, {VN_PARAM_DIST_GAIN, 0.6f}, {VN_PARAM_DIST_TONE, 0.45f}, {VN_PARAM_AMP_MODEL, 1.0f}, {VN_PARAM_AMP_GAIN, 0.4f}, {VN_PARAM_AMP_MID, 0.55f}, {VN_PARAM_CAB_MODEL, 2.0f}, {VN_PARAM_GATE_THRESHOLD, -58.0f}, {VN_PARAM_REVERB_ON, 1.0f}, {VN_PARAM_REVERB_TYPE, 0.0f}, {VN_PARAM_REVERB_MIX, 0.1f}, {VN_PARAM_REVERB_DECAY, 1.0f}}),
        make("Modern Metal", {{VN_PARAM_OD_ON, 1.0f}, {VN_PARAM_OD_DRIVE, 0.0f}, {VN_PARAM_OD_TONE, 0.6f}, {VN_PARAM_OD_LEVEL, 4.0f}, {VN_PARAM_AMP_MODEL, 2.0f}, {VN_PARAM_AMP_GAIN, 0.7f}, {VN_PARAM_AMP_BASS, 0.55f}, {VN_PARAM_AMP_MID, 0.4f}, {VN_PARAM_AMP_TREBLE, 0.6f}, {VN_PARAM_AMP_PRESENCE, 0.6f}, {VN_PARAM_CAB_MODEL, 2.0f}, {VN_PARAM_CAB_LOWCUT, 70.0f}, {VN_PARAM_GATE_THRESHOLD, -52.0f}, {VN_PARAM_GATE_RELEASE, 60.0f}, {VN_PARAM_EQ_ON, 1.0f}, {VN_PARAM_EQ_BAND1, 1.0f}, {VN_PARAM_EQ_BAND3, -2.0f}, {VN_PARAM_EQ_BAND5, -1.5f}}),
        make("Fuzz Lead", {{VN_PARAM_FUZZ_ON, 1.0f}, {VN_PARAM_FUZZ_FUZZ, 0.75f}, {VN_PARAM_FUZZ_TONE, 0.55f}, {VN_PARAM_AMP_MODEL, 1.0f}, {VN_PARAM_AMP_GAIN, 0.3f}, {VN_PARAM_AMP_MID, 0.6f}, {VN_PARAM_CAB_MODEL, 2.0f}, {VN_PARAM_DELAY_ON, 1.0f}, {VN_PARAM_DELAY_MODE, 0.0f}, {VN_PARAM_DELAY_TIME, 450.0f}, {VN_PARAM_DELAY_FEEDBACK, 0.35f}, {VN_PARAM_DELAY_MIX, 0.22f}, {VN_PARAM_REVERB_ON, 1.0f}, {VN_PARAM_REVERB_TYPE, 1.0f}, {VN_PARAM_REVERB_MIX, 0.2f}}),
        make("Ambient Swells", {{VN_PARAM_AMP_MODEL, 0.0f}, {VN_PARAM_AMP_GAIN, 0.3f}, {VN_PARAM_AMP_TREBLE, 0.55f}, {VN_PARAM_CAB_MODEL, 1.0f}, {VN_PARAM_GATE_THRESHOLD, -75.0f}, {VN_PARAM_DELAY_ON, 1.0f}, {VN_PARAM_DELAY_MODE, 2.0f}, {VN_PARAM_DELAY_TIME, 520.0f}, {VN_PARAM_DELAY_FEEDBACK, 0.5f}, {VN_PARAM_DELAY_MIX, 0.35f}, {VN_PARAM_DELAY_TONE, 0.4f}, {VN_PARAM_REVERB_ON, 1.0f}, {VN_PARAM_REVERB_TYPE, 1.0f}, {VN_PARAM_REVERB_MIX, 0.45f}, {VN_PARAM_REVERB_DECAY, 6.0f}, {VN_PARAM_REVERB_PREDELAY, 40.0f}, {VN_PARAM_REVERB_TONE, 0.5f}}),
        make("Funk Auto-Wah", {{VN_PARAM_COMP_ON, 1.0f}, {VN_PARAM_COMP_SUSTAIN, 0.55f}, {VN_PARAM_COMP_ATTACK, 8.0f}, {VN_PARAM_COMP_LEVEL, -1.0f}, {VN_PARAM_COMP_BLEND, 0.8f}, {VN_PARAM_WAH_ON, 1.0f}, {VN_PARAM_WAH_MODE, 1.0f}, {VN_PARAM_WAH_SENS, 0.6f}, {VN_PARAM_WAH_RESO, 0.6f}, {VN_PARAM_AMP_MODEL, 0.0f}, {VN_PARAM_AMP_GAIN, 0.4f}, {VN_PARAM_AMP_TREBLE, 0.55f}, {VN_PARAM_CAB_MODEL, 1.0f}, {VN_PARAM_REVERB_ON, 1.0f}, {VN_PARAM_REVERB_TYPE, 0.0f}, {VN_PARAM_REVERB_MIX, 0.12f}, {VN_PARAM_REVERB_DECAY, 1.0f}}),
        make("Chorus Clean", {{VN_PARAM_COMP_ON, 1.0f}, {VN_PARAM_COMP_SUSTAIN, 0.35f}, {VN_PARAM_COMP_ATTACK, 15.0f}, {VN_PARAM_COMP_LEVEL, -2.0f}, {VN_PARAM_AMP_MODEL, 0.0f}, {VN_PARAM_AMP_GAIN, 0.35f}, {VN_PARAM_AMP_TREBLE, 0.6f}, {VN_PARAM_CAB_MODEL, 1.0f}, {VN_PARAM_MOD_ON, 1.0f}, {VN_PARAM_MOD_MODE, 0.0f}, {VN_PARAM_MOD_RATE, 0.9f}, {VN_PARAM_MOD_DEPTH, 0.5f}, {VN_PARAM_MOD_MIX, 0.5f}, {VN_PARAM_REVERB_ON, 1.0f}, {VN_PARAM_REVERB_TYPE, 1.0f}, {VN_PARAM_REVERB_MIX, 0.25f}, {VN_PARAM_REVERB_DECAY, 2.5f}}),
        make("Tweed Blues", {{VN_PARAM_AMP_MODEL, 3.0f}, {VN_PARAM_AMP_GAIN, 0.6f}, {VN_PARAM_AMP_BASS, 0.45f}, {VN_PARAM_AMP_MID, 0.55f}, {VN_PARAM_AMP_TREBLE, 0.55f}, {VN_PARAM_AMP_MASTER, 0.6f}, {VN_PARAM_CAB_MODEL, 0.0f}, {VN_PARAM_REVERB_ON, 1.0f}, {VN_PARAM_REVERB_TYPE, 0.0f}, {VN_PARAM_REVERB_MIX, 0.15f}, {VN_PARAM_REVERB_DECAY, 1.2f}}),
        make("Chime Jangle", {{VN_PARAM_COMP_ON, 1.0f}, {VN_PARAM_COMP_SUSTAIN, 0.4f}, {VN_PARAM_COMP_ATTACK, 12.0f}, {VN_PARAM_AMP_MODEL, 4.0f}, {VN_PARAM_AMP_GAIN, 0.45f}, {VN_PARAM_AMP_TREBLE, 0.6f}, {VN_PARAM_CAB_MODEL, 1.0f}, {VN_PARAM_DELAY_ON, 1.0f}, {VN_PARAM_DELAY_MODE, 0.0f}, {VN_PARAM_DELAY_TIME, 360.0f}, {VN_PARAM_DELAY_FEEDBACK, 0.2f}, {VN_PARAM_DELAY_MIX, 0.18f}, {VN_PARAM_REVERB_ON, 1.0f}, {VN_PARAM_REVERB_TYPE, 2.0f}, {VN_PARAM_REVERB_MIX, 0.15f}}),
        make("Metal Rhythm", {{VN_PARAM_OD_ON, 1.0f}, {VN_PARAM_OD_DRIVE, 0.0f}, {VN_PARAM_OD_TONE, 0.6f}, {VN_PARAM_OD_LEVEL, 4.0f}, {VN_PARAM_AMP_MODEL, 5.0f}, {VN_PARAM_AMP_GAIN, 0.65f}, {VN_PARAM_AMP_BASS, 0.55f}, {VN_PARAM_AMP_MID, 0.45f}, {VN_PARAM_AMP_PRESENCE, 0.55f}, {VN_PARAM_CAB_MODEL, 2.0f}, {VN_PARAM_CAB_LOWCUT, 75.0f}, {VN_PARAM_GATE_THRESHOLD, -50.0f}, {VN_PARAM_GATE_RELEASE, 50.0f}}),
        make("Phaser Lead", {{VN_PARAM_AMP_MODEL, 2.0f}, {VN_PARAM_AMP_GAIN, 0.55f}, {VN_PARAM_AMP_MID, 0.6f}, {VN_PARAM_CAB_MODEL, 2.0f}, {VN_PARAM_MOD_ON, 1.0f}, {VN_PARAM_MOD_MODE, 2.0f}, {VN_PARAM_MOD_RATE, 0.5f}, {VN_PARAM_MOD_DEPTH, 0.7f}, {VN_PARAM_MOD_MIX, 0.5f}, {VN_PARAM_MOD_FEEDBACK, 0.4f}, {VN_PARAM_DELAY_ON, 1.0f}, {VN_PARAM_DELAY_MODE, 1.0f}, {VN_PARAM_DELAY_TIME, 420.0f}, {VN_PARAM_DELAY_MIX, 0.2f}, {VN_PARAM_REVERB_ON, 1.0f}, {VN_PARAM_REVERB_TYPE, 1.0f}, {VN_PARAM_REVERB_MIX, 0.15f}}),
        make("Surf Tremolo", {{VN_PARAM_AMP_MODEL, 0.0f}, {VN_PARAM_AMP_GAIN, 0.4f}, {VN_PARAM_AMP_TREBLE, 0.65f}, {VN_PARAM_CAB_MODEL, 1.0f}, {VN_PARAM_MOD_ON, 1.0f}, {VN_PARAM_MOD_MODE, 3.0f}, {VN_PARAM_MOD_RATE, 5.5f}, {VN_PARAM_MOD_DEPTH, 0.7f}, {VN_PARAM_MOD_MIX, 0.3f}, {VN_PARAM_REVERB_ON, 1.0f}, {VN_PARAM_REVERB_TYPE, 2.0f}, {VN_PARAM_REVERB_MIX, 0.3f}, {VN_PARAM_REVERB_DECAY, 2.8f}}),
        make("Jazz Box", {{VN_PARAM_AMP_MODEL, 6.0f}, {VN_PARAM_AMP_GAIN, 0.45f}, {VN_PARAM_AMP_BASS, 0.55f}, {VN_PARAM_AMP_MID, 0.55f}, {VN_PARAM_AMP_TREBLE, 0.4f}, {VN_PARAM_AMP_PRESENCE, 0.3f}, {VN_PARAM_CAB_MODEL, 6.0f}, {VN_PARAM_CAB_MIC, 0.6f}, {VN_PARAM_GATE_THRESHOLD, -72.0f}, {VN_PARAM_REVERB_ON, 1.0f}, {VN_PARAM_REVERB_TYPE, 1.0f}, {VN_PARAM_REVERB_MIX, 0.14f}, {VN_PARAM_REVERB_DECAY, 1.6f}}),
        make("Stack Roar", {{VN_PARAM_BOOST_ON, 1.0f}, {VN_PARAM_BOOST_GAIN, 9.0f}, {VN_PARAM_BOOST_TONE, 0.5f}, {VN_PARAM_AMP_MODEL, 7.0f}, {VN_PARAM_AMP_GAIN, 0.7f}, {VN_PARAM_AMP_BASS, 0.5f}, {VN_PARAM_AMP_MID, 0.65f}, {VN_PARAM_AMP_TREBLE, 0.6f}, {VN_PARAM_AMP_PRESENCE, 0.6f}, {VN_PARAM_AMP_MASTER, 0.65f}, {VN_PARAM_CAB_MODEL, 2.0f}, {VN_PARAM_GATE_THRESHOLD, -58.0f}, {VN_PARAM_REVERB_ON, 1.0f}, {VN_PARAM_REVERB_TYPE, 0.0f}, {VN_PARAM_REVERB_MIX, 0.1f}, {VN_PARAM_REVERB_DECAY, 1.1f}}),
        make("Smooth Solo", {{VN_PARAM_COMP_ON, 1.0f}, {VN_PARAM_COMP_SUSTAIN, 0.4f}, {VN_PARAM_COMP_ATTACK, 10.0f}, {VN_PARAM_AMP_MODEL, 8.0f}, {VN_PARAM_AMP_GAIN, 0.65f}, {VN_PARAM_AMP_MID, 0.65f}, {VN_PARAM_AMP_TREBLE, 0.5f}, {VN_PARAM_CAB_MODEL, 6.0f}, {VN_PARAM_GATE_THRESHOLD, -58.0f}, {VN_PARAM_DELAY_ON, 1.0f}, {VN_PARAM_DELAY_MODE, 3.0f}, {VN_PARAM_DELAY_TIME, 410.0f}, {VN_PARAM_DELAY_FEEDBACK, 0.3f}, {VN_PARAM_DELAY_MIX, 0.2f}, {VN_PARAM_REVERB_ON, 1.0f}, {VN_PARAM_REVERB_TYPE, 2.0f}, {VN_PARAM_REVERB_MIX, 0.18f}, {VN_PARAM_REVERB_DECAY, 2.2f}}),
        make("Spring Twang", {{VN_PARAM_AMP_MODEL, 0.0f}, {VN_PARAM_AMP_GAIN, 0.4f}, {VN_PARAM_AMP_TREBLE, 0.65f}, {VN_PARAM_AMP_PRESENCE, 0.6f}, {VN_PARAM_CAB_MODEL, 5.0f}, {VN_PARAM_CAB_MIC, 0.3f}, {VN_PARAM_GATE_THRESHOLD, -70.0f}, {VN_PARAM_DELAY_ON, 1.0f}, {VN_PARAM_DELAY_MODE, 3.0f}, {VN_PARAM_DELAY_TIME, 125.0f}, {VN_PARAM_DELAY_FEEDBACK, 0.12f}, {VN_PARAM_DELAY_MIX, 0.22f}, {VN_PARAM_REVERB_ON, 1.0f}, {VN_PARAM_REVERB_TYPE, 3.0f}, {VN_PARAM_REVERB_MIX, 0.32f}, {VN_PARAM_REVERB_DECAY, 2.4f}}),
        make("Rotary Clean", {{VN_PARAM_AMP_MODEL, 4.0f}, {VN_PARAM_AMP_GAIN, 0.35f}, {VN_PARAM_AMP_TREBLE, 0.55f}, {VN_PARAM_CAB_MODEL, 1.0f}, {VN_PARAM_MOD_ON, 1.0f}, {VN_PARAM_MOD_MODE, 5.0f}, {VN_PARAM_MOD_RATE, 5.8f}, {VN_PARAM_MOD_DEPTH, 0.7f}, {VN_PARAM_MOD_MIX, 1.0f}, {VN_PARAM_REVERB_ON, 1.0f}, {VN_PARAM_REVERB_TYPE, 0.0f}, {VN_PARAM_REVERB_MIX, 0.15f}, {VN_PARAM_REVERB_DECAY, 1.2f}}),
        make("Vibe Machine", {{VN_PARAM_FUZZ_ON, 1.0f}, {VN_PARAM_FUZZ_FUZZ, 0.55f}, {VN_PARAM_FUZZ_TONE, 0.5f}, {VN_PARAM_FUZZ_LEVEL, -2.0f}, {VN_PARAM_AMP_MODEL, 7.0f}, {VN_PARAM_AMP_GAIN, 0.4f}, {VN_PARAM_AMP_MID, 0.6f}, {VN_PARAM_CAB_MODEL, 2.0f}, {VN_PARAM_MOD_ON, 1.0f}, {VN_PARAM_MOD_MODE, 6.0f}, {VN_PARAM_MOD_RATE, 1.6f}, {VN_PARAM_MOD_DEPTH, 0.75f}, {VN_PARAM_MOD_MIX, 0.5f}, {VN_PARAM_MOD_FEEDBACK, 0.2f}, {VN_PARAM_REVERB_ON, 1.0f}, {VN_PARAM_REVERB_TYPE, 1.0f}, {VN_PARAM_REVERB_MIX, 0.15f}}),
        make("Octave Fuzz", {{VN_PARAM_OCTAVE_ON, 1.0f}, {VN_PARAM_OCTAVE_SUB, 0.0f}, {VN_PARAM_OCTAVE_UP, 0.7f}, {VN_PARAM_OCTAVE_DRY, 0.7f}, {VN_PARAM_FUZZ_ON, 1.0f}, {VN_PARAM_FUZZ_FUZZ, 0.7f}, {VN_PARAM_FUZZ_TONE, 0.6f}, {VN_PARAM_AMP_MODEL, 1.0f}, {VN_PARAM_AMP_GAIN, 0.35f}, {VN_PARAM_AMP_MID, 0.6f}, {VN_PARAM_CAB_MODEL, 2.0f}, {VN_PARAM_GATE_THRESHOLD, -56.0f}, {VN_PARAM_REVERB_ON, 1.0f}, {VN_PARAM_REVERB_TYPE, 0.0f}, {VN_PARAM_REVERB_MIX, 0.12f}}),
        make("Sub Octave Riff", {{VN_PARAM_OCTAVE_ON, 1.0f}, {VN_PARAM_OCTAVE_SUB, 0.75f}, {VN_PARAM_OCTAVE_UP, 0.0f}, {VN_PARAM_OCTAVE_DRY, 0.8f}, {VN_PARAM_OD_ON, 1.0f}, {VN_PARAM_OD_DRIVE, 0.4f}, {VN_PARAM_OD_TONE, 0.5f}, {VN_PARAM_AMP_MODEL, 1.0f}, {VN_PARAM_AMP_GAIN, 0.5f}, {VN_PARAM_CAB_MODEL, 2.0f}, {VN_PARAM_GATE_THRESHOLD, -58.0f}}),
        make("Bass Amp", {{VN_PARAM_COMP_ON, 1.0f}, {VN_PARAM_COMP_SUSTAIN, 0.45f}, {VN_PARAM_COMP_ATTACK, 12.0f}, {VN_PARAM_COMP_BLEND, 0.7f}, {VN_PARAM_AMP_MODEL, 9.0f}, {VN_PARAM_AMP_GAIN, 0.4f}, {VN_PARAM_AMP_BASS, 0.6f}, {VN_PARAM_AMP_MID, 0.5f}, {VN_PARAM_AMP_TREBLE, 0.45f}, {VN_PARAM_CAB_MODEL, 7.0f}, {VN_PARAM_CAB_LOWCUT, 30.0f}, {VN_PARAM_GATE_THRESHOLD, -72.0f}}),
        make("Cathedral Pad", {{VN_PARAM_COMP_ON, 1.0f}, {VN_PARAM_COMP_SUSTAIN, 0.5f}, {VN_PARAM_COMP_ATTACK, 20.0f}, {VN_PARAM_AMP_MODEL, 6.0f}, {VN_PARAM_AMP_GAIN, 0.4f}, {VN_PARAM_AMP_TREBLE, 0.5f}, {VN_PARAM_CAB_MODEL, 1.0f}, {VN_PARAM_GATE_THRESHOLD, -75.0f}, {VN_PARAM_MOD_ON, 1.0f}, {VN_PARAM_MOD_MODE, 4.0f}, {VN_PARAM_MOD_RATE, 0.6f}, {VN_PARAM_MOD_DEPTH, 0.3f}, {VN_PARAM_MOD_MIX, 0.5f}, {VN_PARAM_DELAY_ON, 1.0f}, {VN_PARAM_DELAY_MODE, 4.0f}, {VN_PARAM_DELAY_TIME, 480.0f}, {VN_PARAM_DELAY_FEEDBACK, 0.45f}, {VN_PARAM_DELAY_MIX, 0.3f}, {VN_PARAM_DELAY_TONE, 0.4f}, {VN_PARAM_REVERB_ON, 1.0f}, {VN_PARAM_REVERB_TYPE, 4.0f}, {VN_PARAM_REVERB_MIX, 0.5f}, {VN_PARAM_REVERB_DECAY, 7.0f}, {VN_PARAM_REVERB_PREDELAY, 50.0f}, {VN_PARAM_REVERB_TONE, 0.45f}}),
    };
    return list;
}

} // namespace

// Clamping gives every id an answer: -1 returns the row of input.gain, and 77 returns row 76,
// octave.dry. A caller cannot tell from the reply that its id was wrong and must check the range
// itself if that matters.
const vn_param_info& paramInfo(int32_t id) { return table().rows[std::clamp(id, 0, kParamCount - 1)]; }

// The list is a fixed literal with entries in it, so the count is above zero. factoryPreset()
// relies on that, because std::clamp needs its upper bound, count - 1, not to lie below its lower
// bound of 0.
int32_t factoryPresetCount() { return static_cast<int32_t>(presets().size()); }

// With 24 presets, index -1 gives the first, Clean Sparkle, and index 24 gives number 23,
// Cathedral Pad. The vector is const and does not grow, so the reference stays good after the
// call.
const FactoryPreset& factoryPreset(int32_t index) {
    return presets()[std::clamp(index, 0, factoryPresetCount() - 1)];
}

// Looks at the range and not at the kind of the row. A switch at 0.3 comes back as 0.3; turning
// values into steps is left to switchOn() and choiceIndex(). An order code is likewise held to its
// range, which does not make it a permutation: 0 passes, though its digits are all the same.
float clampToRange(int32_t id, float value) {
    const vn_param_info& row = paramInfo(id);
    // Tested before the clamp, because NaN compares false with both bounds and std::clamp would
    // hand it back. Infinity takes this path too: for delay.time, 5000 becomes the maximum 1500,
    // but infinity becomes the default 380.
    if (!std::isfinite(value)) return row.defaultValue;
    return std::clamp(value, row.min, row.max);
}

} // namespace vn

extern "C" {

// Returns the row by value, so a C caller gets its own copy and can change it without touching the
// table.
vn_param_info vn_param_get_info(int32_t id) { return vn::paramInfo(id); }

int32_t vn_factory_preset_count(void) { return vn::factoryPresetCount(); }

// The name is a string literal that stays in place for the whole process; the caller must not free
// it or write to it.
const char* vn_factory_preset_name(int32_t index) { return vn::factoryPreset(index).name; }

// Writes kParamCount floats in the order of the parameter ids, so `out` needs room for that many;
// no length is passed, so none can be checked. An index out of range writes the preset at the
// nearest end. To see each preset once, walk from 0 to vn_factory_preset_count() - 1.
void vn_factory_preset_values(int32_t index, float* out) {
    if (!out) return;
    const vn::FactoryPreset& p = vn::factoryPreset(index);
    std::copy(std::begin(p.values), std::end(p.values), out);
}

} // extern "C"
