/*
 * Checks the parts of MIDI that need no device: cutting packet words into events, and turning the
 * controller map into JSON, back again and into titles. The decoder tests feed it words whose
 * payload looks like real messages, so a wrong length shows up as an extra event. The map tests
 * fix the stored text exactly, since maps saved earlier must stay readable, and require that a map
 * is read completely or not at all.
 */
#include "midi/MIDI.h"
#include "rig/ParamInfo.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using fv::MIDIAction;
using fv::MIDIEvent;
using fv::MIDITarget;

// A MIDI 1.0 channel-voice word: group, status nibble, channel, two data bytes.
constexpr uint32_t voice(uint32_t group, uint32_t status, uint32_t channel, uint32_t d1, uint32_t d2) {
    // The leading 2 is the message type, and the other fields go into their bit positions below
    // it. voice(0, 0xB, 0, 11, 100) gives 0x20B00B64. Nothing is masked, so each argument must fit
    // its field.
    return 0x20000000u | group << 24 | status << 20 | channel << 16 | d1 << 8 | d2;
}

TEST(MIDIDecoderTest, WordCountsFollowTheMessageType) {
    // The index is the top four bits of a packet's first word. All sixteen types need a length,
    // including those the decoder ignores, because it can only find the next message by stepping
    // over the whole of this one.
    const int expected[16] = {1, 1, 1, 2, 2, 4, 1, 1, 2, 2, 2, 3, 3, 4, 4, 4};
    for (uint32_t t = 0; t < 16; ++t)
        EXPECT_EQ(fv::umpWordCount(t), expected[t]) << "type " << t;
}

