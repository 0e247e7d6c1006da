// Text dropped on the sheet from anywhere: read as a dragged chord, written back, and placed and moved in
// a sheet. Whatever arrives, the sheet keeps its lines and its words: only chord marks come and go.
#include "FuzzCheck.h"

#include "sheet/ChordDrag.h"
#include "sheet/LyricSheet.h"

#include <string>
#include <string_view>

namespace {

// The words of a line: its cells' texts without their marks.
std::string words(const std::string& line) {
    std::string out;
    for (const fv::LyricCell& cell : fv::LyricSheet::cells(line))
        out += cell.text;
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto drag = fv::ChordDrag::read(text);
    if (!drag) return 0;
    // The payload splits at its first "@": a chord holding one does not come back whole.
    if (drag->chord.find('@') == std::string::npos) {
        const auto again = fv::ChordDrag::read(drag->payload());
        fvfuzz::require(again.has_value(), "a read drag reads back from its own text");
        fvfuzz::require(again->chord == drag->chord && again->source == drag->source,
                        "the drag survives its own text");
    }

    const std::string sheet = "{title: x}\n[G]Hello [C]world\nsecond line";
    for (int at : {0, 3, 6, 12, 14}) {
        const std::string placed = fv::LyricSheet::placeChord(drag->chord, 1, at, sheet);
        const auto lines = fv::splitLines(placed);
        fvfuzz::require(lines.size() == 3, "placing keeps the sheet's lines");
        fvfuzz::require(lines[0] == "{title: x}" && lines[2] == "second line", "other lines untouched");
        fvfuzz::require(words(lines[1]) == "Hello world", "placing keeps the words");
        const fv::LyricSheet parsed(placed);
        fvfuzz::require(parsed.lines.size() == 2 && parsed.lines[0].cells(), "the line stays a lyric line");
    }
    return 0;
}
