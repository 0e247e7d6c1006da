/*
 * Translates remote-control messages into JSON objects, one to a line, and back. Outgoing messages
 * go through a small streaming writer, inside an envelope whose single member names the message
 * kind; a number JSON can't express makes the whole encoding fail. Incoming lines are checked for
 * depth, parsed, matched to one known kind and built member by member, with refusals thrown
 * internally and returned as error text. The kind tables, the variants' alternatives and the build
 * switches share one order and must change together. The framer cuts a byte stream into the lines
 * that the decoders take.
 */
#include "remote/RemoteProtocol.h"

#include <nlohmann/json.hpp>

#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <type_traits>

namespace fv::remote {

using nlohmann::json;

namespace {

// ---- writing ----

// Compact JSON in the order the members are given. Numbers are written in their shortest round-trip
// form at their own precision (a float as a float), so 0.85f is "0.85" and a whole double has no
// fraction; "/" is escaped as "\/"; an ill-formed UTF-8 sequence becomes U+FFFD so the line stays JSON.
class Writer {
public:
    // Turns false at the first non-finite number and stays so. The text is incomplete from then
    // on, so this has to be asked before `take`.
    bool ok() const { return ok_; }
    std::string take() { return std::move(out_); }

    void open(char c) {
        beginValue();
        out_ += c;
        // Each open container has its own flag, which stays true until something is written into
        // it; `close` drops the flag again, so calls must pair up.
        first_.push_back(true);
    }
    void close(char c) {
        out_ += c;
        first_.pop_back();
    }
    // Only valid inside an open object, since it reads the innermost flag. It writes the comma
    // itself and leaves a note for the next value not to add another.
    void key(std::string_view name) {
        if (!first_.back()) out_ += ',';
        first_.back() = false;
        text(name);
        out_ += ':';
        afterKey_ = true;
    }

    void value(std::string_view s) {
        beginValue();
        text(s);
    }
    void value(const std::string& s) { value(std::string_view(s)); }
    // Without this overload a string literal would pick the bool one, because a pointer converts
    // to bool ahead of any conversion to string_view.
    void value(const char* s) { value(std::string_view(s)); }
    void value(bool b) {
        beginValue();
        out_ += b ? "true" : "false";
    }
    void value(int64_t n) {
        beginValue();
        number(n);
    }
    void value(int32_t n) { value(int64_t(n)); }
    void value(double d) {
        beginValue();
        // JSON has no infinity or NaN, so the writer records the failure and lets the envelope
        // discard the text.
        if (!std::isfinite(d)) {
            ok_ = false;
            return;
        }
        number(d);
    }
    // Kept apart from double because widening first would print 0.85f as 0.8500000238418579.
    void value(float f) {
        beginValue();
        if (!std::isfinite(f)) {
            ok_ = false;
            return;
        }
        number(f);
    }
    template <class T> void value(const std::vector<T>& list) {
        open('[');
        for (const T& v : list)
            value(v);
        close(']');
    }

