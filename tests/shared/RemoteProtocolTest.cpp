/*
 * Pins down the remote's wire format: one compact JSON object per line, whose known key names the
 * message. Incoming text goes through LineFramer::append, and each line it completes can go to
 * decodeClient. Outgoing messages go through encodeJSON, and LineFramer::encode adds the newline.
 * A decode result tests true and holds a message, or tests false and holds an error text. The
 * encoding, equality and round-trip tests start from sampleState and change only their own copies.
 */
#include "remote/RemoteProtocol.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace fv::remote;

// ---- framing ----

TEST(LineFramer, SplitsLinesAcrossReads) {
    LineFramer f;
    // append returns the lines completed by this read, without their newline, and keeps the
    // unfinished rest in buffer().
    EXPECT_EQ(f.append("{\"a\":{}}\n{\"b\":{}}\n"), (std::vector<std::string>{"{\"a\":{}}", "{\"b\":{}}"}));
    EXPECT_TRUE(f.buffer().empty());

    EXPECT_TRUE(f.append("{\"trac").empty());
    EXPECT_TRUE(f.append("kPlay\":").empty());
    EXPECT_EQ(f.append("{}}\n"), std::vector<std::string>{"{\"trackPlay\":{}}"});

    // Empty lines are swallowed, so they never reach the decoder.
    EXPECT_TRUE(f.append("\n\n\n").empty());
    EXPECT_TRUE(f.buffer().empty());

    // A carriage return stays with its line and is whitespace to the decoder.
    const auto lines = f.append("{\"trackPlay\":{}}\r\n");
    // Must stop the test here, since lines[0] is read next.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].back(), '\r');
    EXPECT_TRUE(decodeClient(lines[0]));

    // A line that starts in one read and ends, with the next one whole, in another.
    EXPECT_TRUE(f.append("{\"record\"").empty());
    EXPECT_EQ(f.append(":{}}\n{\"audio\":{\"on\":true}}\nrest").size(), 2u);
    EXPECT_EQ(f.buffer(), "rest");
}

TEST(LineFramer, BoundsAnUnterminatedRest) {
    LineFramer f;
    // A rest of exactly kMaxBuffer is kept. One more character throws the whole rest away, whether
    // it comes in a later read or in the same one.
    f.append(std::string(LineFramer::kMaxBuffer, 'x'));
    EXPECT_EQ(f.buffer().size(), LineFramer::kMaxBuffer);
    f.append("x");
    EXPECT_TRUE(f.buffer().empty());
    // What comes next starts a fresh line.
    EXPECT_EQ(f.append("{\"record\":{}}\n"), std::vector<std::string>{"{\"record\":{}}"});

    LineFramer g;
    g.append(std::string(LineFramer::kMaxBuffer + 1, 'y'));
    EXPECT_TRUE(g.buffer().empty());
}

// ---- decoding ----

struct DecodeRow {
    const char* line;
    std::optional<RemoteClientMessage> expected; // none: the line fails
    const char* error = nullptr;                 // the failure's text, when it matters
};

