// A sheet of every control of the kit in its states, on the dark palette, for looking at the kit by eye:
// `fretvane --snapshot FILE --gallery` writes it as a PNG at scale 2.
#pragma once

#include <memory>

class QImage;
class QWidget;

namespace fv::Gallery {

// The gallery as a widget tree, with its own parameters (no engine, no model).
std::unique_ptr<QWidget> build();

// The gallery drawn at `scale` device pixels per point. Needs a QApplication.
QImage render(double scale = 2.0);

// True when the command line (program first) asks for the gallery.
bool requested(int argc, char** argv);

// The gallery mode of the command line, run before any other application object exists: makes a widget
// application on the offscreen platform, writes the PNG named after "--snapshot" and returns the exit
// status (1 with a message on standard error when no file is named or it cannot be written).
int run(int argc, char** argv);

} // namespace fv::Gallery
