// Writes small binary Guitar Pro 3, 4 and 5 files for the reader's tests, field by field in file order.
#pragma once

#include "ReaderTestSupport.h"

#include <optional>
#include <string>
#include <vector>

namespace fvtest {

// Each optional sets a flag bit and decides whether its byte appears, so in versions 3 and 4 an
// empty description is one zero byte. An open repeat is a flag alone.
struct GPBarDesc {
    std::optional<int> numerator, denominator;
    bool repeatOpen = false;
    std::optional<int> repeatClose; // the byte as written
    std::optional<int> endings;     // the byte as written
    std::optional<std::string> marker;
};

struct GPTrackDesc {
    std::string name = "Guitar";
    std::vector<int> strings{64, 59, 55, 50, 45, 40};
    int channel = 1;
    int capo = 0;
};

// The string must lie in 1 to 7: beat() shifts by 7 - string to build its mask and visits only
// those numbers when writing.
struct GPNoteDesc {
    int string = 1;
    std::optional<int> type = 1; // 1 normal, 2 tied, 3 dead; nothing: no type and fret
    int fret = 0;
    bool ghost = false;
    Bytes effects; // note-effect bytes as written (flag 0x08 when not empty)
};

struct GPBeatDesc {
    int duration = 0; // 0 quarter, 1 eighth, -1 half
    bool dotted = false;
    std::optional<int32_t> tuplet;
    std::optional<std::string> chord; // old-form diagram with this name
    std::optional<std::string> text;
    Bytes effects;  // beat-effect bytes as written (flag 0x08 when not empty)
    Bytes mixTable; // mix-table bytes as written (flag 0x10 when not empty)
    std::vector<GPNoteDesc> notes;
};

// Calls must follow the file's order: header(), the bars, the tracks, afterTracks(), then the
// measures. The counts given to header() are written as they are and not compared with the later
// calls.
class GPFileWriter {
public:
    int major, minor;
    std::string versionText;
    std::string title, artist, album;
    int tempo = 120;
    ByteWriter w;

    // The minor number carries the whole version as three digits: 406 gives "v4.06" and 510 gives
    // "v5.10". Most layout choices use major, so the two must agree.
    GPFileWriter(int major_, int minor_) : major(major_), minor(minor_) {
        const int v = minor_;
        versionText = "FICHIER GUITAR PRO v" + std::to_string(v / 100) + "." + (v % 100 < 10 ? "0" : "") +
                      std::to_string(v % 100);
    }

    // The outer length counts the inner length byte too: "tab" is written as 4, 3, then three
    // characters, and an empty string as 1, 0.
    void intByteSizeString(const std::string& s) { w.i32(int32_t(s.size() + 1)).u8(int(s.size())).raw(s); }

    // Everything up to and including the bar and track counts.
    void header(int bars, int tracks, int noticeLines = 0) {
        // The field is always 30 bytes, so longer text is cut and the padding cannot go below
        // zero. The length byte is taken from the uncut text.
        std::string field = versionText.substr(0, 30);
        w.u8(int(versionText.size())).raw(field).zeros(30 - field.size());
        intByteSizeString(title);
        intByteSizeString("subtitle");
        intByteSizeString(artist);
        intByteSizeString(album);
        intByteSizeString("words");
        if (major == 5) intByteSizeString("music");
        intByteSizeString("rights");
        intByteSizeString("tab");
        intByteSizeString("instructions");
        w.i32(noticeLines);
        // The count above is written as given, but the loop stops at 1001 lines, so a huge count
        // does not make a huge file.
        for (int i = 0; i < noticeLines && i < 1001; ++i)
            intByteSizeString("notice");
        if (major <= 4) w.u8(0);
        if (major >= 4) {
            w.i32(0);
            // Lyrics have a plain 32-bit length of 5, without the extra length byte of
            // intByteSizeString().
            for (int i = 0; i < 5; ++i)
                w.i32(1).i32(5).raw("lyric");
        }
        if (major == 5) {
            // Revisions after 5.00, such as 510, carry 19 more bytes here and one more after the
            // tempo.
            if (minor > 500) w.zeros(19);
            w.zeros(30);
            for (int i = 0; i < 10; ++i)
                intByteSizeString("%TITLE%");
            intByteSizeString("Moderate");
        }
        w.i32(tempo);
        if (major == 5 && minor > 500) w.u8(0);
        w.zeros(major == 3 ? 4 : 5);
        w.zeros(768);
        if (major == 5) w.zeros(42);
        w.i32(bars).i32(tracks);
    }

