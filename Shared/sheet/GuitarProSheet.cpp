// One track of a Guitar Pro song as a chord-and-tab sheet.
#include "gp/GPSong.h"
#include "notation/Chord.h"
#include "notation/Tab.h"
#include "sheet/LyricSheet.h"
#include "sheet/SheetFile.h"
#include "text/Text.h"

#include <unicode/utf8.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace fv {
namespace {

constexpr std::size_t kSystemWidth = 76;    // columns of bars in one tab system
constexpr int kRestRun = 4;                 // empty bars in a row that make a rest line
constexpr std::size_t kBeatTextLength = 24; // characters of a beat's text
constexpr int64_t kSearchBeats = 16;        // beats looked at before the next-note search stops at a bar end

bool isControlOrLineBreak(UChar32 c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029;
}

// A text from the file kept to one sheet line: control characters and line breaks become spaces, and
// each ASCII character of `from` becomes the one at the same place in `to`, so the text cannot end the
// directive or chord mark it is written into.
std::string oneLine(std::string_view s, std::string_view from, std::string_view to) {
    std::string out;
    out.reserve(s.size());
    const auto n = static_cast<int32_t>(std::min<std::size_t>(s.size(), INT32_MAX));
    int32_t i = 0;
    while (i < n) {
        const int32_t start = i;
        UChar32 c;
        U8_NEXT(s.data(), i, n, c);
        if (c < 0) {
            out += "\uFFFD";
        } else if (isControlOrLineBreak(c)) {
            out += ' ';
        } else if (const std::size_t k = c < 0x80 ? from.find(char(c)) : std::string_view::npos;
                   k != std::string_view::npos) {
            out += to[k];
        } else {
            out.append(s.data() + start, static_cast<std::size_t>(i - start));
        }
    }
    return out;
}

// A header or comment directive's value.
std::string directiveValue(std::string_view s) {
    return std::string(text::trimWhiteSpace(oneLine(s, "}", ")")));
}

std::string noteName(int midi) {
    static constexpr std::array<const char*, 12> names = {"C",  "C#", "D",  "Eb", "E",  "F",
                                                          "F#", "G",  "Ab", "A",  "Bb", "B"};
    return names[static_cast<std::size_t>(((midi % 12) + 12) % 12)];
}

bool isStandardTuning(const std::vector<int>& strings) {
    static const std::vector<int> guitar = {64, 59, 55, 50, 45, 40};
    static const std::vector<int> bass = {43, 38, 33, 28};
    static const std::vector<int> ukulele = {69, 64, 60, 67};
    return strings == guitar || strings == bass || strings == ukulele;
}

// The string names of the tab block; standard guitar tuning gives e B G D A E.
std::vector<std::string> labels(const std::vector<int>& strings) {
    std::vector<std::string> out;
    out.reserve(strings.size());
    for (int midi : strings)
        out.push_back(noteName(midi));
    if (out.size() >= 2 && out.front() == out.back()) out.front() = text::toLower(out.front());
    return out;
}

// The chord written over a beat, as the sheet and the progression name it; none when it names no chord.
std::optional<std::string> chordName(const GPBeat& beat) {
    if (!beat.chord) return std::nullopt;
    const std::optional<Chord> chord = Chord::parse(*beat.chord);
    if (!chord) return std::nullopt;
    return oneLine(chord->text(), "[]", "()");
}

std::string joined(const std::vector<std::string>& parts, std::string_view separator) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) out += separator;
        out += parts[i];
    }
    return out;
}

// One bar of one track as text: a row per string (all ASCII, all equally long), the words above them,
// its chords without immediate repeats, and whether any note was written.
struct BarText {
    std::vector<std::string> rows;
    text::Chars above;
    std::vector<std::string> chords;
    bool isEmpty = true;

    std::size_t width() const { return rows.empty() ? 0 : rows.front().size(); }
};

