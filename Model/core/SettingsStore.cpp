#include "core/SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <unistd.h>

#include <QStandardPaths>

#include <cmath>

namespace fv {

SettingsStore::SettingsStore(bool persists, const QString& filePath)
    : persists_(persists), settings_(std::make_unique<QSettings>(
                               filePath.isEmpty() ? defaultFilePath() : filePath, QSettings::IniFormat)) {}

QString SettingsStore::defaultFilePath() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(QStringLiteral("Fretvane/Fretvane.ini"));
}

QString SettingsStore::filePath() const {
    return settings_->fileName();
}

bool SettingsStore::contains(const QString& key) const {
    return settings_->contains(key);
}

std::optional<bool> SettingsStore::boolValue(const QString& key) const {
    const QVariant v = settings_->value(key);
    if (!v.isValid()) return std::nullopt;
    if (v.typeId() == QMetaType::Bool) return v.toBool();
    const QString s = v.toString().trimmed().toLower();
    if (s == u"true" || s == u"1") return true;
    if (s == u"false" || s == u"0") return false;
    return std::nullopt;
}

std::optional<qint64> SettingsStore::intValue(const QString& key) const {
    const QVariant v = settings_->value(key);
    if (!v.isValid()) return std::nullopt;
    bool ok = false;
    const qint64 n = v.toString().trimmed().toLongLong(&ok);
    if (ok) return n;
    return std::nullopt;
}

std::optional<double> SettingsStore::doubleValue(const QString& key) const {
    const QVariant v = settings_->value(key);
    if (!v.isValid()) return std::nullopt;
    bool ok = false;
    const double d = v.typeId() == QMetaType::Double ? v.toDouble(&ok) : v.toString().trimmed().toDouble(&ok);
    if (ok && std::isfinite(d)) return d;
    return std::nullopt;
}

std::optional<QString> SettingsStore::text(const QString& key) const {
    const QVariant v = settings_->value(key);
    if (!v.isValid()) return std::nullopt;
    if (v.typeId() == QMetaType::QString) return v.toString();
    if (v.typeId() == QMetaType::QStringList) return v.toStringList().join(QStringLiteral(", "));
    return std::nullopt;
}

std::optional<QByteArray> SettingsStore::data(const QString& key) const {
    const QVariant v = settings_->value(key);
    if (!v.isValid() || v.typeId() != QMetaType::QByteArray) return std::nullopt;
    return v.toByteArray();
}

std::optional<QStringList> SettingsStore::texts(const QString& key) const {
    const QVariant v = settings_->value(key);
    if (!v.isValid()) return std::nullopt;
    if (v.typeId() == QMetaType::QStringList) return v.toStringList();
    if (v.typeId() == QMetaType::QString) return QStringList{v.toString()};
    return std::nullopt;
}

std::optional<QVariantMap> SettingsStore::map(const QString& key) const {
    const QVariant v = settings_->value(key);
    if (!v.isValid() || v.typeId() != QMetaType::QVariantMap) return std::nullopt;
    return v.toMap();
}

void SettingsStore::write(const QString& key, const QVariant& value) {
    if (persists_) settings_->setValue(key, value);
}

void SettingsStore::setBool(const QString& key, bool value) {
    write(key, value);
}
void SettingsStore::setInt(const QString& key, qint64 value) {
    write(key, value);
}
void SettingsStore::setDouble(const QString& key, double value) {
    write(key, value);
}
void SettingsStore::setText(const QString& key, const QString& value) {
    write(key, value);
}
void SettingsStore::setData(const QString& key, const QByteArray& value) {
    write(key, value);
}
void SettingsStore::setTexts(const QString& key, const QStringList& value) {
    write(key, value);
}

void SettingsStore::setMap(const QString& key, const QVariantMap& value) {
    write(key, value);
}

void SettingsStore::remove(const QString& key) {
    if (persists_) settings_->remove(key);
}

void SettingsStore::sync() {
    if (persists_) settings_->sync();
}

void SettingsStore::restrictToOwner() {
    if (!persists_) return;
    const QString path = filePath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    // Made with the owner's permissions only, so the file never exists readable by others.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0) ::close(fd);
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

} // namespace fv