    void bar(int index, const GPBarDesc& b) {
        if (major == 5 && index > 0) w.u8(0);
        int flags = 0;
        if (b.numerator) flags |= 0x01;
        if (b.denominator) flags |= 0x02;
        if (b.repeatOpen) flags |= 0x04;
        if (b.repeatClose) flags |= 0x08;
        if (b.endings) flags |= 0x10;
        if (b.marker) flags |= 0x20;
        w.u8(flags);
        if (b.numerator) w.u8(*b.numerator);
        if (b.denominator) w.u8(*b.denominator);
        if (b.repeatClose) w.u8(*b.repeatClose);
        if (major <= 4 && b.endings) w.u8(*b.endings);
        if (b.marker) {
            intByteSizeString(*b.marker);
            w.u32(0xFF0000);
        }
        // Version 5 puts the endings byte after the marker. When there are none, a zero takes its
        // place, but behind the four bytes of a time change.
        if (major == 5) {
            if (b.endings) w.u8(*b.endings);
            if (flags & 0x03) w.zeros(4);
            if (!b.endings) w.u8(0);
            w.u8(0);
        }
    }

    void track(int index, const GPTrackDesc& t) {
        // 5.00 has this byte before each track, later revisions only before the first.
        if (major == 5 && (index == 0 || minor == 500)) w.u8(0);
        w.u8(0);
        std::string name = t.name.substr(0, 40);
        w.u8(int(name.size())).raw(name).zeros(40 - name.size());
        w.i32(int32_t(t.strings.size()));
        for (size_t i = 0; i < 7; ++i)
            w.i32(i < t.strings.size() ? t.strings[i] : 0);
        w.i32(1).i32(t.channel).i32(t.channel).i32(24).i32(t.capo).u32(0xFF);
        if (major == 5) {
            w.zeros(minor == 500 ? 44 : 49);
            if (minor > 500) {
                intByteSizeString("");
                intByteSizeString("");
            }
        }
    }

    void afterTracks() {
        if (major == 5) w.zeros(minor == 500 ? 2 : 1);
    }

    void beat(const GPBeatDesc& b) {
        int flags = 0;
        if (b.dotted) flags |= 0x01;
        if (b.chord) flags |= 0x02;
        if (b.text) flags |= 0x04;
        if (!b.effects.empty()) flags |= 0x08;
        if (!b.mixTable.empty()) flags |= 0x10;
        if (b.tuplet) flags |= 0x20;
        if (b.notes.empty()) flags |= 0x40;
        w.u8(flags);
        if (flags & 0x40) w.u8(2); // rest
        w.u8(b.duration);
        if (b.tuplet) w.i32(*b.tuplet);
        if (b.chord) {
            w.u8(0);
            intByteSizeString(*b.chord);
            w.i32(0);
        }
        if (b.text) intByteSizeString(*b.text);
        w.raw(b.effects);
        w.raw(b.mixTable);
        int mask = 0;
        // String 1 is bit 6 and string 7 is bit 0, so notes on strings 1 and 6 give 0x42.
        for (const auto& n : b.notes)
            mask |= 1 << (7 - n.string);
        w.u8(mask);
        // The mask is all that tells a reader which string a note is on, so notes go out in string
        // order whatever their order in the list.
        for (int s = 1; s <= 7; ++s)
            for (const auto& n : b.notes)
                if (n.string == s) note(n);
        if (major == 5) w.u16(0);
    }

    void note(const GPNoteDesc& n) {
        int flags = 0;
        if (n.ghost) flags |= 0x04;
        if (!n.effects.empty()) flags |= 0x08;
        if (n.type) flags |= 0x20;
        w.u8(flags);
        // Type and fret depend on the same flag: without a type, the fret is not written and its
        // value has no effect.
        if (n.type) w.u8(*n.type);
        if (n.type) w.u8(n.fret);
        if (major == 5) w.u8(0);
        w.raw(n.effects);
    }

    void voice(const std::vector<GPBeatDesc>& beats) {
        w.i32(int32_t(beats.size()));
        for (const auto& b : beats)
            beat(b);
    }

    // One bar of one track: in version 5 a second voice and the line-break byte follow.
    void measure(const std::vector<GPBeatDesc>& first, const std::vector<GPBeatDesc>& second = {},
                 bool lineBreak = true) {
        voice(first);
        if (major == 5) {
            voice(second);
            if (lineBreak) w.u8(0);
        }
    }
};

} // namespace fvtest
