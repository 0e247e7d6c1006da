/*
 * Places one tab block on a canvas as strokes and texts, and maps points back to cells. The
 * constructor fixes the measures from the drawing size, cuts the columns into systems and reads
 * each row into marks; the other methods only read that state. system() assembles one system:
 * string lines, names and cursor itself, then drawMark() for each mark near its columns and
 * drawWords() for the words line. Marks and words use block-wide x positions, which the returned
 * shift and clip bring into the system. cursor() runs the same measures backwards.
 */
#include "notation/TabLayout.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <utility>

namespace fv {
namespace {

using Kind = TabItem::Mark::Kind;

bool isChar(const std::string& c, char want) {
    return c.size() == 1 && c[0] == want;
}

// A neighbour that carries a drawn fret: notes, ghost notes, harmonics and dead notes.
bool isNeighbour(const TabItem& item) {
    return item.mark.isFretted() || item.mark.kind == Kind::dead;
}

// Ink comes last among the defaults, so a caller that wants another ink has to give the opacity
// too.
TabStroke stroke(TabPath path, double width, double opacity = 1, TabInk ink = TabInk::text) {
    TabStroke s;
    s.path = std::move(path);
    s.width = width;
    s.opacity = opacity;
    s.ink = ink;
    return s;
}

TabStroke filled(TabPath path) {
    TabStroke s;
    s.path = std::move(path);
    s.fill = true;
    return s;
}

TabText letter(std::string text, double x, double y) {
    TabText t;
    t.text = std::move(text);
    t.font = TabFont::markLetter;
    t.ink = TabInk::accent;
    t.x = x;
    t.y = y;
    return t;
}

} // namespace

// Each builder call returns the path itself, so a shape can be written as one chain.
TabPath& TabPath::move(double x, double y) {
    if (ops.empty()) ops.reserve(2); // most paths are one move and one line
    ops.push_back({Op::Kind::move, x, y, 0, 0});
    return *this;
}
TabPath& TabPath::line(double x, double y) {
    ops.push_back({Op::Kind::line, x, y, 0, 0});
    return *this;
}
TabPath& TabPath::quad(double cx, double cy, double x, double y) {
    // The arguments give the control point first, while the op stores the end point first.
    ops.push_back({Op::Kind::quad, x, y, cx, cy});
    return *this;
}
TabPath& TabPath::close() {
    ops.push_back({Op::Kind::close, 0, 0, 0, 0});
    return *this;
}

std::string tabBendLabel(std::optional<int> semitones) {
    // An unset, zero or negative bend gets no label, and drawMark() then draws only the arrow.
    if (!semitones || *semitones <= 0) return {};
    switch (*semitones) {
    case 1:
        return "\u00BD";
    case 2:
        return "full";
    case 3:
        return "1\u00BD";
    case 4:
        return "2";
    default:
        // Labels up to 4 count whole tones, so 3 reads 1½; from 5 up the semitone count itself is
        // shown.
        return std::to_string(*semitones);
    }
}

// Splits the words line into words and dashed runs, dropping the spaces between. "A---|" gives the
// word A in columns 0 to 1 and a run from 1 to 4 with a tick; the run's stop is the bar's own
// column.
std::vector<TabWordsItem> tabWords(const text::Chars& above) {
    std::vector<TabWordsItem> out;
    const std::size_t n = above.size();
    std::size_t i = 0;
    while (i < n) {
        const std::string& ch = above[i];
        if (isChar(ch, ' ')) {
            ++i;
            continue;
        }
        if (isChar(ch, '-') || isChar(ch, '|')) {
            std::size_t j = i + 1;
            while (j < n && isChar(above[j], '-'))
                ++j;
            TabWordsItem run{TabWordsItem::Kind::run, int(i), int(j), {}, j < n && isChar(above[j], '|')};
            out.push_back(run);
            // A bar that ended the run is consumed with it, otherwise it would start a run of its
            // own.
            i = run.tick ? j + 1 : j;
            continue;
        }
        // One space inside a word keeps it whole; two spaces, a dash or a bar end it.
        std::size_t j = i;
        // The first character is neither space, dash nor bar, so a word holds at least one column
        // and the outer loop moves on.
        while (j < n) {
            const std::string& c = above[j];
            if (isChar(c, '-') || isChar(c, '|')) break;
            if (isChar(c, ' ') && (j + 1 == n || isChar(above[j + 1], ' '))) break;
            ++j;
        }
        out.push_back({TabWordsItem::Kind::word, int(i), int(j), text::join(above, i, j), false});
        i = j;
    }
    return out;
}

TabLayout::TabLayout(TabBlock block, double size, double width, bool showsCursor) : block_(std::move(block)) {
    const TabBlock& b = block_;
    // All measures below are built on this size, so a bad value is replaced before any of them is
    // computed.
    size_ = std::isfinite(size) && size >= 1 ? size : 1;
    const double s = size_;
    strings_ = int(b.rows.size());
    const bool named = std::any_of(b.labels.begin(), b.labels.end(),
                                   [](const std::string& label) { return !label.empty(); });
    labelWidth_ = named ? 1.6 * s : 2;
    // Column width and string spacing are whole numbers of at least 1, which also keeps the
    // divisions in cursor() valid. Size 20 gives columns of 12 and strings 21 apart.
    column_ = std::max(1.0, std::round(0.6 * s));
    spacing_ = std::max(1.0, std::round(1.05 * s));
    // The taller top makes room for the words line, also when only a cursor might enter it. At
    // size 20 it is 42 instead of 26, and six strings then make a system 16 + 105 + 42 = 163 high.
    top_ = (b.hasAbove() || showsCursor) ? 2.1 * s : 1.3 * s;
    height_ = 0.8 * s + spacing_ * std::max(0, strings_ - 1) + top_;

    const double fit = std::trunc((width - labelWidth_ - 4) / column_);
    // A view 400 wide at size 20 with names leaves (400 - 32 - 4) / 12, so 30 columns. Clamping
    // keeps the conversion to int defined for huge widths, and a width that is not finite falls
    // back to 8.
    perSystem_ = std::isfinite(fit) ? int(std::clamp(fit, double(INT_MIN / 2), double(INT_MAX / 2))) : 8;
    systems_ = b.systems(perSystem_);
    // There is at least one system, even if empty, so cursor() can always index one and
    // totalHeight() counts no negative gap.
    if (systems_.empty()) systems_.push_back({0, 0});

    items_.reserve(b.rows.size());
    for (int r = 0; r < strings_; ++r)
        items_.push_back(b.items(r));
}

double TabLayout::systemWidth(const ColumnRange& range) const {
    return labelWidth_ + column_ * (range.upper - range.lower) + 2;
}

double TabLayout::totalWidth() const {
    double widest = 0;
    for (const ColumnRange& range : systems_)
        widest = std::max(widest, systemWidth(range));
    return widest;
}

double TabLayout::totalHeight() const {
    const auto n = double(systems_.size());
    return n * height_ + (n - 1) * gap();
}

// Every point gives a cell: positions outside the systems are clamped to the nearest one, and the
// gap below a system belongs to that system.
TabCursor TabLayout::cursor(double x, double y) const {
    const int last = int(systems_.size()) - 1;
    const double step = height_ + gap();
    const double index = std::clamp(std::trunc(y / step), 0.0, double(last));
    // A NaN passes through the clamp unchanged and would be undefined as an int, hence the test.
    const int system = std::isfinite(index) ? int(index) : 0;
    const ColumnRange& range = systems_[std::size_t(system)];

    TabCursor out;
    const double at = std::floor((x - labelWidth_) / column_);
    // For an empty system upper - 1 lies below lower; the max keeps the clamp bounds in order.
    const double hi = std::max(range.lower, range.upper - 1);
    out.column = std::isfinite(at) ? int(std::clamp(range.lower + at, double(range.lower), hi)) : range.lower;

    const double y1 = y - system * step;
    // Written as a negation so that NaN also ends in the words line. The first string reaches 0.6
    // of a spacing upwards: at size 20 with the tall top, y below 29.4 is the words line and y =
    // 75 rounds 1.57 to row 2.
    if (strings_ == 0 || !(y1 >= top_ - 0.6 * spacing_)) {
        out.row = -1;
    } else {
        const double row = std::round((y1 - top_) / spacing_);
        out.row = int(std::clamp(row, 0.0, double(strings_ - 1)));
    }
    return out;
}

// Looks only at the column. Ranges are half open, so with systems 0 to 16 and 16 to 30 column 16
// belongs to the second; column 30, just past the end of the block, still counts as the second
// because no system follows.
std::optional<int> TabLayout::systemOf(const TabCursor& cursor) const {
    const int end = block_.rows.empty() ? 0 : int(block_.rows.front().size());
    for (std::size_t i = 0; i < systems_.size(); ++i) {
        const ColumnRange& r = systems_[i];
        if ((r.lower <= cursor.column && cursor.column < r.upper) ||
            (cursor.column == r.upper && r.upper == end))
            return int(i);
    }
    return std::nullopt;
}

TabSystem TabLayout::system(int index, const std::optional<TabCursor>& cursor, const Measure& measure) const {
    // An index outside the systems throws std::out_of_range, a negative one included, since it
    // turns into a huge unsigned value.
    const ColumnRange range = systems_.at(std::size_t(index));
    const int L = range.lower, U = range.upper;
    const double s = size_, c = column_;

    TabSystem out;
    out.range = range;
    out.top = systemTop(index);
    out.width = systemWidth(range);
    out.height = height_;

    out.strings.reserve(std::size_t(std::max(strings_, 0)));
    out.names.reserve(std::size_t(std::max(strings_, 0)));
    for (int i = 0; i < strings_; ++i) {
        const double y = stringY(i);
        out.strings.push_back(
            stroke(TabPath().move(labelWidth_, y).line(labelWidth_ + c * (U - L), y), 1, 0.28));
        // There may be fewer labels than strings; the rest stay unnamed.
        const std::string label = std::size_t(i) < block_.labels.size() ? block_.labels[std::size_t(i)] : "";
        if (label.empty()) continue;
        TabText name;
        name.text = label;
        name.font = TabFont::name;
        name.ink = TabInk::secondary;
        name.x = 0.42 * labelWidth_;
        name.y = y;
        out.names.push_back(std::move(name));
    }
    out.clip = {labelWidth_ - 1, 0, c * (U - L) + 1.5, height_};
    // Puts column L right after the names: with names 32 wide, columns of 12 and L = 30 the shift
    // is -328, and x = 360 lands on 32.
    out.shift = labelWidth_ - L * c;

    if (cursor && systemOf(*cursor) == index) {
        // Row -1 centres the cursor on the height where drawWords() writes, so the two values must
        // change together.
        const double centre = cursor->row < 0 ? 0.6 * s : top_ + cursor->row * spacing_;
        const double h = spacing_;
        out.cursor = TabRect{cursor->column * c, centre - 0.46 * h, c, 0.92 * h};
    }

    // Marks are in column order and do not overlap: skip those ending before the system's reach.
    const auto reach = [L, U](const std::vector<TabItem>& row) {
        // The search relies on the marks' column order. Marks up to four columns outside the
        // system are drawn as well, because arcs and slides reach beyond their own cells; the clip
        // cuts off what sticks out.
        const auto first = std::partition_point(
            row.begin(), row.end(), [L](const TabItem& it) { return it.column + it.width <= L - 4; });
        auto end = first;
        while (end != row.end() && end->column < U + 4)
            ++end;
        return std::pair{first, end};
    };
    std::size_t marks = 0; // each draws a piece or two
    for (int r = 0; r < strings_; ++r) {
        const auto [first, end] = reach(items_[std::size_t(r)]);
        marks += std::size_t(end - first);
    }
    out.marks.reserve(2 * marks);
    for (int r = 0; r < strings_; ++r) {
        const std::vector<TabItem>& row = items_[std::size_t(r)];
        const auto [first, end] = reach(row);
        // The index passed on counts from the start of the row, not of the reach, so drawMark()
        // can find neighbours that lie outside this system.
        for (auto it = first; it != end; ++it)
            if (it->width > 0) drawMark(out.marks, r, std::size_t(it - row.begin()), measure);
    }

    // The words of the whole block go into each system, and the clip shows the part that belongs
    // there.
    if (block_.hasAbove() || cursor) drawWords(out.words, measure);
    return out;
}

// Adds the pieces of one mark in the marks' space. y grows downwards, so Y minus something lies
// above the string.
void TabLayout::drawMark(std::vector<TabPiece>& out, int r, std::size_t index, const Measure& measure) const {
    const std::vector<TabItem>& row = items_[std::size_t(r)];
    const TabItem& item = row[index];
    const double s = size_, c = column_, d = spacing_;
    const double Y = stringY(r);
    const double x0 = item.column * c, x1 = (item.column + item.width) * c;
    const double xc = (item.column + item.width / 2.0) * c;
    // Only the directly adjacent marks count as neighbours, and only if they carry a fret or a
    // dead note; otherwise the pointer stays null and the shapes below fall back to the mark's own
    // cells.
    const TabItem* before = index > 0 && isNeighbour(row[index - 1]) ? &row[index - 1] : nullptr;
    const TabItem* after = index + 1 < row.size() && isNeighbour(row[index + 1]) ? &row[index + 1] : nullptr;
    const auto centreOf = [c](const TabItem& it) { return (it.column + it.width / 2.0) * c; };

    const auto number = [&](std::string text, TabInk ink) {
        TabText t;
        t.text = std::move(text);
        t.font = TabFont::fret;
        t.ink = ink;
        t.x = xc;
        t.y = Y;
        const double w = measure ? measure(t.text, TabFont::fret) : 0;
        // The patch hides the string line behind the text with a margin of 1 on each side. Without
        // a measure function it is just 2 wide.
        t.patch = TabRect{xc - w / 2 - 1, Y - 0.5 * s, w + 2, s};
        out.emplace_back(std::move(t));
    };

    const TabItem::Mark& mark = item.mark;
    switch (mark.kind) {
    case Kind::note:
        number(std::to_string(mark.value.value_or(0)), TabInk::text);
        break;
    case Kind::ghost:
        number("(" + std::to_string(mark.value.value_or(0)) + ")", TabInk::secondary);
        break;
    case Kind::harmonic:
        number("\u2039" + std::to_string(mark.value.value_or(0)) + "\u203A", TabInk::text);
        break;
    case Kind::dead:
        number("\u00D7", TabInk::text);
        break;
    case Kind::other:
        number(mark.character, TabInk::secondary);
        break;
    case Kind::bend: {
        // The curve leaves level from beside the fret and turns straight up into the tip, because
        // the control point shares its height with the start and its x with the end. The filled
        // triangle points up.
        const double tip = x1 - 0.35 * c;
        out.emplace_back(
            stroke(TabPath().move(x0 - 0.1 * c, Y - 0.45 * s).quad(tip, Y - 0.45 * s, tip, Y - s), 1.3));
        out.emplace_back(filled(TabPath()
                                    .move(tip, Y - 1.08 * s)
                                    .line(tip - 0.2 * s, Y - 0.72 * s)
                                    .line(tip + 0.2 * s, Y - 0.72 * s)
                                    .close()));
        const std::string label = tabBendLabel(mark.value);
        if (!label.empty()) out.emplace_back(letter(label, tip, Y - 1.42 * s));
        break;
    }
    case Kind::release: {
        // The bend's counterpart: it starts high, turns down towards the string, and its triangle
        // points down.
        const double tip = x1 - 0.3 * c;
        out.emplace_back(
            stroke(TabPath().move(x0 - 0.3 * c, Y - s).quad(tip, Y - s, tip, Y - 0.42 * s), 1.3));
        out.emplace_back(filled(TabPath()
                                    .move(tip, Y - 0.34 * s)
                                    .line(tip - 0.2 * s, Y - 0.70 * s)
                                    .line(tip + 0.2 * s, Y - 0.70 * s)
                                    .close()));
        break;
    }
    case Kind::hammer:
    case Kind::pull: {
        const std::string name = mark.kind == Kind::hammer ? "H" : "P";
        // The arc needs a note at both ends. For "5h7" from column 3 with columns of 12 it runs
        // from 42 to 66 with the letter at 54; with an end lacking, only the letter is drawn above
        // its own cell.
        if (before && after) {
            const double a = centreOf(*before), b = centreOf(*after), mid = (a + b) / 2;
            out.emplace_back(
                stroke(TabPath().move(a, Y - 0.58 * s).quad(mid, Y - 1.1 * s, b, Y - 0.58 * s), 1.3, 0.85));
            out.emplace_back(letter(name, mid, Y - 1.12 * s));
        } else {
            out.emplace_back(letter(name, xc, Y - 0.8 * s));
        }
        break;
    }
    case Kind::slideUp:
    case Kind::slideDown:
    case Kind::slide: {
        bool falls = mark.kind == Kind::slideDown;
        // A slide without a stated direction falls only between two fretted marks where the second
        // is lower, such as 7 to 5. Equal frets, a dead note or a lacking neighbour draw it
        // rising.
        if (mark.kind == Kind::slide)
            falls = before && after && before->mark.isFretted() && after->mark.isFretted() &&
                    after->mark.value.value_or(0) < before->mark.value.value_or(0);
        const double e0 = before ? 0.1 * c : 0, e1 = after ? 0.1 * c : 0;
        const double from = falls ? Y - 0.26 * s : Y + 0.26 * s;
        const double to = falls ? Y + 0.26 * s : Y - 0.26 * s;
        out.emplace_back(stroke(TabPath().move(x0 - e0, from).line(x1 + e1, to), 1.4));
        break;
    }
    case Kind::tap: {
        // The T belongs over the tapped note that follows, not over its own cell, when there is
        // one.
        TabText t = letter("T", after ? centreOf(*after) : xc, Y - 0.85 * s);
        t.localized = true;
        out.emplace_back(std::move(t));
        break;
    }
    case Kind::vibrato: {
        const double base = Y - 0.78 * s;
        TabPath wave;
        wave.move(x0, base);
        double x = x0;
        bool up = true;
        // Half waves of half a column alternate up and down, the last cut to end at x1; a mark of
        // two columns gets four. Columns are at least 1 wide, so each step advances, and the 0.5
        // margin avoids a tiny leftover wave.
        while (x < x1 - 0.5) {
            const double next = std::min(x + c / 2, x1);
            wave.quad((x + next) / 2, up ? base - 0.26 * s : base + 0.26 * s, next, base);
            x = next;
            up = !up;
        }
        out.emplace_back(stroke(std::move(wave), 1.5));
        break;
    }
    case Kind::bar: {
        // Each string draws its own piece, half a spacing to either side, and the pieces join into
        // one line that ends on the outer strings.
        const double from = r == 0 ? Y : Y - d / 2;
        const double to = r == strings_ - 1 ? Y : Y + d / 2;
        out.emplace_back(stroke(TabPath().move(xc, from).line(xc, to), 1.2, 0.55));
        break;
    }
    }
}

// Draws words as text and runs as dashed lines, in order, because a run has to know where the word
// before it ended.
void TabLayout::drawWords(std::vector<TabPiece>& out, const Measure& measure) const {
    const double s = size_, c = column_, y = 0.6 * s;
    double ended = 0; // where the last word ended
    for (const TabWordsItem& item : tabWords(block_.above)) {
        if (item.kind == TabWordsItem::Kind::word) {
            TabText t;
            t.text = item.text;
            t.font = TabFont::words;
            t.ink = TabInk::secondary;
            t.x = item.start * c;
            t.y = y;
            t.centred = false;
            ended = t.x + (measure ? measure(t.text, TabFont::words) : 0);
            out.emplace_back(std::move(t));
            continue;
        }
        // Text can be wider than its columns, so the dashes start at least 3 after it. A word at
        // column 0 measuring 30 moves a run from column 1, at x = 12, to 33.
        const double from = std::max(ended + 3, item.start * c);
        // A run stopped by a bar goes on to the middle of the bar's column, where the tick stands.
        // The tick is drawn even if the word covers the whole run.
        const double to = item.stop * c + (item.tick ? c / 2 : 0);
        if (to > from) {
            TabStroke dash = stroke(TabPath().move(from, y).line(to, y), 1, 1, TabInk::secondary);
            dash.dashed = true;
            out.emplace_back(std::move(dash));
        }
        if (item.tick)
            out.emplace_back(
                stroke(TabPath().move(to, 0.35 * s).line(to, 0.85 * s), 1, 1, TabInk::secondary));
    }
}

} // namespace fv
