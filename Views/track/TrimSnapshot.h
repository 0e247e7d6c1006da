// The trim editor as a snapshot draws it: "--trim FILE" with "--region A,B", "--clip TEXT" and "--zoom Z".
#pragma once

#include <QStringList>

#include <memory>

class QWidget;

namespace fv {

class AppModel;

// The editor over the file at its own size, or null without "--trim" or when the file does not decode.
std::unique_ptr<QWidget> trimSnapshot(AppModel& model, const QStringList& arguments);

} // namespace fv
