// Edits of the sheet text: chords placed, moved and removed by position, tab blocks saved and inserted,
// and the room a chord name needs over its line.
#include "sheet/LyricSheet.h"

#include "text/Text.h"

#include <algorithm>

namespace fv {
namespace {

bool validLine(int line, const std::vector<std::string>& lines) {
    return line >= 0 && static_cast<std::size_t>(line) < lines.size();
}

bool isBlankLine(std::string_view line) {
    return text::trimBlanks(line).empty();
}

// Removes the mark of `cell` from `line` when it still fits there; true when it did.
bool removeMark(text::Chars& line, const LyricCell& cell) {
    // The cell must come from this same line: its range is checked against the line, but the
    // characters in that range are not compared with the chord.
    if (!cell.chordStart || *cell.chordStart < 0 || cell.chordLength < 0) return false;
    const auto start = static_cast<std::size_t>(*cell.chordStart);
    const auto length = static_cast<std::size_t>(cell.chordLength);
    if (start + length > line.size()) return false;
    line.erase(line.begin() + static_cast<std::ptrdiff_t>(start),
               line.begin() + static_cast<std::ptrdiff_t>(start + length));
    return true;
}

// Positions count characters, not bytes, and one past the end appends: Am at 2 in "hello" gives
// "he[Am]llo".
void insertMark(text::Chars& line, std::size_t at, std::string_view chord) {
    const text::Chars mark = text::characters("[" + std::string(chord) + "]");
    line.insert(line.begin() + static_cast<std::ptrdiff_t>(std::min(at, line.size())), mark.begin(),
                mark.end());
}

} // namespace

// Replaces, adds or removes the chord of one cell. A null or empty chord leaves just the removal,
// and a line outside the sheet returns the text unchanged.
std::string LyricSheet::setChord(const std::optional<std::string>& chord, int line, const LyricCell& cell,
                                 std::string_view sheetText) {
    std::vector<std::string> lines = splitLines(sheetText);
    if (!validLine(line, lines)) return std::string(sheetText);
    std::string& target = lines[static_cast<std::size_t>(line)];
    text::Chars ch = text::characters(target);
    std::size_t at = 0;
    // The old mark goes first, so the new one can take its exact place: erasing from chordStart on
    // leaves that index valid. Without a mark to remove, the cell's offset decides, held within
    // the line.
    if (removeMark(ch, cell))
        at = static_cast<std::size_t>(*cell.chordStart);
    else
        at = std::min(static_cast<std::size_t>(std::max(cell.offset, 0)), ch.size());
    if (chord && !chord->empty()) insertMark(ch, at, *chord);
    target = text::join(ch);
    return joinLines(lines);
}

// Here at counts characters of the raw line, brackets included, because it is compared with
// chordStart and used directly to insert into the line.
std::string LyricSheet::placeChord(std::string_view chord, int line, int at, std::string_view sheetText) {
    const std::vector<std::string> lines = splitLines(sheetText);
    if (!validLine(line, lines) || chord.empty()) return std::string(sheetText);
    const std::string& target = lines[static_cast<std::size_t>(line)];
    const std::vector<LyricCell> lineCells = cells(target);
    // A chord already at this offset is replaced through setChord, so two marks do not pile up on
    // one spot.
    for (const LyricCell& cell : lineCells)
        if (cell.chord && cell.offset == at) return setChord(std::string(chord), line, cell, sheetText);
    // The range is half open: a mark at 3 of length 4 refuses 3 to 6, while 7 is just behind its
    // bracket and accepted.
    for (const LyricCell& cell : lineCells)
        if (cell.chordStart && *cell.chordStart <= at && at < *cell.chordStart + cell.chordLength)
            return std::string(sheetText); // nothing lands inside a chord's brackets
    text::Chars ch = text::characters(target);
    insertMark(ch, static_cast<std::size_t>(std::clamp(at, 0, static_cast<int>(ch.size()))), chord);
    std::vector<std::string> out = lines;
    out[static_cast<std::size_t>(line)] = text::join(ch);
    return joinLines(out);
}

// Takes the mark out first and then places the chord in the shortened text. A source without a
// chord or a mark position, or a drop on its own offset, changes nothing.
std::string LyricSheet::moveChord(int fromLine, const LyricCell& source, int toLine, int at,
                                  std::string_view sheetText) {
    if (!source.chord || !source.chordStart) return std::string(sheetText);
    if (fromLine == toLine && at == source.offset) return std::string(sheetText);
    std::vector<std::string> lines = splitLines(sheetText);
    bool removed = false;
    if (validLine(fromLine, lines)) {
        std::string& from = lines[static_cast<std::size_t>(fromLine)];
        text::Chars ch = text::characters(from);
        removed = removeMark(ch, source);
        if (removed) from = text::join(ch);
    }
    // The characters after a removed mark moved left by its length. A stale mark that was left in place
    // moved nothing, so the target stays where it was.
    if (removed && fromLine == toLine && *source.chordStart < at) at -= source.chordLength;
    // With a mark of length 4 at 0, a target of 9 on the same line has become 5 here. placeChord
    // splits the joined text again, so the cells it checks match the line without the old mark.
    return placeChord(*source.chord, toLine, at, joinLines(lines));
}

// Replaces the tab block that starts at this line, or deletes it when block is null. Unless
// TabBlock::read finds a block there, the text comes back as it was.
std::string LyricSheet::setTab(const std::optional<TabBlock>& block, int line, std::string_view sheetText) {
    std::vector<std::string> lines = splitLines(sheetText);
    if (!validLine(line, lines)) return std::string(sheetText);
    const auto at = static_cast<std::size_t>(line);
    const auto old = TabBlock::read(lines, at);
    if (!old) return std::string(sheetText);
    // At least the one line at the index is erased, and the end is kept inside the sheet.
    const std::size_t end =
        std::min(lines.size(), at + static_cast<std::size_t>(std::max(old->sourceLines, 1)));
    lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(at),
                lines.begin() + static_cast<std::ptrdiff_t>(end));
    // The new block may have another number of lines than the old one, which shifts the lines
    // below it, so line ids taken before the call may no longer fit.
    if (block) {
        const std::vector<std::string> written = block->text();
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), written.begin(), written.end());
    } else if (at > 0 && at < lines.size() && isBlankLine(lines[at]) && isBlankLine(lines[at - 1])) {
        lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(at)); // one blank line where the block was
    }
    return joinLines(lines);
}

