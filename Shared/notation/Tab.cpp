/*
 * Reads ASCII tab out of text lines, writes it back and answers questions about its marks and
 * bars. `read` passes lines to `split` until one is refused, then pads the bodies into a
 * rectangle, with any words line cut to sit over the same columns. `items` turns one row into
 * marks, and `noteBefore` searches those. `systems` and `barStart` find bars through `isBar`,
 * which needs the bar on every row at the same column. Positions count whole characters, not
 * bytes, so text is broken into characters before it is indexed.
 */
#include "notation/Tab.h"

#include "notation/Chord.h"
#include "notation/HashCombine.h"
#include "notation/Tuning.h"

#include <algorithm>
#include <string_view>

namespace fv {
namespace {

constexpr std::size_t kMaxRows = 12;
constexpr std::size_t kMinRows = 3;

bool isAsciiChar(std::string_view c, char want) {
    return c.size() == 1 && c[0] == want;
}

bool isNoteLetter(std::string_view c) {
    if (c.size() != 1) return false;
    const char x = c[0];
    return (x >= 'A' && x <= 'G') || (x >= 'a' && x <= 'g');
}

// Returns -1 past the end too, so `readNumber` can look ahead without checking bounds.
int digitOf(const text::Chars& row, std::size_t at) {
    if (at >= row.size() || row[at].size() != 1) return -1;
    const char x = row[at][0];
    return x >= '0' && x <= '9' ? x - '0' : -1;
}

// Up to two digits from `at`: the number and how many digits it took (0 when none).
std::pair<int, int> readNumber(const text::Chars& row, std::size_t at) {
    // `12` gives 12 and 2 digits; `123` gives the same and leaves the 3 to be read as a mark of
    // its own.
    int value = 0, used = 0;
    while (used < 2) {
        const int d = digitOf(row, at + static_cast<std::size_t>(used));
        if (d < 0) break;
        value = value * 10 + d;
        ++used;
    }
    return {value, used};
}

} // namespace

bool TabBlock::isTabMark(std::string_view c) {
    if (c.size() != 1) return false;
    static constexpr std::string_view marks = "0123456789hpbrtsxHPBRTSX/\\~<>()|^=*.: ";
    return marks.find(c[0]) != std::string_view::npos;
}

std::optional<TabBlock::Line> TabBlock::split(std::string_view line) {
    // Most sheet lines are words: without three dashes there is no body to find.
    if (std::count(line.begin(), line.end(), '-') < 3) return std::nullopt;
    const text::CharacterViews ch(line);
    const std::size_t n = ch.size();
    std::size_t i = 0;
    while (i < n && isAsciiChar(ch[i], ' '))
        ++i;
    if (i == n) return std::nullopt;

    Line out;
    std::size_t bodyStart = 0;
    if (isNoteLetter(ch[i])) {
        std::size_t length = 1;
        if (i + 1 < n) {
            const std::string_view next = ch[i + 1];
            // A plain `b` counts as a flat only with `|` or `:` right behind it, as in `Eb|`. In
            // `Eb---` the label stays `E`, and the `b` after it gets the line refused below.
            if (next == "#" || next == "\u266F" || next == "\u266D")
                length = 2;
            else if (next == "b" && i + 2 < n && (isAsciiChar(ch[i + 2], '|') || isAsciiChar(ch[i + 2], ':')))
                length = 2;
        }
        if (i + length >= n) return std::nullopt;
        out.label = std::string(ch.slice(i, i + length));
        std::size_t j = i + length;
        while (j < n && isAsciiChar(ch[j], ' '))
            ++j;
        if (j == n) return std::nullopt;
        if (isAsciiChar(ch[j], '|') || isAsciiChar(ch[j], ':'))
            bodyStart = j + 1;
        else if (isAsciiChar(ch[j], '-'))
            bodyStart = j;
        else
            return std::nullopt;
    } else if (isAsciiChar(ch[i], '|')) {
        bodyStart = i + 1;
    } else if (isAsciiChar(ch[i], '-')) {
        bodyStart = i;
    } else {
        return std::nullopt;
    }

    std::size_t end = n;
    while (end > bodyStart && isAsciiChar(ch[end - 1], ' '))
        --end;
    std::size_t dashes = 0;
    for (std::size_t k = bodyStart; k < end; ++k) {
        if (isAsciiChar(ch[k], '-'))
            ++dashes;
        else if (!isTabMark(ch[k]))
            return std::nullopt;
    }
    const std::size_t length = end - bodyStart;
    // Multiplying avoids the rounding of a division: 10 columns need 4 dashes, as 3 * 3 is below
    // 10.
    if (dashes < 3 || dashes * 3 < length) return std::nullopt;

    out.body.reserve(end - bodyStart);
    for (std::size_t k = bodyStart; k < end; ++k)
        out.body.emplace_back(ch[k]);
    out.offset = static_cast<int>(bodyStart);
    return out;
}

std::optional<TabBlock> TabBlock::read(std::span<const std::string> lines, std::size_t at) {
    if (at >= lines.size()) return std::nullopt;
    std::size_t start = at;
    std::optional<text::Chars> words;
    // When the first line is no tab line it can still be the words line, so the block is looked
    // for one line further down.
    const bool wordsAbove = !split(lines[at]);
    if (wordsAbove) {
        const std::string& line = lines[at];
        if (at + 1 >= lines.size() || line.empty() || line[0] != ' ' || line.find('[') != std::string::npos ||
            text::trimBlanks(line).empty())
            return std::nullopt;
        start = at + 1;
    }

    std::vector<Line> found;
    for (std::size_t k = start; k < lines.size() && found.size() < kMaxRows; ++k) {
        auto line = split(lines[k]);
        if (!line) break;
        found.push_back(std::move(*line));
    }
    if (found.size() < kMinRows) return std::nullopt;
    // The words line is split only under a block.
    if (wordsAbove) {
        words = text::characters(lines[at]);
        if (words->empty() || !isAsciiChar(words->front(), ' ')) return std::nullopt; // a space with a mark
    }

    TabBlock block;
    std::size_t width = 0;
    // Label and body are moved out, but `offset` stays readable in `found` for aligning the words.
    for (Line& line : found) {
        width = std::max(width, line.body.size());
        block.labels.push_back(std::move(line.label));
        block.rows.push_back(std::move(line.body));
    }
    if (words) {
        // Leading spaces go only up to where the first row's body starts, so words stay over their columns.
        text::Chars& w = *words;
        // Over `e|---` the body starts at 2, so five leading spaces become three and the first
        // word stands over column 3.
        std::size_t lead = 0;
        while (lead < w.size() && lead < static_cast<std::size_t>(found.front().offset) &&
               isAsciiChar(w[lead], ' '))
            ++lead;
        w.erase(w.begin(), w.begin() + static_cast<std::ptrdiff_t>(lead));
        while (!w.empty() && isAsciiChar(w.back(), ' '))
            w.pop_back();
        // Words reaching past the strings widen the whole block, and the rows are then filled up
        // with dashes.
        width = std::max(width, w.size());
        block.above = std::move(w);
    }
    for (text::Chars& row : block.rows)
        row.resize(width, "-");
    if (!block.above.empty()) block.above.resize(width, " ");
    // `start - at` is 1 with a words line, so six strings under words count as 7.
    block.sourceLines = static_cast<int>(start + found.size() - at);
    return block;
}

// With labels `e` and `Bb` the label width is 2, so the rows begin `e |` and `Bb|` and the words
// are indented by 3.
std::vector<std::string> TabBlock::text() const {
    std::size_t labelWidth = 0;
    for (const std::string& label : labels)
        labelWidth = std::max(labelWidth, text::count(label));
    std::vector<std::string> out;
    if (hasAbove()) {
        std::size_t end = above.size();
        while (end > 0 && isAsciiChar(above[end - 1], ' '))
            --end;
        out.push_back(std::string(labelWidth + 1, ' ') + text::join(above, 0, end));
    }
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const std::string label = r < labels.size() ? labels[r] : std::string();
        std::string line = label;
        line.append(labelWidth - std::min(labelWidth, text::count(label)), ' ');
        line += '|';
        line += text::join(rows[r]);
        out.push_back(std::move(line));
    }
    return out;
}