// Writes `words` on a words line at `column`, but always at least one space after what is there.
void write(text::Chars& line, const text::Chars& words, int64_t column) {
    const auto length = static_cast<int64_t>(line.size());
    const int64_t target = line.empty() ? std::max<int64_t>(column, 0) : std::max(column, length + 1);
    line.insert(line.end(), static_cast<std::size_t>(target - length), " ");
    line.insert(line.end(), words.begin(), words.end());
}

void write(text::Chars& line, std::string_view words, int64_t column) {
    write(line, text::characters(words), column);
}

// Halves away from zero, kept within [lo, hi]; NaN gives lo.
int64_t roundedWithin(double x, int64_t lo, int64_t hi) {
    const double r = std::round(x);
    if (!(r >= double(lo))) return lo;
    if (r > double(hi)) return hi;
    return static_cast<int64_t>(r);
}

// Renders the bars of one track.
class TrackText {
public:
    TrackText(const GPSong& song, const GPTrack& track)
        : song_(song), track_(track), strings_(static_cast<int>(track.strings.size())) {
        // Where each string is next played, bar by bar, and how many beats come before each bar: the
        // next-note search then costs a lookup instead of a walk.
        firstOnString_.resize(static_cast<std::size_t>(strings_) + 1);
        std::vector<int64_t> lastBar(static_cast<std::size_t>(strings_) + 1, -1);
        beatsBefore_.reserve(track.bars.size() + 1);
        beatsBefore_.push_back(0);
        for (std::size_t b = 0; b < track.bars.size(); ++b) {
            for (const GPBeat& beat : track.bars[b])
                for (const GPNote& note : beat.notes) {
                    if (!onTrack(note)) continue;
                    const auto s = static_cast<std::size_t>(note.string);
                    if (lastBar[s] == int64_t(b)) continue;
                    lastBar[s] = int64_t(b);
                    firstOnString_[s].push_back({b, &note});
                }
            beatsBefore_.push_back(beatsBefore_.back() + int64_t(track.bars[b].size()));
        }
    }

    BarText bar(std::size_t b) const {
        const GPBarHeader* header = b < song_.bars.size() ? &song_.bars[b] : nullptr;
        const std::vector<GPBeat>& beats = track_.bars[b];
        BarText out;
        out.rows.assign(static_cast<std::size_t>(strings_), header && header->repeatOpen ? ":" : "-");
        if (header) {
            std::string endings;
            for (int ending : header->endings)
                endings += std::to_string(ending) + ".";
            out.above = text::characters(endings);
        }

        const auto next = nextInBar(beats);
        bool palmMuteRun = false, letRingRun = false;
        for (std::size_t i = 0; i < beats.size(); ++i) {
            const GPBeat& beat = beats[i];
            const auto column = static_cast<int64_t>(out.width());
            if (const auto name = chordName(beat); name && (out.chords.empty() || out.chords.back() != *name))
                out.chords.push_back(*name);
            if (beat.text) {
                const std::string words(text::trimWhiteSpace(oneLine(*beat.text, "[]", "()")));
                if (!words.empty()) {
                    text::Chars chars = text::characters(words);
                    if (chars.size() > kBeatTextLength) chars.resize(kBeatTextLength);
                    write(out.above, chars, column);
                }
            }

            bool anyPlaying = false, allPalmMuted = true, anyLetRing = false;
            for (const GPNote& note : beat.notes) {
                if (note.tied) continue;
                anyPlaying = true;
                allPalmMuted = allPalmMuted && note.palmMute;
                anyLetRing = anyLetRing || note.letRing;
            }
            if (anyPlaying) {
                if (allPalmMuted && !palmMuteRun) write(out.above, "PM", column);
                palmMuteRun = allPalmMuted;
                if (anyLetRing && !letRingRun) write(out.above, "let ring", column);
                letRingRun = anyLetRing;
            }

            std::vector<std::string> cells(static_cast<std::size_t>(strings_));
            for (std::size_t k = 0; k < beat.notes.size(); ++k) {
                const GPNote& note = beat.notes[k];
                if (note.tied || !onTrack(note)) continue;
                const GPNote* following =
                    next[i][k] ? next[i][k] : nextAfterBar(b, beats.size() - i - 1, note.string);
                std::optional<int64_t> nextFret;
                if (following && !following->tied) nextFret = following->fret;
                cells[static_cast<std::size_t>(note.string - 1)] = mark(note, nextFret);
                out.isEmpty = false;
            }
            std::size_t cellWidth = 0;
            for (const std::string& cell : cells)
                cellWidth = std::max(cellWidth, cell.size());
            // Marks of three characters or more get as many dashes as they are wide, less one, so that
            // a row of them stays mostly dashes and reads back as a tab row.
            const auto pad = std::max(static_cast<std::size_t>(roundedWithin(beat.duration * 4, 1, 8)),
                                      cellWidth > 2 ? cellWidth - 1 : 1);
            for (std::size_t r = 0; r < out.rows.size(); ++r) {
                out.rows[r] += cells[r];
                out.rows[r].append(cellWidth - cells[r].size() + pad, '-');
            }
        }
        if (beats.empty())
            for (std::string& row : out.rows)
                row.append(8, '-');

        if (header && header->repeatCount >= 1) {
            for (std::string& row : out.rows)
                row.back() = ':';
            if (header->repeatCount >= 3) {
                const std::string count = "x" + std::to_string(header->repeatCount);
                write(out.above, count, std::max<int64_t>(int64_t(out.width()) - int64_t(count.size()), 0));
            }
        }
        for (std::string& row : out.rows)
            row += '|';
        return out;
    }

private:
    bool onTrack(const GPNote& note) const { return note.string >= 1 && note.string <= strings_; }