    template <class T> void member(std::string_view name, const T& v) {
        key(name);
        value(v);
    }
    // An empty optional leaves no trace, not even a null. The readers take a missing member and a
    // null one alike, so the value survives the round trip as none.
    template <class T> void member(std::string_view name, const std::optional<T>& v) {
        if (v) member(name, *v);
    }

private:
    // Decides about the comma before a value: none after a key, which has already dealt with it,
    // none at the top level, and otherwise one before every array element but the first.
    void beginValue() {
        if (afterKey_) {
            afterKey_ = false;
            return;
        }
        if (first_.empty()) return;
        if (!first_.back()) out_ += ',';
        first_.back() = false;
    }
    template <class N> void number(N n) {
        std::array<char, 64> buf;
        // to_chars ignores the locale, so the decimal sign is a point everywhere, and its shortest
        // forms fit easily in 64 characters.
        const auto r = std::to_chars(buf.data(), buf.data() + buf.size(), n);
        out_.append(buf.data(), r.ptr);
    }
    void text(std::string_view s) {
        out_ += '"';
        static constexpr char hex[] = "0123456789abcdef";
        for (std::size_t i = 0; i < s.size();) {
            const auto c = static_cast<unsigned char>(s[i]);
            if (c < 0x80) {
                switch (c) {
                case '"':
                    out_ += "\\\"";
                    break;
                case '\\':
                    out_ += "\\\\";
                    break;
                case '/':
                    out_ += "\\/";
                    break;
                case '\b':
                    out_ += "\\b";
                    break;
                case '\f':
                    out_ += "\\f";
                    break;
                case '\n':
                    out_ += "\\n";
                    break;
                case '\r':
                    out_ += "\\r";
                    break;
                case '\t':
                    out_ += "\\t";
                    break;
                default:
                    if (c < 0x20) {
                        out_ += "\\u00";
                        out_ += hex[c >> 4];
                        out_ += hex[c & 15];
                    } else {
                        out_ += char(c);
                    }
                }
                ++i;
                continue;
            }
            const std::size_t n = validSequence(s, i);
            if (n == 0) {
                // These three bytes are U+FFFD in UTF-8. Only one input byte is skipped, so the
                // next one is examined afresh: 0xC3 followed by "A" yields the replacement
                // character and then "A".
                out_ += "\xEF\xBF\xBD";
                ++i;
            } else {
                out_.append(s.substr(i, n));
                i += n;
            }
        }
        out_ += '"';
    }
    // The length of the well-formed UTF-8 sequence of two to four bytes at `i`, or 0.
    static std::size_t validSequence(std::string_view s, std::size_t i) {
        const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[i + k]); };
        const unsigned char c = b(0);
        std::size_t n;
        // Only the second byte has narrower limits for some lead bytes. They shut out overlong
        // forms after E0 and F0, surrogates after ED and code points past U+10FFFF after F4; C0
        // and C1 could only begin overlong forms and are not accepted as lead bytes.
        unsigned char lo = 0x80, hi = 0xBF;
        if (c >= 0xC2 && c <= 0xDF)
            n = 2;
        else if (c >= 0xE0 && c <= 0xEF) {
            n = 3;
            if (c == 0xE0) lo = 0xA0;
            if (c == 0xED) hi = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            n = 4;
            if (c == 0xF0) lo = 0x90;
            if (c == 0xF4) hi = 0x8F;
        } else
            return 0;
        // Has to come before the reads below, which would run past the end on a sequence cut
        // short.
        if (i + n > s.size()) return 0;
        if (b(1) < lo || b(1) > hi) return 0;
        for (std::size_t k = 2; k < n; ++k)
            if (b(k) < 0x80 || b(k) > 0xBF) return 0;
        return n;
    }

    std::string out_;
    // A stack with one entry per open container: true while it is still empty.
    std::vector<bool> first_;
    bool afterKey_ = false;
    bool ok_ = true;
};

// The member names here and in the writers below are the ones the matching readers look up, so a
// rename must be made on both sides.
void write(Writer& w, const Tuning& t) {
    w.open('{');
    w.member("id", t.id);
    w.member("name", t.name);
    w.member("notes", t.notes);
    w.member("flats", t.flats);
    w.close('}');
}

void write(Writer& w, const RemotePedal& p) {
    w.open('{');
    w.member("key", p.key);
    w.member("name", p.name);
    w.member("on", p.on);
    w.close('}');
}

void write(Writer& w, const RemoteKnob& k) {
    w.open('{');
    w.member("key", k.key);
    w.member("name", k.name);
    w.member("group", k.group);
    w.member("value", k.value);
    w.member("text", k.text);
    w.close('}');
}

// Records have `write` functions rather than `value` overloads, so their lists can't go through
// `member`.
template <class Record> void writeList(Writer& w, std::string_view name, const std::vector<Record>& list) {
    w.key(name);
    w.open('[');
    for (const Record& r : list)
        write(w, r);
    w.close(']');
}

void write(Writer& w, const RemoteState& s) {
    w.open('{');
    w.member("macName", s.macName);
    w.member("running", s.running);
    w.member("presets", s.presets);
    w.member("presetIndex", s.presetIndex);
    w.member("presetName", s.presetName);
    w.member("modified", s.modified);
    writeList(w, "pedals", s.pedals);
    w.member("ampChannels", s.ampChannels);
    w.member("ampChannel", s.ampChannel);
    writeList(w, "knobs", s.knobs);
    w.member("tunerOn", s.tunerOn);
    w.member("tunerMutes", s.tunerMutes);
    w.member("looperState", s.looperState);
    w.member("looperLength", s.looperLength);
    w.member("canUndo", s.canUndo);
    w.member("trackName", s.trackName);
    w.member("trackLoaded", s.trackLoaded);
    w.member("trackPlaying", s.trackPlaying);
    w.member("recording", s.recording);
    w.member("chords", s.chords);
    w.member("chordIndex", s.chordIndex);
    w.member("trackSpeed", s.trackSpeed);
    w.member("trackSection", s.trackSection);
    if (s.fingerings) {
        w.key("fingerings");
        w.open('{');
        // The map iterates in key order, so equal states produce equal text.
        for (const auto& [chord, frets] : *s.fingerings)
            w.member(chord, frets);
        w.close('}');
    }
    w.member("tunerInstrument", s.tunerInstrument);
    if (s.tuning) {
        w.key("tuning");
        write(w, *s.tuning);
    }
    w.member("tunerHasCustom", s.tunerHasCustom);
    w.member("tunerLocked", s.tunerLocked);
    w.member("tunerNotice", s.tunerNotice);
    w.close('}');
}

