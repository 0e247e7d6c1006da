// The tab editor's operations on one block.
#include "notation/HashCombine.h"
#include "notation/Tab.h"

#include <algorithm>
#include <string>

namespace fv {
namespace {

const std::string kDash = "-";
const std::string kSpace = " ";
const std::string kBar = "|";

// A column past the end of the row counts as no dash, so callers may ask about any index.
bool isDashCell(const text::Chars& row, std::size_t column) {
    return column < row.size() && row[column] == kDash;
}

// Every row at least `n` long (dashes); a non-empty words line at least `n` long (spaces).
void padTo(TabBlock& b, std::size_t n) {
    for (text::Chars& row : b.rows)
        if (row.size() < n) row.resize(n, kDash);
    // An empty words line stays empty here; only needAbove() starts one.
    if (!b.above.empty() && b.above.size() < n) b.above.resize(n, kSpace);
}

// The words line as long as the rows (which also starts an empty one).
void needAbove(TabBlock& b) {
    if (b.rows.empty()) return;
    const std::size_t n = b.rows.front().size();
    if (b.above.size() < n) b.above.resize(n, kSpace);
}

// A bar spans all strings, so it is removed from every row at once.
void clearBar(TabBlock& b, std::size_t column) {
    for (text::Chars& row : b.rows)
        if (column < row.size()) row[column] = kDash;
}

} // namespace

void TabBlock::reach(int column) {
    if (column < 0) return;
    const auto c = static_cast<std::size_t>(column);
    if (rows.empty() || c >= static_cast<std::size_t>(width())) padTo(*this, c + 1);
    // The words line may lag behind the rows even when they needed no padding, so it is brought
    // level with the first row here.
    if (!above.empty() && !rows.empty() && above.size() < rows.front().size())
        above.resize(rows.front().size(), kSpace);
}

// Writes one character at the cursor and returns false when it is refused. In the words line any
// single character but a line break is taken; on a string only dashes, bars and tab marks are.
bool TabBlock::type(std::string_view character, TabCursor& cursor) {
    const int c = cursor.column;
    // One character at a time; nothing to write into a block without strings.
    if (c < 0 || rows.empty() || text::count(character) != 1) return false;
    // The cell has to exist before it is indexed below, since the cursor may stand past the end.
    reach(c);
    const auto col = static_cast<std::size_t>(c);

    if (cursor.row < 0) {
        // A line break would split the block's text in two.
        if (text::isLineBreak(character)) return false;
        needAbove(*this);
        above[col] = std::string(character);
    } else {
        if (static_cast<std::size_t>(cursor.row) >= rows.size()) return false;
        std::string ch(character);
        // On a string a space means an empty cell, and capitals of the mark letters are stored in
        // lower case, so "H" becomes "h". The size test keeps ch[0] from being read as a whole
        // character when it is only one byte of several.
        if (ch == " ")
            ch = kDash;
        else if (ch.size() == 1 && std::string_view("HPBRTSX").find(ch[0]) != std::string_view::npos)
            ch[0] = static_cast<char>(ch[0] - 'A' + 'a');
        else if (ch != kDash && (!isTabMark(ch) || ch == ":"))
            return false;

        if (ch == kBar) {
            for (text::Chars& row : rows)
                row[col] = kBar;
        } else {
            // Overwriting one cell of a bar would leave it broken on the other strings, so the
            // whole column becomes dashes first.
            if (isBar(c)) clearBar(*this, col);
            rows[static_cast<std::size_t>(cursor.row)][col] = ch;
        }
    }
    cursor.column = c + 1;
    // Typing in the last column grows the block by one, so the cursor lands on an existing cell.
    reach(c + 1);
    return true;
}

// Empties the cell without moving the cursor or growing the block; a bar goes from all strings
// together.
void TabBlock::clear(const TabCursor& cursor) {
    const int c = cursor.column;
    if (c < 0 || rows.empty() || c >= width()) return;
    const auto col = static_cast<std::size_t>(c);
    if (cursor.row < 0) {
        if (col < above.size()) above[col] = kSpace;
        return;
    }
    if (static_cast<std::size_t>(cursor.row) >= rows.size()) return;
    if (isBar(c))
        clearBar(*this, col);
    else
        rows[static_cast<std::size_t>(cursor.row)][col] = kDash;
}

// What stood at `column` moves right on all strings and in the words line alike, which keeps words
// above their notes.
void TabBlock::insertColumn(int column) {
    if (column < 0) return;
    reach(column);
    const auto col = static_cast<std::size_t>(column);
    for (text::Chars& row : rows)
        row.insert(row.begin() + static_cast<std::ptrdiff_t>(std::min(col, row.size())), kDash);
    if (!above.empty())
        above.insert(above.begin() + static_cast<std::ptrdiff_t>(std::min(col, above.size())), kSpace);
}

// The last remaining column is never removed.
void TabBlock::removeColumn(int column) {
    const int w = width();
    if (rows.empty() || column < 0 || column >= w || w <= 1) return;
    const auto col = static_cast<std::size_t>(column);
    for (text::Chars& row : rows)
        if (col < row.size()) row.erase(row.begin() + static_cast<std::ptrdiff_t>(col));
    if (above.size() > col) above.erase(above.begin() + static_cast<std::ptrdiff_t>(col));
}

// Adds 16 dashes and a bar, and 17 spaces to a words line in use so both grow equally.
void TabBlock::appendBar() {
    for (text::Chars& row : rows) {
        row.insert(row.end(), 16, kDash);
        row.push_back(kBar);
    }
    if (!above.empty()) above.insert(above.end(), 17, kSpace);
}

// Writes the bend with its target fret: 7 bent by 2 gives "b9", and 10 bent by 2 gives "b12",
// filling three cells. With no note before the cursor only "b" is typed.
void TabBlock::bend(int semitones, TabCursor& cursor) {
    std::string typed = "b";
    if (const auto before = noteBefore(cursor.column, cursor.row))
        typed += std::to_string(*before->mark.value + semitones);
    for (char ch : typed)
        type(std::string_view(&ch, 1), cursor);
}

// Wraps the note before the cursor in angle brackets. With "12" in columns 4 and 5 and a dash in
// 3, "<" goes to 3, ">" to 6 and the cursor to 7.
void TabBlock::harmonic(TabCursor& cursor) {
    const auto before = noteBefore(cursor.column, cursor.row);
    if (!before || before->mark.kind != TabItem::Mark::Kind::note) {
        type("<", cursor);
        return;
    }
    const auto r = static_cast<std::size_t>(cursor.row);
    const int b = before->column;
    const int e = b + before->width;
    int close = e;
    if (b > 0 && isDashCell(rows[r], static_cast<std::size_t>(b - 1))) {
        rows[r][static_cast<std::size_t>(b - 1)] = "<";
    } else {
        insertColumn(b); // the fret moves one column right on every string
        rows[r][static_cast<std::size_t>(b)] = "<";
        // The inserted column pushed the fret right, so its end moved too: a 5 in column 0 ends
        // with "<" in 0, 5 in 1 and ">" in 2.
        close = e + 1;
    }
    reach(close);
    // The closing bracket may only replace a dash; anything else is pushed right to make room.
    if (!isDashCell(rows[r], static_cast<std::size_t>(close)) || isBar(close)) insertColumn(close);
    rows[r][static_cast<std::size_t>(close)] = ">";
    cursor.column = close + 1;
    reach(close + 1);
}

// Drops empty columns after the last bar; a block without a bar is left alone. With the last bar
// in column 16 of 20, an empty tail leaves 17 columns, while a word ending in column 18 leaves 19.
void TabBlock::trim() {
    const int w = width();
    if (rows.empty() || w == 0) return;
    int lastBar = -1;
    for (int c = w - 1; c >= 0 && lastBar < 0; --c)
        if (isBar(c)) lastBar = c;
    if (lastBar < 0) return;

    const auto isEmptyColumn = [this](std::size_t c) {
        for (const text::Chars& row : rows)
            if (c < row.size() && row[c] != kDash) return false;
        // A column under a word is kept even when all its strings are empty.
        return c >= above.size() || above[c] == kSpace;
    };
    auto keep = static_cast<std::size_t>(w); // columns 0 ..< keep stay
    while (keep > static_cast<std::size_t>(lastBar) + 1 && isEmptyColumn(keep - 1))
        --keep;
    for (text::Chars& row : rows)
        if (row.size() > keep) row.resize(keep);
    if (above.size() > keep) above.resize(keep);
}

} // namespace fv

std::size_t std::hash<fv::TabCursor>::operator()(const fv::TabCursor& cursor) const noexcept {
    std::size_t seed = std::hash<int>{}(cursor.row);
    fv::detail::hashCombine(seed, cursor.column);
    return seed;
}
