// The one rule for the size of the window's content (what lies under the menu bar): its default and its
// minimum, used by the window, by "--window-size" and by the snapshot.
#pragma once

#include <QSize>

class QMainWindow;

namespace fv::ContentSize {

inline constexpr QSize kMinimum{1100, 720};
inline constexpr QSize kDefault{1280, 960};

// A requested content size, raised to the minimum where it falls short.
QSize fitted(QSize requested);

// Gives `window` the content size `content` (fitted), its menu bar on top of that.
void apply(QMainWindow& window, QSize content);

// Holds `window`'s content to the minimum and gives it the default size.
void setUp(QMainWindow& window);

} // namespace fv::ContentSize
