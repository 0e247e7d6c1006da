/*
 * Turns a tone into the palette colour for its text; a value outside the five cases falls through
 * to the plain text colour.
 */
#include "kit/ToneColor.h"

#include "kit/Theme.h"

namespace fv {

QColor toneColor(AudioSettings::Tone tone) {
    switch (tone) {
    case AudioSettings::Tone::text:
        return Theme::text();
    case AudioSettings::Tone::secondary:
        return Theme::secondary();
    case AudioSettings::Tone::ok:
        return Theme::ok();
    case AudioSettings::Tone::warn:
        return Theme::warn();
    case AudioSettings::Tone::bad:
        return Theme::bad();
    }
    return Theme::text();
}

} // namespace fv