void write(Writer& w, const RemoteTuner& t) {
    w.open('{');
    w.member("hasPitch", t.hasPitch);
    w.member("note", t.note);
    w.member("octave", t.octave);
    w.member("cents", t.cents);
    w.member("frequency", t.frequency);
    w.member("inputDb", t.inputDb);
    w.member("target", t.target);
    w.member("string", t.string);
    w.close('}');
}

// The envelope: {"kind":{...}}; `body` writes the members of the kind's object.
template <class Body> std::optional<std::string> envelope(std::string_view kind, Body&& body) {
    Writer w;
    w.open('{');
    w.key(kind);
    w.open('{');
    body(w);
    w.close('}');
    w.close('}');
    if (!w.ok()) return std::nullopt;
    return w.take();
}

// ---- reading ----

struct Refused {
    // Carries the reason from any reader, however deep, to `decode`, which turns it into the error
    // text. It must not escape this translation unit.
    std::string why;
};

[[noreturn]] void refuse(std::string why) {
    throw Refused{std::move(why)};
}

const json& need(const json& object, const char* name) {
    // A null counts as present here; the type check of the reader that receives it then refuses
    // it.
    const auto it = object.find(name);
    if (it == object.end()) refuse(std::string("missing member \"") + name + "\"");
    return *it;
}

// A member that may be missing or null.
const json* maybe(const json& object, const char* name) {
    const auto it = object.find(name);
    if (it == object.end() || it->is_null()) return nullptr;
    // Points into the parsed document, so it is valid only while that document lives.
    return &*it;
}

std::string readString(const json& v) {
    if (!v.is_string()) refuse("expected a string");
    return v.get<std::string>();
}

bool readBool(const json& v) {
    if (!v.is_boolean()) refuse("expected a bool");
    return v.get<bool>();
}

// A whole number within 64 bits; one written with a zero fraction counts.
int64_t readInteger(const json& v) {
    // The library calls both forms integers and its parser stores non-negative ones as unsigned,
    // so this branch is left with the negatives from a parsed line.
    if (v.is_number_integer() && !v.is_number_unsigned()) return v.get<int64_t>();
    if (v.is_number_unsigned()) {
        const uint64_t u = v.get<uint64_t>();
        if (u > uint64_t(std::numeric_limits<int64_t>::max())) refuse("integer out of range");
        return int64_t(u);
    }
    // Accepts 3.0 and 1e3 but refuses 3.5. Integers too large for 64 bits also arrive here,
    // because the parser falls back to a double for them, and the bounds turn them away before the
    // cast, which would be undefined for them.
    if (v.is_number_float()) {
        const double d = v.get<double>();
        // 2^63 is the first double past the range; every smaller whole double fits.
        if (!std::isfinite(d) || std::trunc(d) != d || d < -9223372036854775808.0 ||
            d >= 9223372036854775808.0)
            refuse("expected a whole number");
        return int64_t(d);
    }
    refuse("expected an integer");
}

int32_t readInt32(const json& v) {
    // Goes through the 64-bit reader first, so a value past 32 bits is refused rather than
    // wrapped.
    const int64_t n = readInteger(v);
    if (n < std::numeric_limits<int32_t>::min() || n > std::numeric_limits<int32_t>::max())
        refuse("integer out of 32-bit range");
    return int32_t(n);
}

double readDouble(const json& v) {
    if (!v.is_number()) refuse("expected a number");
    const double d = v.get<double>();
    if (!std::isfinite(d)) refuse("number out of range");
    return d;
}