TEST(RemoteDecode, ClientTable) {
    using namespace fv::remote::client;
    // The rows keep pointers into this string, so it has to outlive them.
    const std::string keys(kKeyCountError);
    // Exactly one known key must be present; unknown keys beside it are ignored. Null or a missing
    // "_0" is accepted for TunerString, whose value is optional, but a missing "_0" fails for
    // StepPreset. Looper takes 32-bit integers and StepPreset 64-bit ones, so 2147483648 fails
    // only for the first. 3.0 passes as an integer and 3.5 does not. 9.3e18 is above the 64-bit
    // limit of about 9.22e18, and 1e999 overflows a double. In the last two rows, five nested
    // levels pass and six fail.
    const std::vector<DecodeRow> rows = {
        {R"({"trackPlay":{}})", TrackPlay{}},
        {R"({"trackPlay":true})", std::nullopt},
        {R"({"trackPlay":null})", std::nullopt},
        {R"({"tunerString":{}})", TunerString{}},
        {R"({"tunerString":{"_0":null}})", TunerString{}},
        {R"({"tunerString":{"_0":2}})", TunerString{2}},
        {R"({"stepPreset":{"_0":1},"other":5})", StepPreset{1}},
        {R"({"stepPreset":{"_0":1},"chordStep":{"_0":1}})", std::nullopt, keys.c_str()},
        {R"({"other":{}})", std::nullopt, keys.c_str()},
        {R"({})", std::nullopt, keys.c_str()},
        {R"({"looper":{"_0":2147483647}})", Looper{2147483647}},
        {R"({"looper":{"_0":2147483648}})", std::nullopt},
        {R"({"looper":{"_0":-2147483649}})", std::nullopt},
        {R"({"looper":{"_0":3.0}})", Looper{3}},
        {R"({"looper":{"_0":3.5}})", std::nullopt},
        {R"({"stepPreset":{"_0":-9223372036854775808}})", StepPreset{std::numeric_limits<int64_t>::min()}},
        {R"({"stepPreset":{"_0":9223372036854775808}})", std::nullopt},
        {R"({"stepPreset":{"_0":9.3e18}})", std::nullopt},
        {R"({"stepPreset":{"_0":"1"}})", std::nullopt},
        {R"({"stepPreset":{}})", std::nullopt},
        {R"({"set":{"key":"amp.gain","normalized":1}})", Set{"amp.gain", 1.0}},
        {R"({"set":{"key":"amp.gain","normalized":0.25,"extra":[1,2]}})", Set{"amp.gain", 0.25}},
        {R"({"set":{"key":"amp.gain"}})", std::nullopt},
        {R"({"set":{"key":7,"normalized":0.5}})", std::nullopt},
        {R"({"set":{"key":"amp.gain","normalized":1e999}})", std::nullopt},
        {R"({"toggle":{"key":"gate.on"}})", Toggle{"gate.on"}},
        {R"({"hello":{"code":"0042","device":"Phone","version":1}})", Hello{"0042", "Phone", 1}},
        {R"({"hello":{"code":42,"device":"Phone","version":1}})", std::nullopt},
        {R"({"hello":{"code":"0042","device":"Phone"}})", std::nullopt},
        {R"({"tuner":{"on":1}})", std::nullopt},
        {R"({"chordFingering":{"chord":"C","frets":[-1,3,2,0,1,0]}})",
         ChordFingering{"C", {-1, 3, 2, 0, 1, 0}}},
        {R"({"chordFingering":{"chord":"C","frets":[0,"1"]}})", std::nullopt},
        {R"({"chordAdd":{"_0":"F#m7\/A"}})", ChordAdd{"F#m7/A"}},
        {"  {\"record\" : { } }\r", Record{}},
        {R"([{"record":{}}])", std::nullopt},
        {R"("record")", std::nullopt},
        {R"({"record":{}} x)", std::nullopt},
        {"{\"chordAdd\":{\"_0\":\"\xff\"}}", std::nullopt},
        {R"({"record":{"a":[[[]]]}})", Record{}},       // as deep as a state
        {R"({"record":{"a":[[[[]]]]}})", std::nullopt}, // deeper than any message
    };
    for (const DecodeRow& row : rows) {
        const auto decoded = decodeClient(row.line);
        if (row.expected) {
            // Stops on a failed decode, because the next line dereferences the message.
            ASSERT_TRUE(decoded) << row.line << ": " << decoded.error;
            EXPECT_EQ(*decoded.message, *row.expected) << row.line;
        } else {
            EXPECT_FALSE(decoded) << row.line;
            if (row.error) {
                EXPECT_EQ(decoded.error, row.error) << row.line;
            }
        }
    }
}

TEST(RemoteDecode, HugeNestingIsRefusedWithoutBuilding) {
    std::string line = "{\"record\":{\"a\":";
    // The brackets balance, so depth alone is what gets the line refused. A parser that recursed
    // once per level could run out of stack here.
    line += std::string(100'000, '[') + std::string(100'000, ']') + "}}";
    EXPECT_FALSE(decodeClient(line));
}

// ---- encoding ----

RemoteState sampleState() {
    // A state with most members filled in. trackName and tunerLocked stay unset, which the
    // encoding test relies on.
    RemoteState s;
    s.macName = "Studio";
    s.running = true;
    s.presets = {"Clean", "AC/DC"};
    s.presetIndex = 1;
    s.presetName = "AC/DC";
    s.pedals = {{"gate.on", "Gate", true}, {"amp.on", "Amp", false}};
    s.ampChannels = {"Jazz", "Clean"};
    s.ampChannel = 1;
    s.knobs = {{"output.level", "Master", "Volume", 0.818, "-6.0 dB"}};
    s.looperState = 2;
    s.looperLength = 3.1;
    s.chords = std::vector<std::string>{"C", "G/B"};
    s.chordIndex = 0;
    // A float widened to double is not 0.85 but 0.8500000238418579, and the encoding test expects
    // those digits.
    s.trackSpeed = double(0.85f);
    s.trackSection = 0;
    s.fingerings = std::map<std::string, std::vector<int64_t>>{{"C", {-1, 3, 2, 0, 1, 0}}};
    s.tunerInstrument = "guitar";
    s.tuning = fv::Tuning{"standard", "Standard", {40, 45, 50, 55, 59, 64}, false};
    s.tunerHasCustom = false;
    s.tunerNotice = "Listening with Mic";
    return s;
}

TEST(RemoteEncode, NumbersSlashesAndAbsentMembers) {
    RemoteState s = sampleState();
    s.trackName.reset();
    s.looperLength = 0;
    s.trackSpeed = double(0.85f);
    const std::string line = *encodeJSON(server::State{s});
    // An absent member is left out altogether, not written as null.
    EXPECT_EQ(line.find("trackName"), std::string::npos);
    EXPECT_EQ(line.find("tunerLocked"), std::string::npos);
    // A whole number is written without a fraction, even when its type is floating point.
    EXPECT_NE(line.find(R"("looperLength":0,)"), std::string::npos) << line;
    EXPECT_NE(line.find(R"("trackSpeed":0.8500000238418579,)"), std::string::npos) << line;
    EXPECT_NE(line.find(R"("AC\/DC")"), std::string::npos) << line;
    // A raw newline would end the message early for the framer. The two checks after it keep the
    // JSON free of padding; no sample text contains these pairs itself.
    EXPECT_EQ(line.find('\n'), std::string::npos);
    EXPECT_EQ(line.find(": "), std::string::npos);
    EXPECT_EQ(line.find(", "), std::string::npos);

    s.trackSpeed = 0.75;
    EXPECT_NE(encodeJSON(server::State{s})->find(R"("trackSpeed":0.75,)"), std::string::npos);

    // Here 82.4f comes out as 82.4, without the long tail that trackSpeed shows, so the digits are
    // chosen at float precision.
    RemoteTuner t{true, "E", 2, -7.0f, 82.4f, -20.5f, 40, 0};
    EXPECT_EQ(*encodeJSON(server::Tuner{t}),
              R"({"tuner":{"_0":{"hasPitch":true,"note":"E","octave":2,"cents":-7,"frequency":82.4,)"
              R"("inputDb":-20.5,"target":40,"string":0}}})");

    // The newline inside the text is escaped, so the only raw one is the line end added by encode.
    EXPECT_EQ(*LineFramer::encode(server::Lyrics{"Verse 1/2\n\"x\"\\"}),
              "{\"lyrics\":{\"_0\":\"Verse 1\\/2\\n\\\"x\\\"\\\\\"}}\n");
    // The arrows are spelled as UTF-8 bytes and pass through unescaped, while a slash gets a
    // backslash.
    EXPECT_EQ(
        *LineFramer::encode(server::Denied{std::string(kDeniedReason)}),
        "{\"denied\":{\"reason\":\"Wrong pairing code. Check the code in Fretvane \xE2\x86\x92 Settings "
        "\xE2\x86\x92 iPhone Remote.\"}}\n");
    EXPECT_EQ(*encodeJSON(client::TrackPlay{}), R"({"trackPlay":{}})");
    // An empty optional leaves an empty object, which the decoder reads back as no string chosen.
    EXPECT_EQ(*encodeJSON(client::TunerString{}), R"({"tunerString":{}})");
    // A text that is not UTF-8 still makes a line the other end can read.
    EXPECT_TRUE(decodeServer(*encodeJSON(server::Lyrics{"a\xff\xc3"})));
}

TEST(RemoteEncode, NonFiniteNumbersSendNothing) {
    RemoteState s = sampleState();
    // JSON has no way to write NaN or infinity, so one such number holds back the whole message
    // and nothing is put in its place.
    s.looperLength = std::nan("");
    EXPECT_FALSE(LineFramer::encode(server::State{s}));
    // Made finite again, so that the knob alone causes the next refusal.
    s.looperLength = 1;
    s.knobs[0].value = INFINITY;
    EXPECT_FALSE(LineFramer::encode(server::State{s}));
    RemoteTuner t;
    t.cents = NAN;
    EXPECT_FALSE(LineFramer::encode(server::Tuner{t}));
    EXPECT_FALSE(encodeJSON(client::TrackSpeed{INFINITY}));
}

TEST(RemoteState, EqualityFieldByField) {
    const RemoteState a = sampleState();
    // b is copied from a again before each change, so a single field differs at a time and a field
    // missed by the comparison would show up.
    RemoteState b = a;
    EXPECT_EQ(a, b);
    b.knobs[0].value = 0.819;
    EXPECT_NE(a, b);
    b = a;
    b.tunerNotice.reset();
    EXPECT_NE(a, b);
    b = a;
    // Changes one fret inside the map, so the comparison has to reach nested values.
    b.fingerings->at("C")[0] = 0;
    EXPECT_NE(a, b);
    b = a;
    b.looperLength = NAN;
    EXPECT_NE(b, b); // a NaN never equals anything, not even itself
}

TEST(RemoteMessages, EveryKindRoundTrips) {
    using namespace fv::remote::client;
    const std::vector<RemoteClientMessage> clients = {
        Hello{"0042", "Anna's phone", 1},
        client::Tuner{true},
        TunerMute{true},
        TunerTuning{"bass", "drop-d"},
        TunerString{3},
        TunerString{},
        client::Preset{4},
        StepPreset{-2},
        Toggle{"gate.on"},
        Set{"amp.gain", 0.123456789},
        AmpChannel{9},
        Looper{4},
        TrackPlay{},
        Record{},
        Audio{false},
        ChordSelect{2},
        ChordStep{std::numeric_limits<int64_t>::min()},
        ChordAdd{"F#m7/A"},
        ChordRemove{0},
        ChordShow{"Bb"},
        ChordFingering{"C", {-1, 3, 2, 0, 1, 0}},
        TrackSpeed{0.85},
        TrackSection{},
    };
    // Collects the variant index of each message. The two TunerString rows count once, so 23 rows
    // give 22 kinds. A kind added to the variant without a row here fails the size check after the
    // loop.
    std::set<std::size_t> kinds;
    for (const auto& m : clients) {
        kinds.insert(m.index());
        const auto line = LineFramer::encode(m);
        ASSERT_TRUE(line);
        EXPECT_EQ(line->back(), '\n');
        // Cuts off the newline as the framer does, since the decoder is given bare lines.
        const auto back = decodeClient(line->substr(0, line->size() - 1));
        ASSERT_TRUE(back) << *line << back.error;
        // Compared exactly, so a number such as 0.123456789 must come back as the same double.
        EXPECT_EQ(*back.message, m) << *line;
    }
    EXPECT_EQ(kinds.size(), std::variant_size_v<RemoteClientMessage>);

    // Leaves the optional members unset, to check that missing keys are read back as absent. A new
    // server message needs a row added by hand below.
    RemoteState bare;
    bare.macName = "x";
    const std::vector<RemoteServerMessage> servers = {
        server::Welcome{"Studio/1", 1},
        server::Denied{std::string(kDeniedReason)},
        server::State{sampleState()},
        server::State{bare},
        server::Tuner{RemoteTuner{false, "A", 4, 3.25f, 440.5f, -60, 69, std::nullopt}},
        server::Lyrics{""},
    };
    for (const auto& m : servers) {
        // Server messages skip the framer here, so there is no newline to remove.
        const auto back = decodeServer(*encodeJSON(m));
        ASSERT_TRUE(back) << *encodeJSON(m) << back.error;
        EXPECT_EQ(*back.message, m) << *encodeJSON(m);
    }
}

} // namespace
