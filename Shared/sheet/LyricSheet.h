// The chord sheet as the rest of the system sees it: text with inline chord marks ("[Am]"), directives in
// braces, section headings, lyric lines and ASCII tab blocks, and its parsed form.
//
// The text is the record; a `LyricSheet` is always derived from it and every edit rewrites the text. A
// line's `id` is its index in the text split at "\n", and every position inside a line counts characters
// (extended grapheme clusters, see text/Text.h), never bytes.
//
// Two character classes are used throughout: *blank* (Unicode space separators and the tab; what
// trimming removes) and *whitespace* (the White_Space property, line breaks included).
#pragma once

#include "notation/Tab.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace fv {

struct Chord;

// A stretch of a lyric line with the chord mark that begins it, if any. Writing each cell's mark (the
// line's characters from `chordStart`, `chordLength` long) and then its `text` gives the line back.
struct LyricCell {
    std::optional<std::string> chord; // the mark's text, trimmed; "[]" gives a present, empty chord
    std::optional<int> chordStart;    // position of the mark's "[" in the line
    int chordLength = 0;              // characters of the mark, brackets included; 0 without a mark
    std::string text;                 // the line's characters this cell covers, marks excluded
    int offset = 0;                   // position in the line where `text` begins

    bool operator==(const LyricCell&) const = default;
};

struct LyricLine {
    struct Section {
        std::string name;
        bool operator==(const Section&) const = default;
    };
    struct Lyric {
        std::vector<LyricCell> cells;
        bool operator==(const Lyric&) const = default;
    };
    struct Tab {
        TabBlock block;
        bool operator==(const Tab&) const = default;
    };
    struct Blank {
        bool operator==(const Blank&) const = default;
    };
    using Kind = std::variant<Section, Lyric, Tab, Blank>;

    int id = 0; // index of the text line where this line starts
    Kind kind = Blank{};

    // The payload of one kind, or null when the line is of another kind.
    const std::string* section() const;
    const std::vector<LyricCell>* cells() const;
    const TabBlock* tab() const;
    bool isBlank() const { return std::holds_alternative<Blank>(kind); }

    bool operator==(const LyricLine&) const = default;
};

struct LyricSheet {
    std::optional<std::string> title;    // first non-empty "title"/"t" directive
    std::optional<std::string> artist;   // first non-empty "artist" directive
    std::optional<std::string> subtitle; // first non-empty "subtitle"/"st" directive
    std::optional<std::string> key;      // first non-empty "key" directive, as written
    std::optional<int64_t> capo;         // first "capo" directive whose value is a decimal integer
    std::vector<LyricLine> lines;        // in text order

    LyricSheet() = default;
    // Parses sheet text. Never fails: text that fits no rule becomes lyric lines, malformed directives
    // vanish. Expects "\n" line ends (see `normalize`).
    explicit LyricSheet(std::string_view text);

    // The distinct chords of the chord marks, first seen first; marks that are no chord are skipped.
    std::vector<Chord> chords() const;

    bool operator==(const LyricSheet&) const = default;

    // ---- Recognisers shared by the reader, the writer, transposition and the edits.

    struct Directive {
        std::string name; // lower case, without a "-selector" suffix
        std::string value;
        bool operator==(const Directive&) const = default;
    };
    // One directive line: "{name: value}", "{name value}" or "{name}".
    static std::optional<Directive> directive(std::string_view line);

    // The label a directive value carries: the quoted text after `label="`, empty when some other
    // `key="..."` is given, else the whole value.
    static std::string label(std::string_view value);

    // The heading a grid directive's value names ("1+4x2+4 Intro" names "Intro"; "4x4" names nothing).
    static std::string gridLabel(std::string_view value);

    // The heading's name when the trimmed line is a section heading: "[Chorus]", "【副歌】", "Verse 2:",
    // or a bare known section word ("Chorus", "主歌一", "サビ"). "[Am]" is a chord, not a heading.
    static std::optional<std::string> sectionName(std::string_view trimmedLine);

    // A known section word (English, Chinese or Japanese), optionally numbered ("Verse 2", "副歌 A").
    static bool isSectionLabel(std::string_view text);

    // Splits one lyric line into cells: Latin text into words with their trailing spaces, every CJK
    // character into a cell of its own, and a new cell at every chord mark.
    static std::vector<LyricCell> cells(std::string_view line);

    // Line-end, tab and chord-over-lyrics clean-up: CR LF and CR become LF, a tab four spaces, a line of
    // chord names over a lyric line is merged into it as inline marks, a chord line standing alone
    // becomes marks joined by two spaces, and trailing blank lines go.
    static std::string normalize(std::string_view text);

    // ---- Edits. Each takes the whole text and returns the new text; a bad line, a stale cell or a
    // position inside a mark gives the text unchanged (or the stated fallback). Lines are split and
    // joined at "\n", so everything outside the touched lines stays byte for byte.

    // Changes the chord of a cell, or removes its mark when `chord` is absent or empty.
    static std::string setChord(const std::optional<std::string>& chord, int line, const LyricCell& cell,
                                std::string_view text);

    // Puts a chord on the character at `at` (replacing a chord already there); nothing lands inside a
    // mark.
    static std::string placeChord(std::string_view chord, int line, int at, std::string_view text);

    // Moves the chord of `source` to a character of `toLine`.
    static std::string moveChord(int fromLine, const LyricCell& source, int toLine, int at,
                                 std::string_view text);

    // Replaces the tab block that starts at `line` with `block`, or deletes it when `block` is absent.
    static std::string setTab(const std::optional<TabBlock>& block, int line, std::string_view text);

    // Inserts a tab block after `after` (after the whole block when that line starts one), or at the end.
    struct Added {
        std::string text;
        int line = 0; // where the block's first line went
        bool operator==(const Added&) const = default;
    };
    static Added addTab(const TabBlock& block, std::optional<int> after, std::string_view text);

    // For each cell the extra width to leave after its text so that its chord fits above the line: a
    // chord first uses the room over the chordless cells after it, then widens its own cell.
    static std::vector<double> chordSlots(const std::vector<LyricCell>& cells,
                                          const std::function<double(std::string_view)>& textWidth,
                                          const std::function<double(std::string_view)>& chordWidth);
};

// Whether `chord`, written as it is, stays one whole mark of one line ("[" + chord + "]"). Line breaks and
// other control characters split or corrupt lines, brackets and braces make marks and directives, and a
// character that joins the bracket beside it leaves the mark unclosed.
bool fitsChordMark(std::string_view chord);

// The sheet text split at every "\n" (the empty text is one empty line) and joined back.
std::vector<std::string> splitLines(std::string_view text);
std::string joinLines(const std::vector<std::string>& lines);

} // namespace fv

template <> struct std::hash<fv::LyricCell> {
    std::size_t operator()(const fv::LyricCell& c) const noexcept;
};
template <> struct std::hash<fv::LyricLine> {
    std::size_t operator()(const fv::LyricLine& l) const noexcept;
};
template <> struct std::hash<fv::LyricSheet> {
    std::size_t operator()(const fv::LyricSheet& s) const noexcept;
};
