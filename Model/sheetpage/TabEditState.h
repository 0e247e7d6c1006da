// The tab block being edited on the sheet and the tab editor's undo entries.
#pragma once

#include "notation/Tab.h"

#include <optional>
#include <string>

namespace fv {

struct TabEdit {
    int line = 0; // the id of the sheet line where the block starts
    TabCursor cursor;
    bool operator==(const TabEdit&) const = default;
};

struct TabUndo {
    std::string text;            // the whole sheet text before the change
    std::optional<TabEdit> edit; // the edit before the change, when it was made on the edited block
    bool operator==(const TabUndo&) const = default;
};

} // namespace fv
