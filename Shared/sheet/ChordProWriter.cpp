// Writing a sheet as a ChordPro file, with the progression as a grid the reader takes back.
#include "notation/Chord.h"
#include "sheet/LyricSheet.h"
#include "sheet/SheetFile.h"
#include "song/Progression.h"
#include "text/Text.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace fv::SheetFile {
namespace {

// The engine's click counts 1 to 12 beats; a stored metre beyond that would only make grid rows of
// absurd length.
constexpr int kMaxBeats = 12;

// The grid rows, the time directive and the grid's shape all take their beat count from here, so
// they agree. The lower bound of 1 also keeps grid from dividing by zero.
int beatsOf(const Progression& progression) {
    return std::clamp(progression.beatsPerBar, 1, kMaxBeats);
}

// Covers the ranges below space and from DEL through U+009F, so tabs and line feeds count as
// control characters too.
bool isControl(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

// A value that stays inside one directive line: line breaks and other control characters become spaces
// and a closing brace, which would end the directive early, becomes a parenthesis.
std::string directiveValue(std::string_view value) {
    std::string out;
    for (const std::string& c : text::characters(value)) {
        const char32_t first = text::firstCodePoint(c);
        if (c == "}")
            out += ')';
        else if (isControl(first) || text::isLineBreak(first))
            out += ' ';
        else
            out += c;
    }
    return std::string(text::trimBlanks(out));
}

// A chord name for a grid cell: control characters (a NUL would make the file unreadable) are dropped.
std::string cellName(const Chord& chord) {
    std::string out;
    for (const std::string& c : text::characters(chord.text()))
        if (!isControl(text::firstCodePoint(c))) out += c;
    return out;
}

bool isBlankOfSpacesAndTabs(std::string_view line) {
    return line.find_first_not_of(" \t") == std::string_view::npos;
}

// Directives that open the sheet's body: the header goes above them with a blank line between.
bool opensBody(std::string_view name) {
    static constexpr std::string_view bodyNames[] = {"c",  "comment",     "ci",        "comment_italic",
                                                     "cb", "comment_box", "highlight", "chorus"};
    // The prefixes catch both spellings of every section opening, such as "soc" and
    // "start_of_chorus", without listing them.
    return std::find(std::begin(bodyNames), std::end(bodyNames), name) != std::end(bodyNames) ||
           name.starts_with("so") || name.starts_with("start_of");
}

} // namespace

// Writes each bar as one cell per beat, four bars to a row. A "." holds the chord before it, "%"
// repeats the previous bar and "~" joins chords that share a beat. No bars give no rows.
std::vector<std::string> grid(const Progression& progression) {
    const std::vector<Progression::Bar> bars = Progression::parse(progression.text);
    if (bars.empty()) return {};
    const int b = beatsOf(progression);
    std::vector<std::string> rows;
    std::string row = "|";
    for (std::size_t d = 0; d < bars.size(); ++d) {
        const Progression::Bar& bar = bars[d];
        const int count = static_cast<int>(bar.size());
        std::vector<std::string> cells;
        // A repeated bar still fills all its beats: in four beats it becomes "% . . .". The
        // comparison is with the bar just before, so three equal bars give the chords once and
        // then two repeats.
        if (d > 0 && bar == bars[d - 1]) {
            cells.emplace_back("%");
            cells.insert(cells.end(), static_cast<std::size_t>(b - 1), ".");
        } else if (count > b) {
            // More chords than beats: chord j goes to beat j * b / count, which keeps their order.
            // Five chords in four beats land on beats 0, 0, 1, 2 and 3, so the first two share a
            // cell.
            for (int i = 0; i < b; ++i) {
                std::string cell;
                for (int j = 0; j < count; ++j)
                    if (j * b / count == i)
                        cell += (cell.empty() ? "" : "~") + cellName(bar[static_cast<std::size_t>(j)]);
                cells.push_back(cell.empty() ? "." : cell);
            }
        } else {
            // Beat i plays chord i * count / b, and only the beat where that index changes names
            // it. Two chords in four beats give indexes 0, 0, 1, 1, written "C . G ."; three give
            // 0, 0, 1, 2. A bar without chords yields -1, equal to the starting value of before,
            // so it becomes all dots and is never indexed.
            int before = -1;
            for (int i = 0; i < b; ++i) {
                const int l = std::min(i * count / b, count - 1);
                cells.push_back(l == before ? "." : cellName(bar[static_cast<std::size_t>(l)]));
                before = l;
            }
        }
        row += " ";
        for (std::size_t k = 0; k < cells.size(); ++k)
            row += (k > 0 ? " " : "") + cells[k];
        row += " |";
        // A row closes after its fourth bar or at the last one, so five bars give a row of four
        // and a row of one.
        if (d % 4 == 3 || d + 1 == bars.size()) {
            rows.push_back(std::move(row));
            row = "|";
        }
    }
    return rows;
}

// Copies the sheet line by line into out, then puts the header in place and appends the
// progression's grid. With no bars in the progression, the sheet's own tempo, time and grids stay
// as they are.
std::string chordPro(std::string_view sheet, const std::optional<std::string>& title,
                     const Progression& progression) {
    const std::vector<std::string> lines = splitLines(sheet);
    // Both maps are keyed by the sheet line's id, which the loop below looks up as an index into
    // lines. The parsed sheet and splitLines must therefore count lines alike. A tab counts as at
    // least one line, so the loop always moves on.
    std::map<std::size_t, std::size_t> tabLines;
    std::map<std::size_t, std::string> headings;
    for (const LyricLine& line : LyricSheet(sheet).lines) {
        if (const TabBlock* block = line.tab())
            tabLines[static_cast<std::size_t>(line.id)] =
                static_cast<std::size_t>(std::max(block->sourceLines, 1));
        else if (const std::string* name = line.section())
            headings[static_cast<std::size_t>(line.id)] = *name;
    }
    const std::size_t barCount = Progression::parse(progression.text).size();
    const std::string progressionKey = text::toLower(progressionLabel);

    std::vector<std::string> out;
    bool skipping = false, inTab = false, titleSeen = false;
    std::size_t headerAt = 0;
    std::size_t i = 0;
    while (i < lines.size()) {
        const std::string& line = lines[i];
        if (const auto d = LyricSheet::directive(line)) {
            const std::string& name = d->name;
            bool write = !skipping;
            if (name == "eog" || name == "end_of_grid") {
                // The closing directive of a replaced grid is dropped with its body; that of any
                // other grid is copied.
                if (skipping) skipping = write = false;
            } else if (name == "sog" || name == "start_of_grid") {
                // Labels are compared in lower case, and grids with another label are kept.
                if (barCount > 0 && text::toLower(LyricSheet::gridLabel(d->value)) == progressionKey) {
                    skipping = true; // the current progression replaces it
                    write = false;
                }
            } else if (name == "tempo" || name == "time") {
                // The header built below states the progression's own tempo and time, so the
                // sheet's would contradict it.
                if (barCount > 0) write = false;
            } else if (name == "title" || name == "t") {
                if (!titleSeen) {
                    // One past the current end is the place right after the title, which is pushed
                    // further down. Only the first title sets it.
                    headerAt = out.size() + 1;
                    titleSeen = true;
                }
            } else if (name == "sot" || name == "start_of_tab") {
                // The sheet's own tab directives are copied, so a tab between them must not be
                // wrapped a second time.
                inTab = true;
            } else if (name == "eot" || name == "end_of_tab") {
                inTab = false;
            }
            if (write) out.push_back(line);
            ++i;
            continue;
        }
        if (skipping) {
            ++i;
            continue;
        }
        if (const auto tab = tabLines.find(i); tab != tabLines.end()) {
            // The whole tab is copied untouched and stepped over at once, so none of its lines is
            // looked at as a directive or heading.
            const std::size_t end = std::min(lines.size(), i + tab->second);
            if (!inTab) out.emplace_back("{start_of_tab}");
            out.insert(out.end(), lines.begin() + static_cast<std::ptrdiff_t>(i),
                       lines.begin() + static_cast<std::ptrdiff_t>(end));
            if (!inTab) out.emplace_back("{end_of_tab}");
            i = end;
            continue;
        }
        // Headings, however the sheet marks them, are written as comment directives.
        if (const auto heading = headings.find(i); heading != headings.end())
            out.push_back("{comment: " + directiveValue(heading->second) + "}");
        else
            out.push_back(line);
        ++i;
    }
    // Trailing blank lines go first, so the grid is set off by a single one.
    while (!out.empty() && isBlankOfSpacesAndTabs(out.back()))
        out.pop_back();

    std::vector<std::string> header;
    // The title passed in is used only when the sheet has none, and not when cleaning leaves it
    // empty.
    if (!titleSeen && title) {
        const std::string clean = directiveValue(*title);
        if (!clean.empty()) header.push_back("{title: " + clean + "}");
    }
    if (barCount > 0) {
        const int b = beatsOf(progression);
        // A tempo that rounds outside 1..999 is no tempo a reader would take: it is left out.
        const double bpm = std::round(progression.bpm);
        // A NaN tempo fails both comparisons and is left out as well, so the cast only sees values
        // that fit.
        if (bpm >= 1 && bpm <= 999)
            header.push_back("{tempo: " + std::to_string(static_cast<long>(bpm)) + "}");
        // Six beats are written as 6/8 and every other count over 4, so three beats give 3/4.
        header.push_back("{time: " + std::to_string(b) + "/" + (b == 6 ? "8" : "4") + "}");
    }

    if (titleSeen) {
        // The header goes directly below the sheet's title; the min keeps the position inside out.
        const auto at = static_cast<std::ptrdiff_t>(std::min(headerAt, out.size()));
        out.insert(out.begin() + at, header.begin(), header.end());
    } else if (!header.empty()) {
        const auto first = out.empty() ? std::nullopt : LyricSheet::directive(out.front());
        // A sheet that starts with another header directive continues the header without a gap.
        // Lyrics, a comment or a section opening get a blank line first.
        if (!first || opensBody(first->name)) header.emplace_back();
        out.insert(out.begin(), header.begin(), header.end());
    }

    if (barCount > 0) {
        out.emplace_back();
        // The shape's 4 is the number of bars grid puts in a row, so the two must change together.
        out.push_back("{start_of_grid label=\"" + std::string(progressionLabel) + "\" shape=\"4x" +
                      std::to_string(beatsOf(progression)) + "\"}");
        const std::vector<std::string> rows = grid(progression);
        out.insert(out.end(), rows.begin(), rows.end());
        out.emplace_back("{end_of_grid}");
    }

    // Counts each line with its line feed, so the text is allocated once.
    std::size_t size = 0;
    for (const std::string& line : out)
        size += line.size() + 1;
    std::string written;
    written.reserve(size);
    for (const std::string& line : out) {
        written += line;
        written += '\n';
    }
    return written;
}

} // namespace fv::SheetFile
