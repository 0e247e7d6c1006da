// The trim editor as a snapshot draws it: "--trim FILE" with "--region A,B", "--clip TEXT" and "--zoom Z".
#pragma once

#include <QString>
#include <QStringList>

#include <memory>

class QWidget;

namespace fv {

class AppModel;

// The editor over the file at its own size, or null without "--trim", or null with the reason in `failure`
// when the file does not decode.
std::unique_ptr<QWidget> trimSnapshot(AppModel& model, const QStringList& arguments, QString& failure);

} // namespace fv