// Inserts a block behind the line given by after, at the end when it is null, and returns the new
// text with the index of the block's first line.
LyricSheet::Added LyricSheet::addTab(const TabBlock& block, std::optional<int> after,
                                     std::string_view sheetText) {
    std::vector<std::string> lines;
    if (!sheetText.empty()) lines = splitLines(sheetText);
    // Trailing blank lines go first, so a block added at the end gets a single blank line before
    // it. An index that pointed at one of them now lies past the end and means the end too.
    while (!lines.empty() && isBlankLine(lines.back()))
        lines.pop_back();

    std::size_t at = lines.size();
    if (after && *after < static_cast<int>(lines.size())) {
        if (*after < 0) {
            at = 0; // after no line: in front of the first
        } else {
            const auto a = static_cast<std::size_t>(*after);
            const auto there = TabBlock::read(lines, a);
            // When the line starts a tab block, the new one goes behind the whole of it: a block
            // of 6 lines at 4 gives 10, not 5.
            at = std::min(lines.size(), a + (there ? static_cast<std::size_t>(there->sourceLines) : 1));
        }
    }

    std::vector<std::string> inserted = block.text();
    bool spaceBefore = false;
    // Blank lines are added just where the neighbour is not blank already, so blocks stay apart
    // without the gaps growing.
    if (at > 0 && !isBlankLine(lines[at - 1])) {
        inserted.insert(inserted.begin(), std::string());
        spaceBefore = true;
    }
    if (at < lines.size() && !isBlankLine(lines[at])) inserted.emplace_back();
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), inserted.begin(), inserted.end());
    // The returned line skips the added blank: after three lines of lyrics the blank lands at 3
    // and the block starts at 4.
    return {joinLines(lines), static_cast<int>(at) + (spaceBefore ? 1 : 0)};
}

// A chord may reach over the text of the chordless cells behind it, so its slot is the width that
// they do not cover. The cell's own text is not counted in that room. Cells without a chord get 0.
std::vector<double> LyricSheet::chordSlots(const std::vector<LyricCell>& lineCells,
                                           const std::function<double(std::string_view)>& textWidth,
                                           const std::function<double(std::string_view)>& chordWidth) {
    std::vector<double> widths;
    widths.reserve(lineCells.size());
    for (const LyricCell& cell : lineCells)
        widths.push_back(textWidth(cell.text));

    std::vector<double> slots(lineCells.size(), 0.0);
    for (std::size_t i = 0; i < lineCells.size(); ++i) {
        if (!lineCells[i].chord) continue;
        const double w = chordWidth(*lineCells[i].chord);
        double room = 0;
        // Stops at the next chord, which needs its own space, or once the room suffices. A chord
        // 40 wide before cells of 15 and 10 and then another chord gets a slot of 40 - 25 = 15.
        for (std::size_t j = i + 1; j < lineCells.size() && !lineCells[j].chord && w > room; ++j)
            room += widths[j];
        slots[i] = std::max(w - room, 0.0);
    }
    return slots;
}

} // namespace fv