    // For each beat and each of its notes on the track's strings, the first note on the same string in a
    // later beat of the bar; null when there is none in the bar.
    std::vector<std::vector<const GPNote*>> nextInBar(const std::vector<GPBeat>& beats) const {
        std::vector<std::vector<const GPNote*>> out(beats.size());
        std::vector<const GPNote*> ahead(static_cast<std::size_t>(strings_) + 1, nullptr);
        for (std::size_t i = beats.size(); i-- > 0;) {
            const std::vector<GPNote>& notes = beats[i].notes;
            out[i].assign(notes.size(), nullptr);
            for (std::size_t k = 0; k < notes.size(); ++k)
                if (onTrack(notes[k])) out[i][k] = ahead[static_cast<std::size_t>(notes[k].string)];
            for (std::size_t k = notes.size(); k-- > 0;)
                if (onTrack(notes[k])) ahead[static_cast<std::size_t>(notes[k].string)] = &notes[k];
        }
        return out;
    }

    // The first note on `string` in the bars after bar `b`, looking into a further bar only while fewer
    // than kSearchBeats beats have been looked at; `seen` beats of bar `b` were looked at already.
    const GPNote* nextAfterBar(std::size_t b, std::size_t seen, int string) const {
        const auto& bars = firstOnString_[static_cast<std::size_t>(string)];
        const auto found =
            std::upper_bound(bars.begin(), bars.end(), b,
                             [](std::size_t bar, const auto& entry) { return bar < entry.first; });
        if (found == bars.end()) return nullptr;
        const int64_t looked = int64_t(seen) + beatsBefore_[found->first] - beatsBefore_[b + 1];
        return looked < kSearchBeats ? found->second : nullptr;
    }

