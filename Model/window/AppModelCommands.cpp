// What the window's menus and prompts call. Commands whose feature is still to come are left empty here
// and filled in by that feature; the menus already call them, so their titles, shortcuts and enabled
// states stand.
#include "core/AppModel.h"

#include <QUuid>

namespace fv {

void AppModel::looperCommand(int32_t command) {
    vn_engine_looper_command(engine, command);
}

void AppModel::playTrack(bool playing) {
    vn_engine_track_play(engine, playing);
}

bool AppModel::stemsReduced() const {
    for (const auto& [stem, level] : stemLevels())
        if (level != StemLevel::full) return true;
    return false;
}

} // namespace fv