float readFloat(const json& v) {
    const double d = readDouble(v);
    // Converting a double beyond the float range is undefined, so it is tested first; `readDouble`
    // has already ruled out NaN and infinity.
    if (std::fabs(d) > double(std::numeric_limits<float>::max())) refuse("number out of float range");
    return float(d);
}

const json& readObject(const json& v) {
    if (!v.is_object()) refuse("expected an object");
    return v;
}

const json& readArray(const json& v) {
    if (!v.is_array()) refuse("expected an array");
    return v;
}

// The element type follows from what `item` returns. One refused element refuses the whole list,
// so callers never get a partial one.
template <class F> auto readList(const json& v, F item) {
    std::vector<decltype(item(v))> out;
    for (const json& e : readArray(v))
        out.push_back(item(e));
    return out;
}

std::vector<std::string> readStrings(const json& v) {
    return readList(v, readString);
}
std::vector<int64_t> readIntegers(const json& v) {
    return readList(v, readInteger);
}

template <class T, class F> std::optional<T> readOptional(const json& object, const char* name, F read) {
    // Only absence and null give none; a value of the wrong type is still refused.
    if (const json* v = maybe(object, name)) return read(*v);
    return std::nullopt;
}

Tuning readTuning(const json& v) {
    const json& o = readObject(v);
    Tuning t;
    t.id = readString(need(o, "id"));
    t.name = readString(need(o, "name"));
    t.notes = readList(need(o, "notes"), readInt32);
    t.flats = readBool(need(o, "flats"));
    return t;
}

RemotePedal readPedal(const json& v) {
    const json& o = readObject(v);
    // The values fill the record by position, so their order has to follow its field order. Braces
    // evaluate left to right, so the first missing member is the one reported.
    return {readString(need(o, "key")), readString(need(o, "name")), readBool(need(o, "on"))};
}

RemoteKnob readKnob(const json& v) {
    const json& o = readObject(v);
    return {readString(need(o, "key")), readString(need(o, "name")), readString(need(o, "group")),
            readDouble(need(o, "value")), readString(need(o, "text"))};
}

// Members read through `need` must be in every state; those read through `readOptional` or `maybe`
// may be missing or null. Members not named here are ignored, so a sender may include more than
// this reader knows.
RemoteState readState(const json& v) {
    const json& o = readObject(v);
    RemoteState s;
    s.macName = readString(need(o, "macName"));
    s.running = readBool(need(o, "running"));
    s.presets = readStrings(need(o, "presets"));
    s.presetIndex = readOptional<int64_t>(o, "presetIndex", readInteger);
    s.presetName = readString(need(o, "presetName"));
    s.modified = readBool(need(o, "modified"));
    s.pedals = readList(need(o, "pedals"), readPedal);
    s.ampChannels = readStrings(need(o, "ampChannels"));
    s.ampChannel = readInteger(need(o, "ampChannel"));
    s.knobs = readList(need(o, "knobs"), readKnob);
    s.tunerOn = readBool(need(o, "tunerOn"));
    s.tunerMutes = readBool(need(o, "tunerMutes"));
    s.looperState = readInt32(need(o, "looperState"));
    s.looperLength = readDouble(need(o, "looperLength"));
    s.canUndo = readBool(need(o, "canUndo"));
    s.trackName = readOptional<std::string>(o, "trackName", readString);
    s.trackLoaded = readBool(need(o, "trackLoaded"));
    s.trackPlaying = readBool(need(o, "trackPlaying"));
    s.recording = readBool(need(o, "recording"));
    s.chords = readOptional<std::vector<std::string>>(o, "chords", readStrings);
    s.chordIndex = readOptional<int64_t>(o, "chordIndex", readInteger);
    s.trackSpeed = readOptional<double>(o, "trackSpeed", readDouble);
    s.trackSection = readOptional<int64_t>(o, "trackSection", readInteger);
    if (const json* f = maybe(o, "fingerings")) {
        std::map<std::string, std::vector<int64_t>> fingerings;
        for (const auto& [chord, frets] : readObject(*f).items())
            fingerings[chord] = readIntegers(frets);
        s.fingerings = std::move(fingerings);
    }
    s.tunerInstrument = readOptional<std::string>(o, "tunerInstrument", readString);
    s.tuning = readOptional<Tuning>(o, "tuning", readTuning);
    s.tunerHasCustom = readOptional<bool>(o, "tunerHasCustom", readBool);
    s.tunerLocked = readOptional<int64_t>(o, "tunerLocked", readInteger);
    s.tunerNotice = readOptional<std::string>(o, "tunerNotice", readString);
    return s;
}