int TabBlock::width() const {
    std::size_t w = 0;
    for (const text::Chars& row : rows)
        w = std::max(w, row.size());
    return static_cast<int>(w);
}

bool TabBlock::hasAbove() const {
    return std::any_of(above.begin(), above.end(), [](const std::string& c) { return !isAsciiChar(c, ' '); });
}

// Scans the row once, stepping over each mark by its width so that its digits and brackets are not
// read again as notes. Dashes and spaces yield nothing.
std::vector<TabItem> TabBlock::items(int rowIndex) const {
    std::vector<TabItem> out;
    if (rowIndex < 0 || static_cast<std::size_t>(rowIndex) >= rows.size()) return out;
    const text::Chars& row = rows[static_cast<std::size_t>(rowIndex)];
    using Kind = TabItem::Mark::Kind;
    std::size_t c = 0;
    while (c < row.size()) {
        const std::string& ch = row[c];
        // A multi-byte character becomes `\0`, matches no case and ends up as `other`.
        const char x = ch.size() == 1 ? ch[0] : '\0';
        TabItem::Mark mark;
        std::size_t width = 1;
        switch (x) {
        case '-':
        case ' ':
            ++c;
            continue;
        case '|':
            mark = TabItem::Mark::of(Kind::bar);
            break;
        case 'x':
        case 'X':
            mark = TabItem::Mark::of(Kind::dead);
            break;
        case 'h':
        case 'H':
            mark = TabItem::Mark::of(Kind::hammer);
            break;
        case 'p':
        case 'P':
            mark = TabItem::Mark::of(Kind::pull);
            break;
        case '/':
            mark = TabItem::Mark::of(Kind::slideUp);
            break;
        case '\\':
            mark = TabItem::Mark::of(Kind::slideDown);
            break;
        case 's':
        case 'S':
            mark = TabItem::Mark::of(Kind::slide);
            break;
        case 't':
        case 'T':
            mark = TabItem::Mark::of(Kind::tap);
            break;
        case '~':
            mark = TabItem::Mark::of(Kind::vibrato);
            while (c + width < row.size() && isAsciiChar(row[c + width], '~'))
                ++width;
            break;
        case 'b':
        case 'B': {
            // `7b9` gives 9 - 7 = 2 semitones. The fret has to be the mark found last, though
            // dashes may lie between, so `7--b9` gives 2 as well. After any other mark the amount
            // stays empty, but the digits still count in the width.
            const auto [target, digits] = readNumber(row, c + 1);
            std::optional<int> amount;
            if (digits > 0 && !out.empty() && out.back().mark.isFretted())
                amount = target - *out.back().mark.value;
            mark = TabItem::Mark::bend(amount);
            width = 1 + static_cast<std::size_t>(digits);
            break;
        }
        case 'r':
        case 'R': {
            // The fret stays empty for a bare `r`, so that it differs from a release to the open
            // string, `r0`.
            const auto [fret, digits] = readNumber(row, c + 1);
            mark = TabItem::Mark::release(digits > 0 ? std::optional<int>(fret) : std::nullopt);
            width = 1 + static_cast<std::size_t>(digits);
            break;
        }
        case '<':
        case '(': {
            const auto [fret, digits] = readNumber(row, c + 1);
            const char close = x == '<' ? '>' : ')';
            const std::size_t closeAt = c + 1 + static_cast<std::size_t>(digits);
            // `(12)` is one ghost mark 4 columns wide. Without the closing sign only the bracket
            // is taken, as `other`, and the digits follow as a plain note.
            if (digits > 0 && closeAt < row.size() && isAsciiChar(row[closeAt], close)) {
                mark = x == '<' ? TabItem::Mark::harmonic(fret) : TabItem::Mark::ghost(fret);
                width = static_cast<std::size_t>(digits) + 2;
            } else {
                mark = TabItem::Mark::other(ch);
            }
            break;
        }
        default: {
            const auto [fret, digits] = readNumber(row, c);
            if (digits > 0) {
                mark = TabItem::Mark::note(fret);
                width = static_cast<std::size_t>(digits);
            } else {
                mark = TabItem::Mark::other(ch);
            }
            break;
        }
        }
        out.push_back({std::move(mark), static_cast<int>(c), static_cast<int>(width)});
        c += width;
    }
    return out;
}

