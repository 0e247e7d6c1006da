// Moving a song into another key: the key of a sheet, sharps or flats for the new key, and the rewriting
// of chords in progression text and sheet text.
#pragma once

#include "notation/Chord.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fv {

struct LyricSheet;

namespace SheetKey {

// The sheet's key as a chord with suffix "m" or "": its key directive when that reads as a major or
// minor chord, otherwise the key guessed from the chords of its lyric lines; none when neither gives one.
std::optional<Chord> key(const LyricSheet& sheet);

// The key that best fits the chords (weighted by their roots' degrees in each major key, then major or
// relative minor by how often and where the tonic chords appear). The key's root is spelled as the
// chords spell it. None for no chords.
std::optional<Chord> guess(const std::vector<Chord>& chords);

} // namespace SheetKey

namespace Transpose {

// Whether notes in the key moved by `semitones` are written with flats (F, B♭, E♭, A♭, D♭, G♭ major and
// their relative minors); none without a key.
std::optional<bool> flats(const std::optional<Chord>& key, long long semitones);

// A chord moved by `semitones`: root and bass move, the suffix stays.
Chord chord(const Chord& chord, long long semitones, std::optional<bool> flats);

// Progression text with every chord token moved; spacing, bar lines, repeat marks and line breaks are
// kept exactly, and tokens that are not chords stay as written.
std::string progression(std::string_view text, long long semitones, std::optional<bool> flats);

// The chord marks of one line moved; marks that are not chords stay as written.
std::string chords(std::string_view line, long long semitones, std::optional<bool> flats);

// Sheet text with its key directive and chord marks moved; tab blocks, headings and other directives
// stay. Line count and order never change.
std::string sheet(std::string_view text, long long semitones, std::optional<bool> flats);

} // namespace Transpose

} // namespace fv
