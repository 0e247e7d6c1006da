// ASCII tab blocks: one text line per string ("e|---0---|"), optionally with a words line above.
//
// Columns are zero-based indices into a row's characters (user-perceived characters, see text/Text.h).
#pragma once

#include "text/Text.h"

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace fv {

struct Tuning;

// One mark of a tab row with where it starts and how many columns it takes.
struct TabItem {
    struct Mark {
        enum class Kind {
            note,
            ghost,
            harmonic,
            dead,
            hammer,
            pull,
            slideUp,
            slideDown,
            slide,
            tap,
            bend,
            release,
            vibrato,
            bar,
            other
        };
        Kind kind = Kind::other;
        // note, ghost, harmonic: the fret (always present); bend: the semitones up from the fret before it
        // (absent when unknown); release: the fret released to (absent when not written).
        std::optional<int> value;
        std::string character; // other: the character itself; empty for every other kind

        static Mark note(int fret) { return {Kind::note, fret, {}}; }
        static Mark ghost(int fret) { return {Kind::ghost, fret, {}}; }
        static Mark harmonic(int fret) { return {Kind::harmonic, fret, {}}; }
        static Mark bend(std::optional<int> semitones) { return {Kind::bend, semitones, {}}; }
        static Mark release(std::optional<int> fret) { return {Kind::release, fret, {}}; }
        static Mark of(Kind kind) { return {kind, std::nullopt, {}}; }
        static Mark other(std::string character) { return {Kind::other, std::nullopt, std::move(character)}; }

        // True for note, ghost and harmonic: the marks that carry a sounding fret.
        bool isFretted() const { return kind == Kind::note || kind == Kind::ghost || kind == Kind::harmonic; }

        bool operator==(const Mark&) const = default;
    };

    Mark mark;
    int column = 0;
    int width = 1;

    bool operator==(const TabItem&) const = default;
};

// A half-open range of columns [lower, upper).
struct ColumnRange {
    int lower = 0;
    int upper = 0;
    bool operator==(const ColumnRange&) const = default;
};

// Where the tab editor types: a string row (0 is the top string; a negative row is the words line above
// the strings) and a column.
struct TabCursor {
    int row = 0;
    int column = 0;
    bool operator==(const TabCursor&) const = default;
};

// One block of tab. After `read` (and after every edit) all rows are equally long (the width), and `above`
// is empty or exactly as long as the rows.
struct TabBlock {
    std::vector<std::string> labels; // string names before each row, top row first ("e", "B", "Eb", or "")
    std::vector<text::Chars> rows;   // one per string, top string first: the characters after the bar
    text::Chars above;               // the words line over the strings, column-aligned; empty when none
    int sourceLines = 0;             // text lines read, the words line included; 0 when not read from text

    // One recognised tab line: its string name, its body (after the bar, or from the first dash, without
    // trailing spaces) and the character position where the body starts.
    struct Line {
        std::string label;
        text::Chars body;
        int offset = 0;
        bool operator==(const Line&) const = default;
    };

    // Recognises a tab line: optional spaces, an optional string name (a note letter, possibly with one
    // sign), "|", ":" or "-", then a body of at least three dashes, dashes at least a third of it, and only
    // tab characters besides. None for anything else.
    static std::optional<Line> split(std::string_view line);

    // The block that starts at `lines[at]`: 3 to 12 consecutive tab lines, optionally preceded by a words
    // line (starting with a space, no "[", not blank). None when there is no block there or `at` is
    // outside the lines.
    static std::optional<TabBlock> read(std::span<const std::string> lines, std::size_t at);

    // The block written back as sheet lines: the words line (when it has words) indented past the labels,
    // then "label|row" per string with the labels padded so the bars line up.
    std::vector<std::string> text() const;

    // The number of columns (the longest row; 0 without rows).
    int width() const;

    // `above` holds something other than spaces.
    bool hasAbove() const;

    // The marks of one row, left to right. Empty for a row outside the block.
    std::vector<TabItem> items(int row) const;

    // Every row has "|" at the column; false outside the block or without rows.
    bool isBar(int column) const;

    // How the block is cut into lines of drawing at most `limit` columns wide (a limit below 8 counts as
    // 8), preferring to cut after a bar line, then after a column of dashes.
    std::vector<ColumnRange> systems(int limit) const;

    // Where the cursor lands when jumping a bar forward (just after the next bar at or after `column`, at
    // most the last column) or back (the start of the bar before; 0 when none).
    int barStart(int column, bool forward) const;

    // A blank block for a tuning (standard guitar when the tuning has no strings): one row per string,
    // highest string on top, "----------------|" each.
    static TabBlock empty(const Tuning& tuning);

    // For the editing operations: the right-most note, ghost or harmonic of `row` that ends exactly at
    // `column`. None when there is none or the row is outside the block.
    std::optional<TabItem> noteBefore(int column, int row) const;

    // The tab character set besides "-": digits, "hpbrtsx" in either case, "/", "\", "~", "<", ">", "(",
    // ")", "|", "^", "=", "*", ".", ":" and the space.
    static bool isTabMark(std::string_view character);

    // ---- Editing. Every operation keeps the rows equally long and `above` empty or as long as the rows.
    // Columns are 0 or more; a negative column is refused (type) or ignored.

    // Types one character at the cursor and moves it one column on; false (cursor unmoved) for a row past
    // the last string or a character a string row does not take. On a string row a space becomes "-",
    // "HPBRTSX" become lower case, "|" is drawn across every string, and typing over a bar line clears
    // the whole bar first. The words line takes any character but a line break. The block is first padded
    // to the cursor, and afterwards always has a column after it.
    bool type(std::string_view character, TabCursor& cursor);

    // Clears the cell at the cursor ("-", a space on the words line); a bar column clears on every string.
    void clear(const TabCursor& cursor);

    // Inserts a "-" column at `column` (padding the block to it first).
    void insertColumn(int column);

    // Removes a column; the last remaining column is never removed.
    void removeColumn(int column);

    // Appends an empty bar: 16 dashes and a bar line.
    void appendBar();

    // Types a bend after the fret before the cursor: "b" and the target fret ("7" + 2 semitones: "b9"),
    // or "b" alone when no fret ends at the cursor.
    void bend(int semitones, TabCursor& cursor);

    // Wraps the plain fret before the cursor in "<" and ">" (inserting columns where the neighbours are not
    // dashes or a bar), or types "<" when there is none.
    void harmonic(TabCursor& cursor);

    // Drops the empty columns after the last bar line; a block without bar lines stays as it is.
    void trim();

    // Pads every row to reach `column` when it lies at or past the end, and a words line to the rows.
    void reach(int column);

    bool operator==(const TabBlock&) const = default;
};

} // namespace fv

template <> struct std::hash<fv::TabCursor> {
    std::size_t operator()(const fv::TabCursor& cursor) const noexcept;
};
template <> struct std::hash<fv::TabItem> { std::size_t operator()(const fv::TabItem& item) const noexcept; };
template <> struct std::hash<fv::TabBlock> {
    std::size_t operator()(const fv::TabBlock& block) const noexcept;
};