RemoteTuner readTuner(const json& v) {
    const json& o = readObject(v);
    RemoteTuner t;
    t.hasPitch = readBool(need(o, "hasPitch"));
    t.note = readString(need(o, "note"));
    t.octave = readInteger(need(o, "octave"));
    t.cents = readFloat(need(o, "cents"));
    t.frequency = readFloat(need(o, "frequency"));
    t.inputDb = readFloat(need(o, "inputDb"));
    t.target = readOptional<int64_t>(o, "target", readInteger);
    t.string = readOptional<int64_t>(o, "string", readInteger);
    return t;
}

// Refuses a line nested deeper than kMaxDepth before any value is built.
class DepthCheck : public nlohmann::json_sax<json> {
public:
    // For each callback true means carry on and false ends the parse. Scalars can't add depth, so
    // they are let through without being stored.
    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    // Counts the level before comparing, so a container at exactly kMaxDepth passes and the next
    // one inside it stops the parse.
    bool start_object(std::size_t) override { return ++depth_ <= kMaxDepth; }
    bool key(string_t&) override { return true; }
    // The comma operator lowers the depth and then returns true; siblings therefore don't add up,
    // and only real nesting counts.
    bool end_object() override { return --depth_, true; }
    bool start_array(std::size_t) override { return ++depth_ <= kMaxDepth; }
    bool end_array() override { return --depth_, true; }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        return false;
    }

private:
    int depth_ = 0;
};

// The kind names of one direction, in declaration order; `Variant`'s alternatives have the same order.
constexpr std::array<std::string_view, 22> kClientKinds = {
    "hello",      "tuner",          "tunerMute",   "tunerTuning", "tunerString", "preset",
    "stepPreset", "toggle",         "set",         "ampChannel",  "looper",      "trackPlay",
    "record",     "audio",          "chordSelect", "chordStep",   "chordAdd",    "chordRemove",
    "chordShow",  "chordFingering", "trackSpeed",  "trackSection"};
// The position in the table is the variant index on writing and the switch case on reading, so
// entries can't be reordered on their own.
constexpr std::array<std::string_view, 5> kServerKinds = {"welcome", "denied", "state", "tuner", "lyrics"};

// Parses the line and finds its one known kind: the kind's index and its value object.
template <std::size_t N>
std::pair<std::size_t, const json*> envelopeOf(const json& root,
                                               const std::array<std::string_view, N>& kinds) {
    if (!root.is_object()) refuse("expected an object");
    // N, one past the last index, stands for no kind found yet.
    std::size_t found = N;
    const json* value = nullptr;
    for (const auto& [name, v] : root.items()) {
        for (std::size_t k = 0; k < N; ++k) {
            // Names outside the table are skipped, so an unknown member beside the kind does no
            // harm, while two known kinds or none are refused.
            if (name != kinds[k]) continue;
            if (found != N) refuse(std::string(kKeyCountError));
            found = k;
            // Refers to the element inside `root` rather than a copy, so the caller must keep the
            // document alive while it builds the message.
            value = &v;
        }
    }
    if (found == N) refuse(std::string(kKeyCountError));
    if (!value->is_object()) refuse("the kind's value must be an object");
    return {found, value};
}

std::optional<json> parseLine(std::string_view line, std::string& error) {
    // The first pass only counts levels and builds nothing; the tree is built in a second parse
    // once the depth is known to be within the limit.
    DepthCheck check;
    if (!json::sax_parse(line.begin(), line.end(), &check)) {
        error = "not JSON, or nested too deep";
        return std::nullopt;
    }
    // The false turns exceptions off, so malformed text comes back as a discarded value.
    json root = json::parse(line.begin(), line.end(), nullptr, false);
    if (root.is_discarded()) {
        error = "not JSON";
        return std::nullopt;
    }
    return root;
}