std::optional<TabItem> TabBlock::noteBefore(int column, int row) const {
    const std::vector<TabItem> found = items(row);
    // A `12` at column 4 is 2 wide and ends at 6, so it is found from column 6 and not from 5. For
    // a ghost or harmonic the closing bracket counts as well.
    for (auto it = found.rbegin(); it != found.rend(); ++it)
        if (it->mark.isFretted() && it->column + it->width == column) return *it;
    return std::nullopt;
}

bool TabBlock::isBar(int column) const {
    if (rows.empty() || column < 0) return false;
    const auto c = static_cast<std::size_t>(column);
    return std::all_of(rows.begin(), rows.end(),
                       [c](const text::Chars& row) { return c < row.size() && isAsciiChar(row[c], '|'); });
}

std::vector<ColumnRange> TabBlock::systems(int limit) const {
    // With a limit of 0 a cut would fall on `start` itself and the loop would never end; from 8 up
    // every cut lies past it.
    limit = std::max(limit, 8);
    const int total = width();
    const auto dashesEverywhere = [this](int column) {
        const auto c = static_cast<std::size_t>(column);
        return std::all_of(rows.begin(), rows.end(), [c](const text::Chars& row) {
            return c < row.size() && isAsciiChar(row[c], '-');
        });
    };
    std::vector<ColumnRange> out;
    int start = 0;
    while (true) {
        if (total - start <= limit) {
            out.push_back({start, total});
            return out;
        }
        // With a limit of 60 at column 0, bars are tried from column 59 down to 20, then dashes
        // from 59 down to 30, and failing both the cut falls at 60. The right-most match wins, so
        // a line is as full as the preference for bars allows.
        int end = -1;
        for (int c = start + limit - 1; c >= start + limit / 3 && end < 0; --c)
            if (isBar(c)) end = c + 1;
        for (int c = start + limit - 1; c >= start + limit / 2 && end < 0; --c)
            if (dashesEverywhere(c)) end = c + 1;
        if (end < 0) end = start + limit;
        out.push_back({start, end});
        start = end;
    }
}

