/*
 * Puts typed reads and guarded writes over one QSettings INI file. Construction probes the file;
 * one that can't be read is moved aside or else marked as held, and a held file turns later
 * writes, removals, syncs and permission changes into no-ops. Reads convert the variant QSettings
 * returns, which for a plain INI value is text. Writes wait in QSettings until it saves; sync()
 * forces that and records how it went, and failure() words the recorded state for the player.
 */
#include "core/SettingsStore.h"

#include "core/StoreFile.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cmath>
#include <fcntl.h>
#include <unistd.h>

namespace fv {
namespace {

// Why the file at `path` can't be opened for reading; none when it can or when there is none.
std::optional<QString> openFailure(const QString& path) {
    const QFileInfo info(path);
    // A missing file is an ordinary first start: no reason is given and QSettings begins empty.
    if (!info.exists()) return std::nullopt;
    if (info.isDir()) return QStringLiteral("a folder is in its place");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return file.errorString();
    return std::nullopt;
}

} // namespace

SettingsStore::SettingsStore(bool persists, const QString& filePath) : persists_(persists) {
    open(filePath.isEmpty() ? defaultFilePath() : filePath);
}

void SettingsStore::open(const QString& path) {
    // Opening the file directly first gives the system's own reason for a failure, which the
    // QSettings status below can't tell.
    std::optional<QString> reason = openFailure(path);
    if (!reason) {
        settings_ = std::make_unique<QSettings>(path, QSettings::IniFormat);
        (void)settings_->allKeys(); // QSettings reads the file on first use; its status tells how that went
        if (settings_->status() == QSettings::NoError) return;
        reason = settings_->status() == QSettings::FormatError ? QStringLiteral("it doesn't read as settings")
                                                               : QStringLiteral("it can't be read");
        // The failed object goes before the file is renamed, and a new one is made over the same
        // path at the end.
        settings_.reset();
    }
    // A store that doesn't persist must not touch the disk, not even to rename, so it takes the
    // branch that holds the file in place.
    const std::optional<QString> movedTo = persists_ ? StoreFile::moveAside(path) : std::nullopt;
    if (movedTo) {
        qWarning().noquote() << "Fretvane: couldn't read settings:" << *reason << "- kept as" << *movedTo;
        readFailure_ = ReadFailure{path, QFileInfo(*movedTo).fileName()};
    } else {
        qWarning().noquote() << "Fretvane: couldn't read settings in" << path << "-" << *reason;
        readFailure_ = ReadFailure{path, std::nullopt};
        holdsUnreadable_ = true; // left in place: nothing of this session is written over it
    }
    // Whichever way it went, settings_ is non-null once open() returns, and the other methods use
    // it unchecked. After a move the path is free, so the next save makes a new file there.
    settings_ = std::make_unique<QSettings>(path, QSettings::IniFormat);
}

std::optional<QString> SettingsStore::failure() const {
    // readFailure_ is never cleared: once a later sync works and resets writeFailed_, the notice
    // about reading shows again.
    if (writeFailed_)
        return QCoreApplication::translate("SettingsStore", "Couldn't save your settings in “%1”.")
            .arg(QDir::toNativeSeparators(settings_->fileName()));
    if (!readFailure_) return std::nullopt;
    if (readFailure_->keptAs)
        return QCoreApplication::translate("SettingsStore",
                                           "Your settings couldn't be read. The file was kept as “%1”.")
            .arg(*readFailure_->keptAs);
    return QCoreApplication::translate("SettingsStore", "Your settings in “%1” couldn't be read.")
        .arg(QDir::toNativeSeparators(readFailure_->path));
}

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
    // A value set in this session may still have its C++ type, while one read from the file is
    // text, so both forms are handled.
    const QVariant v = settings_->value(key);
    if (!v.isValid()) return std::nullopt;
    if (v.typeId() == QMetaType::Bool) return v.toBool();
    const QString s = v.toString().trimmed().toLower();
    if (s == u"true" || s == u"1") return true;
    if (s == u"false" || s == u"0") return false;
    // Other text is no answer rather than false: " TRUE " reads as true, but "yes" and "2" give
    // nullopt, which leaves the default to the caller.
    return std::nullopt;
}

std::optional<qint64> SettingsStore::intValue(const QString& key) const {
    const QVariant v = settings_->value(key);
    if (!v.isValid()) return std::nullopt;
    bool ok = false;
    // Going through text makes the whole value have to be an integer: " 42 " gives 42, "12.5"
    // gives nullopt instead of a rounded number.
    const qint64 n = v.toString().trimmed().toLongLong(&ok);
    if (ok) return n;
    return std::nullopt;
}

std::optional<double> SettingsStore::doubleValue(const QString& key) const {
    const QVariant v = settings_->value(key);
    if (!v.isValid()) return std::nullopt;
    bool ok = false;
    const double d = v.typeId() == QMetaType::Double ? v.toDouble(&ok) : v.toString().trimmed().toDouble(&ok);
    // Text such as "inf" or "nan" converts with ok set, so finiteness is checked separately;
    // callers get a usable number or none.
    if (ok && std::isfinite(d)) return d;
    return std::nullopt;
}

std::optional<QString> SettingsStore::text(const QString& key) const {
    const QVariant v = settings_->value(key);
    if (!v.isValid()) return std::nullopt;
    if (v.typeId() == QMetaType::QString) return v.toString();
    // An unquoted comma in an INI value makes QSettings split it into a list. Joining gives one
    // text again, though with uniform spacing: a hand-written a,b comes back as "a, b".
    if (v.typeId() == QMetaType::QStringList) return v.toStringList().join(QStringLiteral(", "));
    return std::nullopt;
}

std::optional<QByteArray> SettingsStore::data(const QString& key) const {
    const QVariant v = settings_->value(key);
    // Plain text under the key is not taken for bytes; only a value that QSettings restores as a
    // byte array counts.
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
    // The one gate for all the setters. A refused write doesn't change the value in memory either,
    // so a later read still gives the old one.
    if (persists_ && !holdsUnreadable_) settings_->setValue(key, value);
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
    if (persists_ && !holdsUnreadable_) settings_->remove(key);
}

void SettingsStore::sync() {
    if (!persists_ || holdsUnreadable_) return;
    // QSettings keeps the first failure it met for good; after one, a fresh object over the same file
    // (which still holds the writes not yet saved) tries again, and its status is this attempt's.
    if (writeFailed_) settings_ = std::make_unique<QSettings>(settings_->fileName(), QSettings::IniFormat);
    settings_->sync();
    if (settings_->status() == QSettings::NoError) {
        // Reaching this after an earlier failure means the writes made meanwhile are saved too, so
        // the notice can go.
        writeFailed_ = false;
        return;
    }
    // writeFailed_ still tells how the previous attempt went, so a run of failures logs one line
    // and not one per sync.
    if (!writeFailed_) qWarning().noquote() << "Fretvane: couldn't save settings to" << settings_->fileName();
    writeFailed_ = true;
}

void SettingsStore::restrictToOwner() {
    // A file that could not be read stays as it was, its permissions too (a locked file stays locked).
    if (!persists_ || holdsUnreadable_) return;
    const QString path = filePath();
    // O_CREAT makes the file but not its parent folders, so these have to exist first.
    QDir().mkpath(QFileInfo(path).absolutePath());
    // Made with the owner's permissions only, so the file never exists readable by others.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    // The descriptor served only to create the file. Without O_TRUNC in the flags, an existing
    // file keeps its contents.
    if (fd >= 0) ::close(fd);
    // The mode given to open() counts only for a file it creates; one that was already there gets
    // its permissions here.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

} // namespace fv