TEST(MIDIDecoderTest, PacketsGiveTheirControlAndProgramChanges) {
    struct Case {
        const char* name;
        std::vector<uint32_t> words;
        std::vector<MIDIEvent> events;
    };
    // Words inside the longer messages are built as valid control changes on purpose. In the
    // 64-bit case type 3 takes two words, so controller 11 is payload and only 12 may come out.
    // Skipping a single word would report both. Group and channel are dropped from the result, and
    // a message whose words run out gives no event.
    const Case cases[] = {
        {"control change", {voice(0, 0xB, 0, 11, 100)}, {MIDIEvent::controlChange(11, 100)}},
        {"channel 16 of group 3 is alike", {voice(3, 0xB, 15, 11, 100)}, {MIDIEvent::controlChange(11, 100)}},
        {"program change", {voice(0, 0xC, 4, 7, 0)}, {MIDIEvent::programChange(7)}},
        {"notes, bends and aftertouch say nothing",
         {voice(0, 0x9, 0, 60, 100), voice(0, 0x8, 0, 60, 0), voice(0, 0xE, 0, 0, 64), voice(0, 0xD, 0, 3, 0),
          voice(0, 0xA, 0, 60, 5)},
         {}},
        {"a 64-bit message is skipped whole",
         {0x30000000u, voice(0, 0xB, 0, 11, 0), voice(0, 0xB, 0, 12, 1)},
         {MIDIEvent::controlChange(12, 1)}},
        {"a 128-bit message is skipped whole",
         {0x50000000u, voice(0, 0xB, 0, 1, 1), voice(0, 0xB, 0, 1, 1), voice(0, 0xB, 0, 1, 1),
          voice(0, 0xB, 0, 2, 2)},
         {MIDIEvent::controlChange(2, 2)}},
        {"a 96-bit message is skipped whole",
         {0xB0000000u, voice(0, 0xB, 0, 1, 1), voice(0, 0xB, 0, 1, 1), voice(0, 0xC, 0, 3, 0)},
         {MIDIEvent::programChange(3)}},
        {"MIDI 2.0 control changes are skipped", {0x40B00B00u, 0xFFFFFFFFu}, {}},
        {"two controls and a program in order",
         {voice(0, 0xB, 0, 1, 2), 0x10F80000u, voice(0, 0xB, 1, 3, 4), voice(0, 0xC, 2, 5, 0)},
         {MIDIEvent::controlChange(1, 2), MIDIEvent::controlChange(3, 4), MIDIEvent::programChange(5)}},
        {"a message cut short at the end is dropped", {0x40B00B00u}, {}},
        {"nothing", {}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fv::decodeUMP(c.words), c.events) << c.name;
}

TEST(MIDIMapTest, ActionsKeepTheirRawValuesInOrder) {
    const char* raws[] = {"looperRecord", "looperStop",   "looperUndo",     "looperClear",
                          "trackPlay",    "presetNext",   "presetPrevious", "tuner",
                          "trackSection", "lyricsScroll", "progressionPlay"};
    // Asserted before the loop, which indexes both lists by the same position.
    ASSERT_EQ(fv::kAllMIDIActions.size(), std::size(raws));
    for (size_t i = 0; i < std::size(raws); ++i) {
        // These strings are what a stored map contains, so renaming one would make maps that use
        // it unreadable. Both directions are checked.
        EXPECT_EQ(fv::rawValue(fv::kAllMIDIActions[i]), QString::fromLatin1(raws[i]));
        EXPECT_EQ(fv::midiAction(QString::fromLatin1(raws[i])), fv::kAllMIDIActions[i]);
    }
    EXPECT_EQ(fv::midiAction(QStringLiteral("looper")), std::nullopt);
    EXPECT_EQ(fv::midiAction(QString()), std::nullopt);
    // A parameter and an action may share a name and must still differ, or the kind of target
    // would be lost.
    EXPECT_NE(MIDITarget::param(QStringLiteral("tuner")), MIDITarget::action(MIDIAction::tuner));
}

TEST(MIDIMapTest, TheDefaultMapIsStoredInItsExactShapeAndReadBack) {
    const QByteArray json = fv::encodeMIDIMap(fv::defaultMIDIMap());
    // The text is compared byte for byte: the controller number becomes a string key, and the name
    // sits one level down under "_0".
    EXPECT_EQ(json, QByteArray(R"({"11":{"param":{"_0":"wah.position"}}})"));
    EXPECT_EQ(fv::decodeMIDIMap(json), fv::defaultMIDIMap());

    // Covers both kinds of target and both ends of the controller range, 0 and 127.
    const fv::MIDIMap several = {{0, MIDITarget::action(MIDIAction::progressionPlay)},
                                 {64, MIDITarget::action(MIDIAction::looperRecord)},
                                 {127, MIDITarget::param(QStringLiteral("amp.gain"))}};
    EXPECT_EQ(fv::decodeMIDIMap(fv::encodeMIDIMap(several)), several);
    // An empty object is a valid map without entries, which is different from the empty optional
    // that stands for unreadable text.
    EXPECT_EQ(fv::decodeMIDIMap("{}"), fv::MIDIMap{});
}

TEST(MIDIMapTest, AnyUnreadablePartDiscardsTheWholeMap) {
    struct Case {
        const char* name;
        const char* json;
        const char* error; // empty: any message
    };
    // The unknown action stands beside a good entry to show that the good one is not rescued.
    // "11.5" must fail rather than be cut to 11, which would tie the target to a controller nobody
    // chose.
    const Case cases[] = {
        {"both members", R"({"11":{"param":{"_0":"wah.position"},"action":{"_0":"tuner"}}})",
         "Invalid number of keys found, expected one."},
        {"no member", R"({"11":{}})", "Invalid number of keys found, expected one."},
        {"unknown action among good entries",
         R"({"11":{"param":{"_0":"wah.position"}},"12":{"action":{"_0":"looperDance"}}})", ""},
        {"unknown member", R"({"11":{"knob":{"_0":"wah.position"}}})", ""},
        {"payload without _0", R"({"11":{"param":{"key":"wah.position"}}})", ""},
        {"payload of the wrong kind", R"({"11":{"param":{"_0":11}}})", ""},
        {"payload not an object", R"({"11":{"param":"wah.position"}})", ""},
        {"controller not a number", R"({"eleven":{"param":{"_0":"wah.position"}}})", ""},
        {"controller with a fraction", R"({"11.5":{"param":{"_0":"wah.position"}}})", ""},
        {"target not an object", R"({"11":"wah.position"})", ""},
        {"a list", R"([1,2])", ""},
        {"broken text", R"({"11":)", ""},
    };
    for (const Case& c : cases) {
        // New for each case, so a message from an earlier failure can't satisfy the check.
        QString error;
        EXPECT_EQ(fv::decodeMIDIMap(QByteArray(c.json), &error), std::nullopt) << c.name;
        EXPECT_FALSE(error.isEmpty()) << c.name;
        if (*c.error) {
            EXPECT_EQ(error, QString::fromUtf8(c.error)) << c.name;
        }
    }
}

TEST(MIDIMapTest, TitlesComeFromTheSectionTable) {
    struct Case {
        MIDITarget target;
        const char* title;
    };
    // A parameter's title joins its section and its own name with a dot in the middle, while an
    // on/off switch shows the section followed by "on/off". Keys without a titled section come
    // back unchanged, and so does an empty one.
    const Case cases[] = {
        {MIDITarget::param(QStringLiteral("amp.gain")), "Amp · Gain"},
        {MIDITarget::param(QStringLiteral("gate.threshold")), "Noise Gate · Threshold"},
        {MIDITarget::param(QStringLiteral("od.on")), "Overdrive on/off"},
        {MIDITarget::param(QStringLiteral("wah.on")), "Wah on/off"},
        {MIDITarget::param(QStringLiteral("wah.position")), "Wah · Pedal"},
        // No section: the key alone, never a title opening on the separator.
        {MIDITarget::param(QStringLiteral("tuner.mute")), "tuner.mute"},
        {MIDITarget::param(QStringLiteral("order.stomps")), "order.stomps"},
        {MIDITarget::param(QStringLiteral("no.such.key")), "no.such.key"},
        {MIDITarget::param(QString()), ""},
        {MIDITarget::action(MIDIAction::looperRecord), "Looper · Rec/Play/Dub"},
        {MIDITarget::action(MIDIAction::trackSection), "Backing Track · Mark Section (A–B)"},
        {MIDITarget::action(MIDIAction::progressionPlay), "Chord Progression · Play/Stop"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fv::midiTitle(c.target), QString::fromUtf8(c.title)) << qPrintable(c.target.name);

    // Every section of the catalogue has its title.
    for (const fv::ParamInfo& info : fv::ParamInfo::all()) {
        // Takes the part before the first dot, so "amp.gain" gives "amp". The two sections skipped
        // below have no title, as the table above shows.
        const QString section = info.key.section(u'.', 0, 0);
        if (section == QStringLiteral("tuner") || section == QStringLiteral("order")) continue;
        // A title equal to the key means the fallback was used, so a parameter added under a new
        // section fails here until that section gets a title.
        EXPECT_NE(fv::midiTitle(MIDITarget::param(info.key)), info.key) << qPrintable(info.key);
    }
}

} // namespace
