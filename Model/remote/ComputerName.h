// The computer's name as its user sees it, for the remote's advertisement, welcome and state.
#pragma once

#include <QString>

namespace fv {

// The pretty host name when one is set (PRETTY_HOSTNAME in the machine-info file, as hostnamectl
// writes it), else the host name; empty when there is neither.
QString computerName(const QString& machineInfo = QStringLiteral("/etc/machine-info"));

} // namespace fv
