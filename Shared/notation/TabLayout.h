// Where engraved tab goes: a block cut into systems, the measures of one system, the shape of every mark
// as paths and texts, the words line with its dashed runs, and the cell under a point.
//
// Every measure is a multiple of the drawing size. Positions inside a system are given in two spaces:
// the canvas of the system (origin at its top left) for the string lines and their names, and the marks'
// space, in which column k starts at x = k × column width; a painter clips to `TabSystem::clip` and shifts
// by `TabSystem::shift` before drawing the marks, the cursor and the words.
#pragma once

#include "notation/Tab.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace fv {

enum class TabFont { name, fret, markLetter, words };
enum class TabInk { text, secondary, accent, background };

struct TabRect {
    double x = 0, y = 0, width = 0, height = 0;
    bool operator==(const TabRect&) const = default;
};

struct TabPath {
    struct Op {
        enum class Kind { move, line, quad, close };
        Kind kind = Kind::move;
        double x = 0, y = 0;   // the end point
        double cx = 0, cy = 0; // quad: the control point
        bool operator==(const Op&) const = default;
    };
    std::vector<Op> ops;

    TabPath& move(double x, double y);
    TabPath& line(double x, double y);
    TabPath& quad(double cx, double cy, double x, double y);
    TabPath& close();
    bool operator==(const TabPath&) const = default;
};

// A path stroked (or filled) in one ink.
struct TabStroke {
    TabPath path;
    TabInk ink = TabInk::text;
    double opacity = 1;
    double width = 1;
    bool fill = false;
    bool dashed = false; // 3 on, 3 off, butt caps, miter joins
};

// A text centred on (x, y), or with its leading edge at x and centred on y.
struct TabText {
    std::string text;
    TabFont font = TabFont::fret;
    TabInk ink = TabInk::text;
    double x = 0, y = 0;
    bool centred = true;
    bool localized = false;       // the text is an English word of the interface, shown translated
    std::optional<TabRect> patch; // filled with the background before the text
};

using TabPiece = std::variant<TabStroke, TabText>;

// One system as drawn.
struct TabSystem {
    ColumnRange range;
    double top = 0; // y of the canvas in the whole view
    double width = 0, height = 0;
    std::vector<TabStroke> strings; // canvas space
    std::vector<TabText> names;     // canvas space
    TabRect clip;                   // canvas space
    double shift = 0;               // marks' space -> canvas space
    std::optional<TabRect> cursor;  // marks' space; rounded by `kCursorRadius`
    std::vector<TabPiece> marks;    // marks' space, in drawing order
    std::vector<TabPiece> words;    // marks' space
};

// The words line read into what it shows.
struct TabWordsItem {
    enum class Kind { word, run };
    Kind kind = Kind::word;
    int start = 0; // column
    int stop = 0;  // word: the column after it; run: the column that stopped it (the row length at the end)
    std::string text;  // word only
    bool tick = false; // run: stopped at "|"
    bool operator==(const TabWordsItem&) const = default;
};
std::vector<TabWordsItem> tabWords(const text::Chars& above);

// The label a bend of `semitones` shows ("½", "full", "1½", "2", or the number); empty for none or 0.
std::string tabBendLabel(std::optional<int> semitones);

class TabLayout {
public:
    // Measures a text in one of the fonts, in points.
    using Measure = std::function<double(std::string_view text, TabFont font)>;

    static constexpr double kCursorRadius = 3;

    // `size` below 1 (or not finite) counts as 1.
    TabLayout(TabBlock block, double size, double width, bool showsCursor);

    const TabBlock& block() const { return block_; }

    double size() const { return size_; }
    int strings() const { return strings_; }
    double labelWidth() const { return labelWidth_; }
    double column() const { return column_; }
    double spacing() const { return spacing_; }
    double top() const { return top_; }
    double height() const { return height_; } // one system
    double gap() const { return 0.5 * size_; }
    int columnsPerSystem() const { return perSystem_; }
    const std::vector<ColumnRange>& systems() const { return systems_; }
    const std::vector<TabItem>& items(int row) const { return items_[static_cast<std::size_t>(row)]; }

    double stringY(int row) const { return top_ + row * spacing_; }
    double systemTop(int index) const { return index * (height_ + gap()); }
    double systemWidth(const ColumnRange& range) const;
    // The whole view: the widest system and every system stacked.
    double totalWidth() const;
    double totalHeight() const;

    // The cell under a point of the view.
    TabCursor cursor(double x, double y) const;
    // The system that shows the cursor; none when it lies in none.
    std::optional<int> systemOf(const TabCursor& cursor) const;

    // The system `index` ready to paint; `measure` sizes the texts that need a patch and the words.
    TabSystem system(int index, const std::optional<TabCursor>& cursor, const Measure& measure) const;

private:
    void drawMark(std::vector<TabPiece>& out, int row, std::size_t index, const Measure& measure) const;
    void drawWords(std::vector<TabPiece>& out, const Measure& measure) const;

    TabBlock block_;
    double size_ = 1;
    int strings_ = 0;
    double labelWidth_ = 2, column_ = 1, spacing_ = 1, top_ = 0, height_ = 0;
    int perSystem_ = 8;
    std::vector<ColumnRange> systems_;
    std::vector<std::vector<TabItem>> items_;
};

} // namespace fv
