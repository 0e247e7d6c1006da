/*
 * Turns the bytes of a Guitar Pro 3, 4 or 5 file into a GPSong in a single forward pass. song()
 * drives the pass: version first, then the text fields, bar headers and tracks, and last the
 * beats, bar by bar and track by track. The methods share one cursor, position_, so each must
 * consume exactly the bytes its record holds, even for data that is thrown away; one byte too many
 * or too few garbles what follows. major_ and minor_, set by version(), choose between the
 * layouts. A read past the end or a count out of range throws Failure, which read() turns into the
 * returned error.
 */
#include "gp/GPBinaryReader.h"

#include "gp/GPText.h"
#include "gp/TextBits.h"

#include <algorithm>
#include <cmath>
#include <tuple>

namespace fv {

namespace {

// Thrown inside the reader only; read() turns it into its result.
struct Failure {
    GuitarProError error;
};

// Marked noreturn, so callers can go on after a failed check without a dummy return value.
[[noreturn]] void damaged() {
    throw Failure{GuitarProError::damaged()};
}

// Factor that shortens a beat inside a tuplet of n: a triplet fits three notes in the time of two,
// so n = 3 gives 2/3. A number without an entry leaves the duration as it is.
double tupletFactor(int32_t n) {
    switch (n) {
    case 3:
    case 6:
    case 12:
        return 2.0 / 3.0;
    case 5:
    case 10:
        return 4.0 / 5.0;
    case 7:
        return 4.0 / 7.0;
    case 9:
        return 8.0 / 9.0;
    case 11:
        return 8.0 / 11.0;
    case 13:
        return 8.0 / 13.0;
    default:
        return 1.0;
    }
}

bool hasNote(const std::vector<GPBeat>& beats) {
    return std::any_of(beats.begin(), beats.end(), [](const GPBeat& b) { return !b.notes.empty(); });
}

} // namespace

// The span is not a copy, so the caller must keep the bytes alive until read() has returned.
GPBinaryReader::GPBinaryReader(std::span<const uint8_t> bytes, std::vector<std::string> preferredLanguages)
    : bytes_(bytes), languages_(std::move(preferredLanguages)) {}

// Use a reader for one read: position_ is not rewound, so a second call would start where the
// first one stopped.
GPResult<GPSong> GPBinaryReader::read() {
    try {
        return song();
    } catch (const Failure& f) {
        return f.error;
    }
}

// ---- primitive reads --------------------------------------------------------------------------

uint8_t GPBinaryReader::byte() {
    if (position_ >= bytes_.size()) damaged();
    return bytes_[position_++];
}

// Two's complement: 0xFF gives -1, 0x7F gives 127.
int GPBinaryReader::signedByte() {
    return int(int8_t(byte()));
}

int GPBinaryReader::shortValue() {
    // The cursor is compared with the size first, so that the unsigned subtraction cannot wrap
    // around.
    if (position_ > bytes_.size() || bytes_.size() - position_ < 2) damaged();
    // Low byte first: 34 12 in the file is 0x1234.
    const uint16_t v = uint16_t(bytes_[position_] | bytes_[position_ + 1] << 8);
    position_ += 2;
    return int(int16_t(v));
}

int32_t GPBinaryReader::intValue() {
    if (position_ > bytes_.size() || bytes_.size() - position_ < 4) damaged();
    // Each byte is widened to unsigned before the shift; as a promoted int, a top byte of 0x80 or
    // more would be shifted into the sign bit.
    const uint32_t v = uint32_t(bytes_[position_]) | uint32_t(bytes_[position_ + 1]) << 8 |
                       uint32_t(bytes_[position_ + 2]) << 16 | uint32_t(bytes_[position_ + 3]) << 24;
    position_ += 4;
    return int32_t(v);
}

// The count is compared with the bytes that remain, not added to the cursor first, so a huge count
// fails the check instead of overflowing position_.
void GPBinaryReader::skip(uint64_t count) {
    if (position_ > bytes_.size() || bytes_.size() - position_ < count) damaged();
    position_ += count;
}

// Reads a field that takes up `size` bytes, of which the first `length` are text. The cursor moves
// over the whole field: size 30 and length 24 decode 24 bytes and step over 30. A length larger
// than the field is cut to the field.
std::string GPBinaryReader::text(int64_t size, int64_t length) {
    if (size < 0) damaged();
    const uint64_t start = position_;
    // Does the bounds check as well, so it has to come before the subspan below.
    skip(uint64_t(size));
    const uint64_t used = uint64_t(std::min(std::max<int64_t>(length, 0), size));
    return GPText::decode(bytes_.subspan(start, used), languages_);
}

// Skipped text fields need no decoding: decoding never fails, so only their size matters.
void GPBinaryReader::skipText(int64_t size) {
    if (size < 0) damaged();
    skip(uint64_t(size));
}

// A length byte, then the text. With a size of 1 or more the field has that fixed width; with a
// smaller size the length byte gives the width too.
std::string GPBinaryReader::byteSizeString(int64_t size) {
    const int length = byte();
    return text(size >= 1 ? size : length, length);
}

void GPBinaryReader::skipByteSizeString(int64_t size) {
    const int length = byte();
    skipText(size >= 1 ? size : length);
}

// The leading int counts the length byte as well, hence the minus one: int 6 and length byte 5
// make a text of 5 bytes. An int of 0 or 1 leaves no usable size, and the length byte decides. The
// int is widened first so that the subtraction cannot overflow.
std::string GPBinaryReader::intByteSizeString() {
    return byteSizeString(int64_t(intValue()) - 1);
}

void GPBinaryReader::skipIntByteSizeString() {
    skipByteSizeString(int64_t(intValue()) - 1);
}

// Unlike the other strings, this one has no length byte between the int and the text.
void GPBinaryReader::skipIntSizeString() {
    skipText(intValue());
}

// ---- structure ------------------------------------------------------------------------------

void GPBinaryReader::version() {
    const int length = byte();
    // The version field is 30 bytes wide whatever its length byte says.
    const std::string versionText = text(30, length);
    // Text without this word is reported as some other kind of file; the failures below name the
    // version found.
    if (versionText.find("GUITAR") == std::string::npos) throw Failure{GuitarProError::notGuitarPro()};
    const auto unsupported = [&] { return Failure{GuitarProError::unsupported(versionText)}; };

    const size_t v = versionText.find(" v");
    if (v == std::string::npos) throw unsupported();
    const auto x =
        textbits::parseNumber(textbits::firstCharacters(std::string_view(versionText).substr(v + 2), 4));
    // The range check also keeps both conversions to int within range.
    if (!x || *x < 0 || *x >= 1000) throw unsupported();
    major_ = int(*x);
    // Hundredths as a whole number: "5.10" gives major 5 and minor 510. Rounding is needed because
    // a product such as 4.06 * 100 can land slightly off 406.
    minor_ = int(std::round(*x * 100)); // halves away from zero
    if (major_ < 3 || major_ > 5 || !versionText.starts_with("FICHIER GUITAR PRO")) throw unsupported();
}

GPSong GPBinaryReader::song() {
    GPSong song;
    // Must come first: the branches below test major_ and minor_.
    version();

    song.title = intByteSizeString();
    skipIntByteSizeString(); // subtitle
    song.artist = intByteSizeString();
    song.album = intByteSizeString();
    skipIntByteSizeString();                  // words
    if (major_ == 5) skipIntByteSizeString(); // music
    skipIntByteSizeString();                  // rights
    skipIntByteSizeString();                  // tab author
    skipIntByteSizeString();                  // instructions

    const int32_t noticeLines = intValue();
    // Checked before the loop, so a damaged count cannot drive it.
    if (noticeLines < 0 || noticeLines > kMaxNoticeLines) damaged();
    for (int i = 0; i < noticeLines; ++i)
        skipIntByteSizeString();

    if (major_ <= 4) skip(1); // triplet feel
    if (major_ >= 4) {
        skip(4); // lyrics track
        for (int i = 0; i < 5; ++i) {
            skip(4); // starting bar
            skipIntSizeString();
        }
    }
    if (major_ == 5) {
        if (minor_ > 500) skip(19); // master effect
        skip(30);                   // page setup
        for (int i = 0; i < 10; ++i)
            skipIntByteSizeString(); // header and footer
        skipIntByteSizeString();     // tempo name
    }

    song.tempo = double(intValue());
    if (major_ == 5 && minor_ > 500) skip(1); // hide tempo
    skip(major_ == 3 ? 4 : 5);                // key signature (and octave)
    skip(768);                                // 64 MIDI channels
    if (major_ == 5) skip(42);                // direction signs, master reverb

    const int32_t barCount = intValue();
    const int32_t trackCount = intValue();
    if (barCount < 1 || barCount > kMaxBars || trackCount < 1 || trackCount > kMaxTracks) damaged();

    // A bar that states no time signature takes over the one before it; the first bar falls back
    // on the defaults of GPBarHeader.
    GPBarHeader previous;
    for (int i = 0; i < barCount; ++i) {
        song.bars.push_back(barHeader(i, previous));
        previous = song.bars.back();
    }
    // Tracks have to be complete before the beats, because voice() looks up their string counts.
    for (int t = 0; t < trackCount; ++t)
        song.tracks.push_back(track(t));
    if (major_ == 5) skip(minor_ == 500 ? 2 : 1);

    // One row per track, kept through the whole song, so that a tie can reach back over a bar
    // line.
    TieFrets none;
    none.fill(-1);
    tieFrets_.assign(size_t(trackCount), none);
    // The file holds bar 1 of each track, then bar 2 of each track, and so on; swapping the loops
    // would assign beats to the wrong tracks.
    for (int b = 0; b < barCount; ++b) {
        for (int t = 0; t < trackCount; ++t) {
            std::vector<GPBeat> kept = voice(t, song);
            if (major_ == 5) {
                // The second voice has to be read even when it is dropped, to get past its bytes.
                // It replaces the first when it has a note and the first has none.
                std::vector<GPBeat> second = voice(t, song);
                if (!hasNote(kept) && hasNote(second)) kept = std::move(second);
                // Files end without the line-break byte of the last bar.
                const bool last = b == barCount - 1 && t == trackCount - 1;
                if (!last || position_ < bytes_.size()) skip(1);
            }
            song.tracks[size_t(t)].bars.push_back(std::move(kept));
        }
    }
    return song;
}

// Version 5 stores a bit mask, so 0x05 means endings 1 and 3. The older versions store one number,
// so 3 means ending 3 and 0 means none.
std::vector<int> GPBinaryReader::endings(uint8_t value, int major) {
    std::vector<int> result;
    if (major == 5) {
        for (int k = 0; k < 8; ++k)
            if (value & (1 << k)) result.push_back(k + 1);
    } else if (value > 0) {
        result.push_back(value);
    }
    return result;
}

GPBarHeader GPBinaryReader::barHeader(int index, const GPBarHeader& previous) {
    GPBarHeader h;
    if (major_ == 5 && index > 0) skip(1);
    const uint8_t flags = byte();
    // The floor of 1 keeps zero and negative values out of the time signature.
    h.numerator = (flags & 0x01) ? std::max(signedByte(), 1) : previous.numerator;
    h.denominator = (flags & 0x02) ? std::max(signedByte(), 1) : previous.denominator;
    h.repeatOpen = flags & 0x04;
    // Versions 3 and 4 store one less than the number of passes: a stored 1 there and a stored 2
    // in version 5 both give 2. Two is the least a repeat can mean.
    if (flags & 0x08) h.repeatCount = std::max(signedByte() + (major_ <= 4 ? 1 : 0), 2);
    // Versions 3 and 4 keep the endings before the marker, version 5 after the key signature,
    // hence the two places that test this flag.
    if (major_ <= 4 && (flags & 0x10)) h.endings = endings(byte(), major_);
    if (flags & 0x20) {
        h.marker = intByteSizeString();
        skip(4); // colour
    }
    if (flags & 0x40) skip(2); // key signature
    if (major_ == 5) {
        if (flags & 0x10) h.endings = endings(byte(), major_);
        if (flags & 0x03) skip(4); // beam grouping
        // Without endings one byte is still present, so this part has the same length either way.
        if (!(flags & 0x10)) skip(1);
        skip(1); // triplet feel
    }
    return h;
}

GPTrack GPBinaryReader::track(int index) {
    GPTrack t;
    if (major_ == 5 && (index == 0 || minor_ == 500)) skip(1);
    skip(1); // flags
    // A length byte and then 40 bytes, however short the name is.
    t.name = byteSizeString(40);
    const int32_t strings = intValue();
    if (strings < 0 || strings > kMaxStrings) damaged();
    // Seven tunings are stored for any string count, so the loop reads them all and keeps the
    // first `strings`.
    for (int i = 0; i < 7; ++i) {
        const int32_t tuning = intValue();
        if (i < strings) t.strings.push_back(tuning);
    }
    skip(4); // MIDI port
    // MIDI channel 10, counted from 1, is the General MIDI percussion channel.
    t.isPercussion = intValue() == 10;
    skip(8); // effect channel, number of frets
    t.capo = std::max(intValue(), 0);
    skip(4); // colour
    if (major_ == 5) {
        skip(minor_ == 500 ? 44 : 49); // sound and instrument settings
        if (minor_ > 500) {
            skipIntByteSizeString();
            skipIntByteSizeString();
        }
    }
    return t;
}

std::vector<GPBeat> GPBinaryReader::voice(int track, const GPSong& song) {
    const int32_t count = intValue();
    // The limit also bounds the reserve below.
    if (count < 0 || count > kMaxBeatsPerVoice) damaged();
    const int strings = int(song.tracks[size_t(track)].strings.size());
    std::vector<GPBeat> beats;
    beats.reserve(size_t(count));
    for (int i = 0; i < count; ++i)
        beats.push_back(beat(track, strings));
    return beats;
}

GPBeat GPBinaryReader::beat(int track, int strings) {
    GPBeat b;
    const uint8_t flags = byte();
    if (flags & 0x40) skip(1); // status: empty or rest
    // The stored value is a power of two, and the result is in quarter notes: -2 gives 4 (a whole
    // note), 0 gives 1, 1 gives 0.5 (an eighth).
    b.duration = std::exp2(-double(signedByte()));
    if (flags & 0x01) b.duration *= 1.5;
    // An eighth in a triplet: 0.5 * 2/3, about 0.333.
    if (flags & 0x20) b.duration *= tupletFactor(intValue());
    if (flags & 0x02) b.chord = chord();
    if (flags & 0x04) b.text = intByteSizeString();
    // Effects of the whole beat are stored ahead of the notes, so they are held here and merged
    // into each note that is kept.
    BeatEffects effects;
    if (flags & 0x08) effects = beatEffects();
    if (flags & 0x10) mixTable();
    const uint8_t mask = byte();
    // Bit 6 stands for string 1 and bit 0 for string 7; a mask of 0x60 means strings 1 and 2.
    // Counting down matches the order of the notes in the file.
    for (int k = 6; k >= 0; --k) {
        if (!(mask & (1 << k))) continue;
        const int string = 7 - k;
        GPNote n = note(string, track);
        if (string > strings) continue; // read to stay in step, then dropped
        n.tapped = n.tapped || effects.tapped;
        n.vibrato = n.vibrato || effects.vibrato;
        n.harmonic = n.harmonic || effects.harmonic;
        b.notes.push_back(n);
    }
    // The version test comes first, so for versions 3 and 4 no short is read.
    if (major_ == 5 && (shortValue() & 0x0800)) skip(1);
    return b;
}

// Header bit 0 clear means the short layout, a name and optional frets. Otherwise the version
// picks one of two fixed-size layouts, where the name sits between two skipped blocks. A blank
// name counts as no chord.
std::optional<std::string> GPBinaryReader::chord() {
    const uint8_t header = byte();
    std::string name;
    if (!(header & 0x01)) {
        name = intByteSizeString();
        if (intValue() != 0) skip(24); // first fret, then six frets
    } else if (major_ == 3) {
        skip(25);
        name = byteSizeString(34);
        skip(64);
    } else {
        skip(16);
        name = byteSizeString(21);
        skip(68);
    }
    const std::string_view trimmed = textbits::trimWhitespace(name);
    if (trimmed.empty()) return std::nullopt;
    return std::string(trimmed);
}

GPBinaryReader::BeatEffects GPBinaryReader::beatEffects() {
    BeatEffects e;
    if (major_ == 3) {
        const uint8_t flags = byte();
        if (flags & 0x20) {
            e.tapped = byte() == 1;
            skip(4);
        }
        if (flags & 0x40) skip(2); // stroke
        e.vibrato = flags & 0x03;
        // Harmonics belong to the beat in version 3; in later versions noteEffects() finds them on
        // the note, and this field stays false.
        e.harmonic = flags & 0x0C;
        return e;
    }
    const uint8_t flags1 = byte();
    const uint8_t flags2 = byte();
    if (flags1 & 0x20) e.tapped = byte() == 1;
    // Called to step over the curve; its result is dropped.
    if (flags2 & 0x04) bend();  // tremolo bar
    if (flags1 & 0x40) skip(2); // stroke
    if (flags2 & 0x02) skip(1); // pick stroke
    e.vibrato = flags1 & 0x02;
    return e;
}

void GPBinaryReader::mixTable() {
    skip(major_ == 5 ? 17 : 1); // instrument (and RSE)
    int present = 0;
    // Each of the six values that is not negative has a transition byte further on, behind the
    // tempo, so they are counted here. With two of them set, two bytes are skipped below.
    for (int i = 0; i < 6; ++i)
        if (signedByte() >= 0) ++present;
    if (major_ == 5) skipIntByteSizeString(); // tempo name
    const int32_t tempo = intValue();
    skip(uint64_t(present)); // transitions
    if (tempo >= 0) skip(major_ == 5 && minor_ > 500 ? 2 : 1);
    if (major_ >= 4) skip(1); // apply to all tracks
    if (major_ == 5) {
        skip(1);
        if (minor_ > 500) {
            skipIntByteSizeString();
            skipIntByteSizeString();
        }
    }
}

GPNote GPBinaryReader::note(int string, int track) {
    GPNote n;
    n.string = string;
    const uint8_t flags = byte();
    n.ghost = flags & 0x04;
    if (flags & 0x20) {
        const uint8_t type = byte();
        n.tied = type == 2;
        n.dead = type == 3;
    }
    if (major_ <= 4 && (flags & 0x01)) skip(2); // own duration and tuplet
    if (flags & 0x10) skip(1);                  // dynamic
    if (flags & 0x20) {
        const int value = signedByte();
        // Last fret played on this string of this track. A note without a fret field leaves it
        // unchanged.
        int& last = tieFrets_[size_t(track)][size_t(string)];
        // A tied note repeats the remembered fret: after a 7, a tie gives 7 whatever value is
        // stored with it. With nothing remembered, its own value is used, but not below 0.
        if (n.tied)
            n.fret = last >= 0 ? last : std::max(value, 0);
        else
            n.fret = std::clamp(value, 0, 99);
        last = n.fret;
    }
    if (flags & 0x80) skip(2); // fingering
    if (major_ == 5) {
        if (flags & 0x01) skip(8); // duration percentage
        skip(1);
    }
    // The effects are stored last in the note record, so this has to follow the skips above.
    if (flags & 0x08) noteEffects(n);
    return n;
}

// Returns the height in semitones and whether the bend is released. Points 0, 100, 0 give 2.0 and
// true; 0, 100, 100 give 2.0 and false.
std::pair<double, bool> GPBinaryReader::bend() {
    const int type = signedByte();
    const int32_t value = intValue();
    const int32_t points = intValue();
    if (points < 0 || points > kMaxBendPoints) damaged();
    // The block's own value keeps the height of the preset the bend was drawn from; a hand-drawn
    // curve leaves it there, so the curve, when there is one, tells how far the string goes (its
    // highest point) and whether it comes back down (a point after the highest that lies lower).
    // Values of both are in 50ths of a semitone.
    int32_t peak = 0;
    bool fallsAfterPeak = false;
    for (int32_t i = 0; i < points; ++i) {
        skip(4); // position
        const int32_t v = intValue();
        skip(1); // vibrato
        // The first point sets the peak even if it is negative. A new peak clears the flag, since
        // a dip before it is no release.
        if (i == 0 || v > peak) {
            peak = v;
            fallsAfterPeak = false;
        } else if (v < peak) {
            fallsAfterPeak = true;
        }
    }
    // These types count as released whatever the points say.
    const bool releaseType = type == 2 || type == 3 || type == 5;
    if (points == 0) return {double(value) / 50.0, releaseType};
    return {double(std::max(peak, 0)) / 50.0, releaseType || fallsAfterPeak};
}

void GPBinaryReader::noteEffects(GPNote& n) {
    if (major_ == 3) {
        const uint8_t flags = byte();
        if (flags & 0x01) std::tie(n.bend, n.release) = bend();
        if (flags & 0x10) skip(4); // grace note
        n.legato = flags & 0x02;
        if (flags & 0x04) n.slide = GPNote::Slide::toNext;
        n.letRing = flags & 0x08;
        return;
    }
    const uint8_t flags1 = byte();
    const uint8_t flags2 = byte();
    if (flags1 & 0x01) std::tie(n.bend, n.release) = bend();
    if (flags1 & 0x10) skip(major_ == 4 ? 4 : 5); // grace note
    if (flags2 & 0x04) skip(1);                   // tremolo picking
    if (flags2 & 0x08) {
        using S = GPNote::Slide;
        if (major_ == 5) {
            // A mask may have several bits set; the first match in this order wins, so 0x14 gives
            // outDown. No match, as with 0x01, means a slide to the next note.
            const uint8_t m = byte();
            n.slide = (m & 0x04)   ? S::outDown
                      : (m & 0x08) ? S::outUp
                      : (m & 0x10) ? S::inFromBelow
                      : (m & 0x20) ? S::inFromAbove
                                   : S::toNext;
        } else {
            // Version 4 stores a signed number here instead of a mask.
            const int v = signedByte();
            n.slide = v == -2   ? S::inFromAbove
                      : v == -1 ? S::inFromBelow
                      : v == 3  ? S::outDown
                      : v == 4  ? S::outUp
                                : S::toNext;
        }
    }
    if (flags2 & 0x10) {
        n.harmonic = true;
        const int kind = signedByte();
        // In version 5 two kinds of harmonic carry extra bytes.
        if (major_ == 5 && kind == 2) skip(3);
        if (major_ == 5 && kind == 3) skip(1);
    }
    if (flags2 & 0x20) skip(2); // trill
    n.legato = flags1 & 0x02;
    n.letRing = flags1 & 0x08;
    n.palmMute = flags2 & 0x02;
    n.vibrato = flags2 & 0x40;
}

} // namespace fv