RemoteClientMessage clientMessage(std::size_t kind, const json& o) {
    using namespace client;
    // The case numbers are positions in kClientKinds: 8 is "set", 21 is "trackSection" and falls
    // to the default. A new kind needs its table entry, its alternative and its case at the same
    // position.
    switch (kind) {
    case 0:
        return Hello{readString(need(o, "code")), readString(need(o, "device")),
                     readInteger(need(o, "version"))};
    case 1:
        return client::Tuner{readBool(need(o, "on"))};
    case 2:
        return TunerMute{readBool(need(o, "_0"))};
    case 3:
        return TunerTuning{readString(need(o, "instrument")), readString(need(o, "id"))};
    case 4:
        // Missing and null both give a message without a string, which matches the writer leaving
        // an empty one out.
        return TunerString{readOptional<int64_t>(o, "_0", readInteger)};
    case 5:
        return client::Preset{readInteger(need(o, "index"))};
    case 6:
        return StepPreset{readInteger(need(o, "_0"))};
    case 7:
        return Toggle{readString(need(o, "key"))};
    case 8:
        return Set{readString(need(o, "key")), readDouble(need(o, "normalized"))};
    case 9:
        return AmpChannel{readInteger(need(o, "_0"))};
    case 10:
        return Looper{readInt32(need(o, "_0"))};
    case 11:
        // Nothing is read from the object, so any members in it are ignored.
        return TrackPlay{};
    case 12:
        return Record{};
    case 13:
        return Audio{readBool(need(o, "on"))};
    case 14:
        return ChordSelect{readInteger(need(o, "_0"))};
    case 15:
        return ChordStep{readInteger(need(o, "_0"))};
    case 16:
        return ChordAdd{readString(need(o, "_0"))};
    case 17:
        return ChordRemove{readInteger(need(o, "_0"))};
    case 18:
        return ChordShow{readString(need(o, "_0"))};
    case 19:
        return ChordFingering{readString(need(o, "chord")), readIntegers(need(o, "frets"))};
    case 20:
        return TrackSpeed{readDouble(need(o, "_0"))};
    default:
        return TrackSection{};
    }
}

RemoteServerMessage serverMessage(std::size_t kind, const json& o) {
    using namespace server;
    switch (kind) {
    case 0:
        return Welcome{readString(need(o, "macName")), readInteger(need(o, "version"))};
    case 1:
        return Denied{readString(need(o, "reason"))};
    case 2:
        // The state sits one level further in, as {"state":{"_0":{...}}}; the tuner reading below
        // is wrapped the same way.
        return State{readState(need(o, "_0"))};
    case 3:
        return server::Tuner{readTuner(need(o, "_0"))};
    default:
        return Lyrics{readString(need(o, "_0"))};
    }
}

template <class Message, std::size_t N, class Build>
Decoded<Message> decode(std::string_view line, const std::array<std::string_view, N>& kinds, Build build) {
    Decoded<Message> out;
    const auto root = parseLine(line, out.error);
    // `parseLine` has already put its reason into out.error.
    if (!root) return out;
    try {
        // `value` points into `root`, which stays in scope until the message has been built.
        const auto [kind, value] = envelopeOf(*root, kinds);
        out.message = build(kind, *value);
    } catch (const Refused& r) {
        out.error = r.why;
    } catch (const json::exception& e) {
        out.error = e.what();
    }
    return out;
}

} // namespace

std::string_view kindName(const RemoteClientMessage& message) {
    // Relies on the variant listing its alternatives in the table's order.
    return kClientKinds[message.index()];
}
std::string_view kindName(const RemoteServerMessage& message) {
    return kServerKinds[message.index()];
}

Decoded<RemoteClientMessage> decodeClient(std::string_view line) {
    return decode<RemoteClientMessage>(line, kClientKinds, clientMessage);
}

Decoded<RemoteServerMessage> decodeServer(std::string_view line) {
    return decode<RemoteServerMessage>(line, kServerKinds, serverMessage);
}

