/*
 * Picks the learn menu for a target; having a controller outranks the advanced setting.
 */
#include "midi/MIDILearn.h"

namespace fv {

std::vector<MIDILearnEntry> midiLearnEntries(std::optional<int> controller, bool advanced) {
    if (controller) return {MIDILearnEntry::controller, MIDILearnEntry::relearn, MIDILearnEntry::forget};
    if (advanced) return {MIDILearnEntry::learn};
    return {};
}

} // namespace fv
