// Sheet text as a user may open or paste it: decoded, parsed with its grids, made into a sheet, its key
// guessed, transposed, planned, and written as ChordPro and read back.
#include "FuzzCheck.h"

#include "notation/RhythmPlan.h"
#include "notation/Transpose.h"
#include "sheet/LyricSheet.h"
#include "sheet/SheetFile.h"
#include "song/Progression.h"

#include <string_view>

// Decoded text is parsed once, and guessing the key, transposing, planning and writing all start
// from that one parse. Some results are computed and then dropped: running those steps is enough
// for a crash or a sanitizer error in them to show.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > fv::SheetFile::kMaxTextBytes) return 0;
    const auto text = fv::SheetFile::decode(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!text) return 0;
    const fv::ImportedSheet imported = fv::SheetFile::parse(*text);
    fvfuzz::require(!imported.bpm || (*imported.bpm >= 20 && *imported.bpm <= 400), "tempo within 20..400");
    fvfuzz::require(!imported.beatsPerBar || *imported.beatsPerBar >= 2, "at least two beats a bar");
    // Normalizing must change nothing the second time, so the parser's output has to be in normal
    // form already.
    fvfuzz::require(fv::LyricSheet::normalize(imported.text) == imported.text,
                    "a parsed sheet is normalized");

    const fv::LyricSheet sheet(imported.text);
    const auto key = fv::SheetKey::guess(sheet.chords());
    const std::string up = fv::Transpose::sheet(imported.text, 5, std::nullopt);
    // Only the number of chords is compared, since a shift by 5 changes their names.
    fvfuzz::require(fv::LyricSheet(up).chords().size() == sheet.chords().size(),
                    "transposing keeps every chord");
    (void)fv::RhythmPlan::make(sheet, imported.bpm.value_or(90), imported.beatsPerBar.value_or(4), 1);

    // The fallbacks of 90 and 4 match those given to the plan and lie within the ranges required
    // above.
    fv::Progression progression;
    progression.text = imported.progression.value_or("");
    progression.bpm = imported.bpm.value_or(90);
    progression.beatsPerBar = imported.beatsPerBar.value_or(4);
    const std::string written = fv::SheetFile::chordPro(imported.textWithoutGrid, "Song", progression);
    const auto back = fv::SheetFile::decode(written);
    // Must hold before the parse below dereferences the result.
    fvfuzz::require(back.has_value(), "the written file is text");
    (void)fv::SheetFile::parse(*back);
    (void)key;
    return 0;
}