    static std::string mark(const GPNote& note, std::optional<int64_t> nextFret) {
        const int64_t fret = note.fret;
        std::string m;
        if (note.dead)
            m = "x";
        else if (note.harmonic)
            m = "<" + std::to_string(fret) + ">";
        else if (note.ghost)
            m = "(" + std::to_string(fret) + ")";
        else
            m = std::to_string(fret);

        using Slide = GPNote::Slide;
        if (note.slide == Slide::inFromBelow)
            m = "/" + m;
        else if (note.slide == Slide::inFromAbove)
            m = "\\" + m;
        if (note.tapped) m = "t" + m;

        if (note.bend && !note.dead) {
            const int64_t semitones = roundedWithin(*note.bend, -1'000'000, 1'000'000);
            m += semitones >= 1 ? "b" + std::to_string(fret + semitones) : "b";
            if (note.release) m += "r";
        }
        const int64_t towards = nextFret.value_or(fret + 1);
        if (note.legato) m += towards < fret ? "p" : "h";
        if (note.slide == Slide::toNext)
            m += towards < fret ? "\\" : "/";
        else if (note.slide == Slide::outDown)
            m += "\\";
        else if (note.slide == Slide::outUp)
            m += "/";
        if (note.vibrato) m += "~";
        return m;
    }

    const GPSong& song_;
    const GPTrack& track_;
    int strings_;
    // Per string number: the bars that play it, ascending, each with the first note on it there.
    std::vector<std::vector<std::pair<std::size_t, const GPNote*>>> firstOnString_;
    std::vector<int64_t> beatsBefore_; // beats of the bars before bar b; one entry more than bars
};

// The progression of a track's chord names: a bar's names joined by spaces, "%" for a bar that repeats
// the one before, four bars a line.
std::optional<std::string> progression(const GPSong& song, const GPTrack& preferred) {
    const GPTrack* track = preferred.hasChords() ? &preferred : nullptr;
    for (std::size_t i = 0; !track && i < song.tracks.size(); ++i)
        if (song.tracks[i].hasChords()) track = &song.tracks[i];
    if (!track) return std::nullopt;

    std::vector<std::string> entries;
    std::optional<std::vector<std::string>> previous;
    for (const std::vector<GPBeat>& bar : track->bars) {
        std::vector<std::string> names;
        for (const GPBeat& beat : bar)
            if (const auto name = chordName(beat); name && (names.empty() || names.back() != *name))
                names.push_back(*name);
        if (!names.empty()) {
            if (previous && names == *previous) {
                entries.push_back("%");
            } else {
                entries.push_back(joined(names, " "));
                previous = std::move(names);
            }
        } else if (previous) {
            entries.push_back("%");
        }
    }
    while (!entries.empty() && entries.back() == "%")
        entries.pop_back();
    if (entries.empty()) return std::nullopt;

    std::string out;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (i > 0) out += i % 4 == 0 ? "\n" : " | ";
        out += entries[i];
    }
    return out;
}

std::optional<int> beatsPerBar(const GPBarHeader& first) {
    switch (first.numerator) {
    case 2:
    case 4:
    case 6:
        return first.numerator;
    case 3:
        return first.denominator == 4 || first.denominator == 8 ? std::optional<int>(3) : std::nullopt;
    case 12:
        return first.denominator == 8 ? std::optional<int>(4) : std::nullopt;
    default:
        return std::nullopt;
    }
}

} // namespace

