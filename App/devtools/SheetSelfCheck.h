// "--sheet-test": the self-check of the song page's logic and the backing track's, in two halves that
// share one `SelfCheck`: the sheet text (lyric cells, placing chords, headings, the rhythm plan, what a
// player reports), then clips, presets, Meeting Mode's devices, the character under a point, trims and
// sheet sync.
#pragma once

#include "devtools/DevToolsCheck.h"

#include <QString>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace fv::DevTools {

// Rules the run checks that a test may answer wrongly on purpose, to see a broken rule reported.
struct SheetRules {
    std::function<std::optional<std::string>(std::string_view line)> sectionName;
    std::function<QString(double seconds)> clock;

    // The program's own rules.
    static SheetRules real();
};

// Checks 1 to 28, then the information line after the headings.
void sheetTextChecks(SelfCheck& run, const SheetRules& rules);
// Checks 29 to 71, in a new temporary folder and with a model that starts no audio and saves nothing.
void sheetModelChecks(SelfCheck& run);

// Both halves, then the verdict; the exit status.
int sheetTest(const QString& unused);

} // namespace fv::DevTools