int TabBlock::barStart(int column, bool forward) const {
    if (rows.empty()) return 0;
    const int total = width();
    if (forward) {
        // The cap keeps the cursor on an existing column when the bar is the last one.
        const int last = std::max(total - 1, 0);
        for (int b = std::max(column, 0); b < total; ++b)
            if (isBar(b)) return std::min(b + 1, last);
        return last;
    }
    // Starting two columns back skips the bar the cursor stands just behind. With bars at 16 and
    // 33, column 34 leads to 17, and so does column 20; starting one back would find 33 again and
    // stay at 34.
    for (int b = std::min(column - 2, total - 1); b >= 0; --b)
        if (isBar(b)) return b + 1;
    return 0;
}

TabBlock TabBlock::empty(const Tuning& tuning) {
    static constexpr std::array<const char*, 12> sharps = {"C",  "C#", "D",  "D#", "E",  "F",
                                                           "F#", "G",  "G#", "A",  "A#", "B"};
    static constexpr std::array<const char*, 12> flats = {"C",  "Db", "D",  "Eb", "E",  "F",
                                                          "Gb", "G",  "Ab", "A",  "Bb", "B"};
    const std::vector<int>& notes =
        tuning.notes.empty() ? tunings(TunerInstrument::guitar).front().notes : tuning.notes;
    TabBlock block;
    // Walked from the back, so the last note of the tuning becomes the top row.
    for (auto it = notes.rbegin(); it != notes.rend(); ++it)
        block.labels.emplace_back(
            (tuning.flats ? flats : sharps)[static_cast<std::size_t>(pitchClassOf(*it))]);
    // Equal outer strings are told apart by case: E A D G B E gets `e` on top. The size check
    // keeps a single string from being compared with itself.
    if (block.labels.size() >= 2 && block.labels.front() == block.labels.back())
        block.labels.front() = text::toLower(block.labels.front());
    text::Chars row(16, "-");
    row.emplace_back("|");
    block.rows.assign(block.labels.size(), row);
    return block;
}

} // namespace fv

std::size_t std::hash<fv::TabItem>::operator()(const fv::TabItem& item) const noexcept {
    std::size_t seed = static_cast<std::size_t>(item.mark.kind);
    // Hashed apart from the number, so a missing value and a 0 feed the hash differently.
    fv::detail::hashCombine(seed, item.mark.value.has_value());
    fv::detail::hashCombine(seed, item.mark.value.value_or(0));
    fv::detail::hashCombine(seed, item.mark.character);
    fv::detail::hashCombine(seed, item.column);
    fv::detail::hashCombine(seed, item.width);
    return seed;
}

std::size_t std::hash<fv::TabBlock>::operator()(const fv::TabBlock& block) const noexcept {
    std::size_t seed = 0;
    for (const std::string& label : block.labels)
        fv::detail::hashCombine(seed, label);
    for (const fv::text::Chars& row : block.rows) {
        // The length marks where a row ends, so the same characters divided otherwise among the
        // rows feed the hash differently.
        fv::detail::hashCombine(seed, row.size());
        for (const std::string& c : row)
            fv::detail::hashCombine(seed, c);
    }
    for (const std::string& c : block.above)
        fv::detail::hashCombine(seed, c);
    fv::detail::hashCombine(seed, block.sourceLines);
    return seed;
}
