// The palette colour of a text's tone (text, secondary, ok, warn, bad), as the model names it.
#pragma once

#include "settings/AudioSettings.h"

#include <QColor>

namespace fv {

QColor toneColor(AudioSettings::Tone tone);

} // namespace fv
