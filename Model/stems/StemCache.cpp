#include "stems/StemCache.h"

#include "text/Text.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <utility>
#include <vector>

namespace fv {
namespace {

namespace fs = std::filesystem;

fs::path fsPath(const QString& path) {
    return fs::path(QFile::encodeName(path).toStdString());
}

constexpr auto kEntryFilters = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;

// The samples of one stem file, or none when it does not read or is not exactly `bytes` long.
std::optional<std::vector<int16_t>> readStem(const QString& path, qint64 bytes) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    if (file.size() != bytes) return std::nullopt;
    std::vector<int16_t> samples(static_cast<size_t>(bytes / 2));
    if (bytes == 0) return samples;
    if (const uchar* mapped = file.map(0, bytes)) {
        std::memcpy(samples.data(), mapped, static_cast<size_t>(bytes));
        file.unmap(const_cast<uchar*>(mapped));
        return samples;
    }
    if (file.read(reinterpret_cast<char*>(samples.data()), bytes) != bytes) return std::nullopt;
    return samples;
}

} // namespace

StemCache StemCache::inDataFolder(const QString& dataFolder) {
    return StemCache(QDir(dataFolder).filePath(QStringLiteral("Stems")));
}

QString StemCache::keyText(const TrackAudio& track, const QString& separatorID) {
    const QFileInfo info(track.path);
    const qint64 size = info.exists() ? info.size() : 0;
    const QDateTime modified = info.exists() ? info.lastModified() : QDateTime();
    // Whole seconds, truncated toward zero.
    const qint64 seconds = modified.isValid() ? modified.toMSecsSinceEpoch() / 1000 : 0;
    QString text = track.path + QLatin1Char('|') + QString::number(size) + QLatin1Char('|') +
                   QString::number(seconds) + QLatin1Char('|') + QString::number(track.frames()) +
                   QLatin1Char('|') + QString::number(static_cast<qint64>(track.rate)) + QLatin1Char('|') +
                   separatorID;
    if (track.offset > 0) text += QLatin1Char('|') + QString::number(std::llround(track.offset * 1000));
    return text;
}

QString StemCache::key(const TrackAudio& track, const QString& separatorID) {
    return keyOf(keyText(track, separatorID));
}

QString StemCache::keyOf(const QString& keyText) {
    const QByteArray digest = QCryptographicHash::hash(keyText.toUtf8(), QCryptographicHash::Sha256);
    return QString::fromLatin1(digest.first(16).toHex());
}

QString StemCache::fileName(const QString& stem) {
    std::string kept;
    for (const std::string& c : text::characters(stem.toStdString()))
        if (text::isLetter(c) || text::isNumber(c) || c == "-" || c == "_") kept += c;
    return QString::fromStdString(kept);
}

std::optional<Stems> StemCache::load(const QString& key, int64_t frames) const {
    const QString entry = QDir(folder_).filePath(key);
    const QDir dir(entry);
    if (frames < 0 || !dir.exists()) return std::nullopt;
    Stems stems;
    for (const QFileInfo& info : dir.entryInfoList(kEntryFilters, QDir::Unsorted)) {
        const QString file = info.fileName();
        static const QString extension = QStringLiteral(".pcm");
        if (file.size() <= extension.size() || !file.endsWith(extension)) continue;
        auto samples = readStem(info.filePath(), frames * 4);
        if (!samples) return std::nullopt;
        stems.insert_or_assign(file.chopped(extension.size()), std::move(*samples));
    }
    if (stems.empty()) return std::nullopt;
    std::error_code ignored;
    fs::last_write_time(fsPath(entry), fs::file_time_type::clock::now(), ignored);
    return stems;
}

void StemCache::save(const Stems& stems, const QString& key) const {
    const QDir root(folder_);
    const QString entry = root.filePath(key);
    const QString partial = root.filePath(QLatin1Char('.') + key + QStringLiteral(".partial"));
    std::error_code ignored;
    const auto giveUp = [&] {
        fs::remove_all(fsPath(partial), ignored);
        fs::remove_all(fsPath(entry), ignored);
    };
    // A partial folder left by a crash is never loaded; start it afresh.
    fs::remove_all(fsPath(partial), ignored);
    std::error_code made;
    fs::create_directories(fsPath(partial), made);
    if (made) return giveUp();
    for (const auto& [stem, samples] : stems) {
        const QString name = fileName(stem);
        if (name.isEmpty()) continue;
        QSaveFile file(QDir(partial).filePath(name + QStringLiteral(".pcm")));
        const auto bytes = static_cast<qint64>(samples.size() * sizeof(int16_t));
        if (!file.open(QIODevice::WriteOnly) ||
            file.write(reinterpret_cast<const char*>(samples.data()), bytes) != bytes || !file.commit())
            return giveUp();
    }
    fs::remove_all(fsPath(entry), ignored);
    std::error_code renamed;
    fs::rename(fsPath(partial), fsPath(entry), renamed);
    if (renamed) return giveUp();
    prune();
}

void StemCache::prune() const {
    std::vector<std::pair<fs::file_time_type, fs::path>> entries;
    std::error_code listed;
    for (fs::directory_iterator it(fsPath(folder_), listed), end; !listed && it != end;
         it.increment(listed)) {
        std::error_code dated;
        fs::file_time_type when = it->last_write_time(dated);
        if (dated) when = fs::file_time_type::min();
        entries.emplace_back(when, it->path());
    }
    std::stable_sort(entries.begin(), entries.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    std::error_code ignored;
    for (size_t i = kKeptEntries; i < entries.size(); ++i)
        fs::remove_all(entries[i].second, ignored);
}

} // namespace fv
