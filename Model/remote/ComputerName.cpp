#include "remote/ComputerName.h"

#include <QFile>
#include <QSysInfo>

namespace fv {

namespace {

// One value of an environment-style file: unquoted, or in single or double quotes with backslash escapes.
QString shellValue(QString raw) {
    raw = raw.trimmed();
    if (raw.size() >= 2 && (raw.front() == u'"' || raw.front() == u'\'') && raw.back() == raw.front()) {
        const QChar quote = raw.front();
        raw = raw.mid(1, raw.size() - 2);
        if (quote == u'\'') return raw;
    }
    QString out;
    for (qsizetype i = 0; i < raw.size(); ++i) {
        if (raw[i] == u'\\' && i + 1 < raw.size()) ++i;
        out += raw[i];
    }
    return out;
}

} // namespace

QString computerName(const QString& machineInfo) {
    QFile f(machineInfo);
    if (f.open(QIODevice::ReadOnly | QIODevice::Text)) {
        // A small file; anything longer is not a machine-info file.
        const QByteArray bytes = f.read(64 * 1024);
        for (const QByteArray& line : bytes.split('\n')) {
            if (!line.startsWith("PRETTY_HOSTNAME=")) continue;
            const QString name = shellValue(QString::fromUtf8(line.mid(16))).trimmed();
            if (!name.isEmpty()) return name;
        }
    }
    return QSysInfo::machineHostName();
}

} // namespace fv
