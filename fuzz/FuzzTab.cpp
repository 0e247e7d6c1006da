// Tab blocks as a sheet may hold them and as the editor changes them: every block of the text laid out
// into systems at a few sizes and widths, every system drawn, clicks hit-tested, then a run of editing
// operations (the bytes after the first NUL) applied to the first block, with the block checked after
// each. One run in all, so that a sheet of many blocks costs what its text costs.
#include "FuzzCheck.h"

#include "notation/TabLayout.h"
#include "sheet/LyricSheet.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>

namespace {

// One input supplies both a sheet and a list of edits. Each tab block of the sheet is copied,
// checked and laid out; the edits then change the first copy, whose shape is checked after each
// one, and a last layout runs on the result. Drawing uses a fixed 7 units per counted character,
// so no real font is needed.
double measure(std::string_view text, fv::TabFont) {
    return 7.0 * double(fv::text::count(text));
}

void checkBlock(const fv::TabBlock& block) {
    // A block without rows gives 0, so it may not have a words line with text either.
    const std::size_t n = block.rows.empty() ? 0 : block.rows.front().size();
    for (const auto& row : block.rows)
        fvfuzz::require(row.size() == n, "every row as long as the first");
    fvfuzz::require(block.above.empty() || block.above.size() == n, "the words line as long as the rows");
}

void checkLayout(const fv::TabBlock& block, double size, double width, bool cursor) {
    const fv::TabLayout layout(block, size, width, cursor);
    const auto& systems = layout.systems();
    fvfuzz::require(!systems.empty(), "at least one system");
    // Ranges are half open and must join without a gap: for a width of 75, 0..40 and 40..75 pass.
    // An empty range is allowed, so a block of width 0 can still have its one system.
    int next = 0;
    for (const fv::ColumnRange& r : systems) {
        fvfuzz::require(r.lower == next && r.upper >= r.lower, "systems follow each other");
        next = r.upper;
    }
    fvfuzz::require(next == block.width(), "the systems cover the block");
    for (int i = 0; i < int(systems.size()); ++i) {
        const fv::TabSystem s = layout.system(
            i, cursor ? std::optional<fv::TabCursor>(fv::TabCursor{0, 0}) : std::nullopt, measure);
        fvfuzz::require(s.strings.size() == block.rows.size(), "one line per string");
    }
    // Points above, at the top of, inside and below the drawing: a click outside must still land
    // within bounds. Row -1 is the words line, and a column equal to the width is the place just
    // after the last one.
    for (double y : {-5.0, 0.0, layout.totalHeight() / 2, layout.totalHeight() + 40}) {
        const fv::TabCursor c = layout.cursor(width / 2, y);
        fvfuzz::require(c.row >= -1 && c.row < std::max(1, layout.strings()), "a hit lands on a row");
        fvfuzz::require(c.column >= 0 && c.column <= std::max(0, block.width()), "a hit lands on a column");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 65536) return 0;
    const std::string_view all(reinterpret_cast<const char*>(data), size);
    // Without a NUL the whole input is sheet text and there are no operations.
    const std::size_t cut = all.find('\0');
    const std::string text(all.substr(0, cut));
    const std::string_view ops = cut == std::string_view::npos ? std::string_view() : all.substr(cut + 1);

    const fv::LyricSheet sheet(text);
    bool edited = false;
    for (const fv::LyricLine& line : sheet.lines) {
        const fv::TabBlock* read = line.tab();
        if (!read) continue;
        fv::TabBlock block = *read;
        checkBlock(block);
        // Size 0 and width 0 are degenerate on purpose: the layout must still yield systems that
        // cover the block.
        for (double s : {0.0, 14.0})
            for (double w : {0.0, 333.0})
                checkLayout(block, s, w, s > 0);

        fv::TabCursor cursor{0, 0};
        // The exchange returns false only for the first block, so later ones get an empty run.
        const std::string_view run = std::exchange(edited, true) ? std::string_view() : ops;
        // Each operation takes two bytes, a code and an argument. An odd last byte is dropped, and
        // at most 300 operations run.
        for (std::size_t i = 0; i + 1 < run.size() && i < 600; i += 2) {
            const auto arg = static_cast<unsigned char>(run[i + 1]);
            const char ch = static_cast<char>(arg);
            switch (static_cast<unsigned char>(run[i]) % 13) {
            case 0:
                block.type(std::string_view(&ch, 1), cursor);
                break;
            case 1:
                // One argument moves both ways, by -2..2 columns and -1..1 rows: 14 gives 14 % 5 -
                // 2 = 2 columns and 14 / 5 % 3 - 1 = 1 row.
                cursor.column = std::clamp(cursor.column + int(arg % 5) - 2, 0, 400);
                cursor.row = std::clamp(cursor.row + int(arg / 5 % 3) - 1, -1,
                                        std::max(-1, int(block.rows.size()) - 1));
                block.reach(cursor.column);
                break;
            case 2:
                block.clear(cursor);
                break;
            case 3:
                block.insertColumn(std::min(cursor.column, 400));
                break;
            case 4:
                block.removeColumn(cursor.column);
                break;
            case 5:
                // Tested before appending, so the width can pass 2000 by the last bar added.
                if (block.width() < 2000) block.appendBar();
                break;
            case 6:
                // Skipped on the words line, row -1, which is not a string.
                if (cursor.row >= 0) block.bend(arg % 7, cursor);
                break;
            case 7:
                if (cursor.row >= 0) block.harmonic(cursor);
                break;
            case 8:
                block.trim();
                break;
            case 9:
                cursor.column = block.barStart(cursor.column, arg % 2);
                break;
            case 10: {
                // A separate cursor, so typing words leaves the main one where it was.
                fv::TabCursor words{-1, cursor.column};
                block.type(std::string_view(&ch, 1), words);
                break;
            }
            case 11:
                // Unlike the relative move, this neither clamps to the block's rows nor calls
                // reach, so the operations that follow also meet positions outside the block.
                cursor.column = arg % 64;
                cursor.row = int(arg % 14) - 1;
                break;
            default:
                (void)fv::LyricSheet::setTab(block, line.id, text);
                break;
            }
            checkBlock(block);
            cursor.column = std::min(cursor.column, 2000);
        }
        // Reached by blocks that were not edited as well.
        checkLayout(block, 10, 250, true);
    }
    return 0;
}
