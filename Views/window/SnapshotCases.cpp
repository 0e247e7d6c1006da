// The panels a snapshot draws instead of the window's content. Each screen fills its own case when it is
// built: its `make` reads the case's flags, sets the panel up and returns it, or returns null so the next
// case is tried.
#include "window/Snapshot.h"

#include <QWidget>

namespace fv::Snapshot {

const std::vector<ContentCase>& contentCases() {
    static const std::vector<ContentCase> cases = {
        // "--track-tools" with "--key N", "--lead-out", "--stem-offer", "--stem-downloading".
        {"track tools", {}},
        // "--chord-review FILE": only when the file decodes and chords are found in it.
        {"chord review", {}},
        // "--trim FILE" with "--region A,B", "--clip TEXT", "--zoom Z": only when the file decodes.
        {"trim editor", {}},
        // "--chord-picker".
        {"chord picker", {}},
    };
    return cases;
}

} // namespace fv::Snapshot