std::optional<std::string> encodeJSON(const RemoteClientMessage& message) {
    using namespace client;
    // The branch is picked at compile time from the alternative's type, and types whose field has
    // the same name share one. Alternatives without a branch, such as Record, write no members and
    // give {"record":{}}.
    const auto body = [&](Writer& w) {
        std::visit(
            [&](const auto& m) {
                using M = std::decay_t<decltype(m)>;
                if constexpr (std::is_same_v<M, Hello>) {
                    w.member("code", m.code);
                    w.member("device", m.device);
                    w.member("version", m.version);
                } else if constexpr (std::is_same_v<M, client::Tuner> || std::is_same_v<M, Audio>) {
                    w.member("on", m.on);
                } else if constexpr (std::is_same_v<M, TunerMute>) {
                    w.member("_0", m.mutes);
                } else if constexpr (std::is_same_v<M, TunerTuning>) {
                    w.member("instrument", m.instrument);
                    w.member("id", m.id);
                } else if constexpr (std::is_same_v<M, TunerString>) {
                    // An empty optional is left out, so the line becomes {"tunerString":{}} and
                    // reads back as none.
                    w.member("_0", m.string);
                } else if constexpr (std::is_same_v<M, client::Preset>) {
                    w.member("index", m.index);
                } else if constexpr (std::is_same_v<M, StepPreset> || std::is_same_v<M, ChordStep>) {
                    w.member("_0", m.by);
                } else if constexpr (std::is_same_v<M, Toggle>) {
                    w.member("key", m.key);
                } else if constexpr (std::is_same_v<M, Set>) {
                    w.member("key", m.key);
                    w.member("normalized", m.normalized);
                } else if constexpr (std::is_same_v<M, AmpChannel> || std::is_same_v<M, ChordSelect> ||
                                     std::is_same_v<M, ChordRemove>) {
                    w.member("_0", m.index);
                } else if constexpr (std::is_same_v<M, Looper>) {
                    w.member("_0", m.command);
                } else if constexpr (std::is_same_v<M, ChordAdd> || std::is_same_v<M, ChordShow>) {
                    w.member("_0", m.text);
                } else if constexpr (std::is_same_v<M, ChordFingering>) {
                    w.member("chord", m.chord);
                    w.member("frets", m.frets);
                } else if constexpr (std::is_same_v<M, TrackSpeed>) {
                    w.member("_0", m.speed);
                }
            },
            message);
    };
    return envelope(kindName(message), body);
}

std::optional<std::string> encodeJSON(const RemoteServerMessage& message) {
    using namespace server;
    const auto body = [&](Writer& w) {
        std::visit(
            [&](const auto& m) {
                using M = std::decay_t<decltype(m)>;
                if constexpr (std::is_same_v<M, Welcome>) {
                    w.member("macName", m.macName);
                    w.member("version", m.version);
                } else if constexpr (std::is_same_v<M, Denied>) {
                    w.member("reason", m.reason);
                } else if constexpr (std::is_same_v<M, State>) {
                    // The key is written by hand because the state is a record with its own
                    // `write`, which `member` can't reach.
                    w.key("_0");
                    write(w, m.state);
                } else if constexpr (std::is_same_v<M, server::Tuner>) {
                    w.key("_0");
                    write(w, m.reading);
                } else {
                    // What remains is Lyrics; an alternative added without its own branch would
                    // land here too.
                    w.member("_0", m.text);
                }
            },
            message);
    };
    return envelope(kindName(message), body);
}

std::vector<std::string> LineFramer::append(std::string_view bytes) {
    // Marks where the new bytes begin. Text left from earlier calls holds no line feed, since
    // every completed line was cut off then.
    const std::size_t old = buffer_.size();
    buffer_.append(bytes);
    std::vector<std::string> lines;
    std::size_t start = 0;
    // Only the new bytes can hold the first line feed, so a peer sending a byte at a time costs no rescans.
    for (std::size_t lf = buffer_.find('\n', old); lf != std::string::npos; lf = buffer_.find('\n', start)) {
        // Blank lines are dropped. Appending "a\n\nb" returns "a" and keeps "b"; a later "c\n"
        // then returns "bc".
        if (lf > start) lines.emplace_back(buffer_, start, lf - start);
        start = lf + 1;
    }
    // Removes all finished lines in one go, after the loop, so the remaining text is moved only
    // once.
    buffer_.erase(0, start);
    // The finished lines have already been copied out, so only an unfinished tail is thrown away.
    // Clearing alone would normally keep the memory, hence the request to shrink.
    if (buffer_.size() > kMaxBuffer) {
        buffer_.clear();
        buffer_.shrink_to_fit();
    }
    return lines;
}

std::optional<std::string> LineFramer::encode(const RemoteServerMessage& message) {
    auto text = encodeJSON(message);
    // The writer escapes line feeds inside strings and adds none of its own, so this one is the
    // only one in the text and ends exactly one line. A failed encoding passes through as none.
    if (text) *text += '\n';
    return text;
}

std::optional<std::string> LineFramer::encode(const RemoteClientMessage& message) {
    auto text = encodeJSON(message);
    if (text) *text += '\n';
    return text;
}

} // namespace fv::remote