ImportedSheet GPSong::sheet(int trackIndex) const {
    if (trackIndex < 0 || std::size_t(trackIndex) >= tracks.size()) return {};
    const GPTrack& track = tracks[std::size_t(trackIndex)];

    std::vector<std::string> lines;
    if (const std::string t = directiveValue(title); !t.empty()) lines.push_back("{title: " + t + "}");
    if (const std::string a = directiveValue(artist); !a.empty()) lines.push_back("{artist: " + a + "}");
    if (track.capo > 0) lines.push_back("{capo: " + std::to_string(track.capo) + "}");
    std::vector<std::string> about;
    if (const std::string name = directiveValue(track.name); !name.empty() && fretted().size() > 1)
        about.push_back(name);
    if (!track.strings.empty() && !isStandardTuning(track.strings)) {
        std::vector<std::string> names;
        for (auto s = track.strings.rbegin(); s != track.strings.rend(); ++s)
            names.push_back(noteName(*s));
        about.push_back(joined(names, " "));
    }
    if (!about.empty()) lines.push_back("{comment: " + joined(about, " \u00B7 ") + "}");
    if (!lines.empty()) lines.emplace_back();

    const TrackText render(*this, track);
    const std::size_t count = track.bars.size();
    std::vector<BarText> barTexts;
    barTexts.reserve(count);
    for (std::size_t b = 0; b < count; ++b)
        barTexts.push_back(render.bar(b));
    const std::vector<std::string> names = labels(track.strings);

    const auto marker = [&](std::size_t b) -> const std::string* {
        if (b >= bars.size() || !bars[b].marker || bars[b].marker->empty()) return nullptr;
        return &*bars[b].marker;
    };
    const auto restStarts = [&](std::size_t b) {
        if (b + kRestRun > count) return false;
        for (std::size_t k = b; k < b + kRestRun; ++k)
            if (!barTexts[k].isEmpty) return false;
        return true;
    };

    std::size_t b = 0;
    while (b < count) {
        if (const std::string* m = marker(b)) lines.push_back("{comment: " + oneLine(*m, "}", ")") + "}");

        if (restStarts(b)) {
            std::size_t end = b + 1;
            while (end < count && barTexts[end].isEmpty && !marker(end))
                ++end;
            const std::size_t run = end - b;
            lines.push_back(run == 1 ? "(1 bar rest)" : "(" + std::to_string(run) + " bars rest)");
            lines.emplace_back();
            b = end;
            continue;
        }

        std::size_t end = b + 1;
        std::size_t width = barTexts[b].width();
        while (end < count && width + barTexts[end].width() <= kSystemWidth && !marker(end) &&
               !restStarts(end)) {
            width += barTexts[end].width();
            ++end;
        }

        std::vector<std::string> chordTexts;
        for (std::size_t k = b; k < end; ++k) {
            std::vector<std::string> marks;
            for (const std::string& chord : barTexts[k].chords)
                marks.push_back("[" + chord + "]");
            chordTexts.push_back(joined(marks, " "));
        }
        while (!chordTexts.empty() && chordTexts.back().empty())
            chordTexts.pop_back();
        if (!chordTexts.empty()) {
            std::string chordLine = joined(chordTexts, " | ");
            // One chord alone whose quality the reader does not know would read as a heading "[Name]":
            // the bar line after it keeps it a chord line.
            if (LyricSheet::sectionName(chordLine)) chordLine += " |";
            lines.push_back(std::move(chordLine));
        }

        TabBlock block;
        block.labels = names;
        std::vector<std::string> rows(track.strings.size());
        int64_t column = 0;
        for (std::size_t k = b; k < end; ++k) {
            const BarText& bar = barTexts[k];
            for (std::size_t r = 0; r < rows.size(); ++r)
                rows[r] += bar.rows[r];
            const bool hasWords = std::any_of(bar.above.begin(), bar.above.end(),
                                              [](const std::string& c) { return c != " "; });
            if (hasWords) write(block.above, bar.above, column);
            column += int64_t(bar.width());
        }
        const std::size_t firstRow = rows.empty() ? 0 : rows.front().size();
        const std::size_t full = std::max(firstRow, block.above.size());
        block.rows.reserve(rows.size());
        for (std::string& row : rows) {
            row.resize(std::max(row.size(), full), ' ');
            text::Chars chars;
            chars.reserve(row.size());
            for (char c : row)
                chars.emplace_back(1, c);
            block.rows.push_back(std::move(chars));
        }
        if (firstRow > block.above.size()) block.above.resize(full, " ");
        for (std::string& line : block.text())
            lines.push_back(std::move(line));
        lines.emplace_back();
        b = end;
    }

    while (!lines.empty() && lines.back().empty())
        lines.pop_back();

    ImportedSheet out;
    out.text = joined(lines, "\n");
    out.textWithoutGrid = out.text;
    out.progression = progression(*this, track);
    if (tempo >= 20 && tempo <= 400) out.bpm = tempo;
    if (!bars.empty()) out.beatsPerBar = beatsPerBar(bars.front());
    return out;
}

} // namespace fv
