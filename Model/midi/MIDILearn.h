// What a learnable control's context menu offers for its MIDI target.
#pragma once

#include <optional>
#include <vector>

namespace fv {

enum class MIDILearnEntry {
    controller, // a line naming the mapped controller; not clickable
    learn,      // waits for a controller for the target
    relearn,    // the same, over the controller it has
    forget,     // drops every controller of the target
};

// The entries in menu order for a target driven by `controller` (none when unmapped). Without a controller
// they are offered only with the extra controls shown; a mapped control always keeps them, so a mapping
// can be seen and removed where it lives.
std::vector<MIDILearnEntry> midiLearnEntries(std::optional<int> controller, bool advanced);

} // namespace fv
