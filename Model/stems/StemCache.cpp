/*
 * Keeps separated stems on disk as one folder per key, holding one headerless file of 16-bit
 * samples per stem. A Writer fills a hidden partial folder through append(), and commit() renames
 * it into place, so load() finds an entry only once its files have been flushed. A failed write or
 * rename leads to giveUp(), which deletes the partial folder, as does destroying an uncommitted
 * writer. load() maps the files instead of reading them and renews the folder's modification time,
 * by which prune() picks the entries to drop.
 */
#include "stems/StemCache.h"

#include "text/Text.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fv {
namespace {

namespace fs = std::filesystem;

fs::path fsPath(const QString& path) {
    return fs::path(QFile::encodeName(path).toStdString());
}

constexpr auto kEntryFilters = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;

// A stem file mapped into memory, read-only, for as long as it lives.
struct Mapping {
    void* address = nullptr;
    size_t length = 0;
    ~Mapping() {
        if (address) munmap(address, length);
    }
};

// The samples of one stem file, mapped, or none when it does not open or is not exactly `bytes` long.
std::optional<StemAudio> mapStem(const QString& path, qint64 bytes) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat info {};
    std::optional<StemAudio> stem;
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size == bytes) {
        // mmap refuses a length of zero, so an empty file gives an empty stem with no mapping
        // behind it.
        if (bytes == 0) {
            stem = StemAudio{};
        } else if (void* at = mmap(nullptr, static_cast<size_t>(bytes), PROT_READ, MAP_SHARED, fd, 0);
                   at != MAP_FAILED) {
            // The mapping outlasts the descriptor closed below; munmap runs when the last shared
            // owner of the samples lets go.
            auto mapping = std::make_shared<Mapping>();
            mapping->address = at;
            mapping->length = static_cast<size_t>(bytes);
            stem = StemAudio{mapping, {static_cast<const int16_t*>(at), static_cast<size_t>(bytes / 2)}};
        }
    }
    ::close(fd);
    return stem;
}

} // namespace

StemCache StemCache::inDataFolder(const QString& dataFolder) {
    return StemCache(QDir(dataFolder).filePath(QStringLiteral("Stems")));
}

// The text changes when the file's size or modification second does, so an edited track misses its
// old entry. The rate is cut to a whole number, and an offset of 1.5 seconds adds "|1500", while a
// zero offset adds nothing.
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
    // Half of the 32-byte digest is kept, giving a folder name of 32 hex characters.
    return QString::fromLatin1(digest.first(16).toHex());
}

QString StemCache::fileName(const QString& stem) {
    std::string kept;
    // Dots and slashes are dropped, so "../a.b" becomes "ab" and the result stays a single path
    // component.
    for (const std::string& c : text::characters(stem.toStdString()))
        if (text::isLetter(c) || text::isNumber(c) || c == "-" || c == "_") kept += c;
    return QString::fromStdString(kept);
}

std::optional<HeldStems> StemCache::load(const QString& key, int64_t frames) const {
    const QString entry = QDir(folder_).filePath(key);
    const QDir dir(entry);
    if (frames < 0 || !dir.exists()) return std::nullopt;
    HeldStems stems;
    for (const QFileInfo& info : dir.entryInfoList(kEntryFilters, QDir::Unsorted)) {
        const QString file = info.fileName();
        static const QString extension = QStringLiteral(".pcm");
        if (file.size() <= extension.size() || !file.endsWith(extension)) continue;
        // A frame takes four bytes, two 16-bit samples, so 1000 frames need exactly 4000 bytes.
        // One file of another length rejects the whole entry, not just that stem.
        std::optional<StemAudio> stem = mapStem(info.filePath(), frames * 4);
        if (!stem) return std::nullopt;
        stems.insert_or_assign(file.chopped(extension.size()), std::move(*stem));
    }
    if (stems.empty()) return std::nullopt;
    std::error_code ignored;
    // Marks the entry as just used, so prune() counts it among the newest; a failure here doesn't
    // spoil the load.
    fs::last_write_time(fsPath(entry), fs::file_time_type::clock::now(), ignored);
    return stems;
}

void StemCache::save(const Stems& stems, const QString& key) const {
    Writer writer(*this, key);
    for (const auto& [stem, samples] : stems)
        if (!writer.append(stem, samples)) return;
    writer.commit();
}

struct StemCache::Writer::Open {
    QFile file;
    std::vector<std::shared_ptr<const void>> read; // what `written` handed out, kept until the writer goes
};

StemCache::Writer::Writer(const StemCache& cache, const QString& key) : cache_(cache) {
    const QDir root(cache.folder_);
    entry_ = root.filePath(key);
    // The partial folder sits beside the final one, so commit() can move it with a plain rename.
    partial_ = root.filePath(QLatin1Char('.') + key + QStringLiteral(".partial"));
    // A partial folder left by a crash is never loaded; start it afresh.
    std::error_code ignored;
    fs::remove_all(fsPath(partial_), ignored);
    std::error_code made;
    fs::create_directories(fsPath(partial_), made);
    if (made) giveUp();
}

StemCache::Writer::~Writer() {
    if (!committed_) giveUp();
}

// Once failed_ is set, append() and commit() refuse further work. The files are closed before
// their folder is deleted.
void StemCache::Writer::giveUp() {
    failed_ = true;
    files_.clear();
    std::error_code ignored;
    fs::remove_all(fsPath(partial_), ignored);
}

bool StemCache::Writer::append(const QString& stem, std::span<const int16_t> samples) {
    if (failed_) return false;
    const QString name = fileName(stem);
    // A name with no usable characters is skipped but reported as success, so it doesn't end the
    // whole save.
    if (name.isEmpty()) return true;
    // The first append for a name creates its file; later ones find it still open and continue at
    // its end, so a stem can arrive in pieces.
    std::unique_ptr<Open>& open = files_[name];
    if (!open) {
        open = std::make_unique<Open>();
        open->file.setFileName(QDir(partial_).filePath(name + QStringLiteral(".pcm")));
        if (!open->file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            giveUp();
            return false;
        }
    }
    const auto bytes = static_cast<qint64>(samples.size_bytes());
    if (bytes > 0 && open->file.write(reinterpret_cast<const char*>(samples.data()), bytes) != bytes) {
        giveUp();
        return false;
    }
    return true;
}

std::span<const int16_t> StemCache::Writer::written(const QString& stem) {
    const auto found = files_.find(fileName(stem));
    // Flushing first matters because mapStem() opens the file anew and would not see bytes still
    // in QFile's buffer.
    if (failed_ || found == files_.end() || !found->second->file.flush()) return {};
    Open& open = *found->second;
    std::optional<StemAudio> mapped = mapStem(open.file.fileName(), open.file.size());
    if (!mapped) return {};
    // The returned span points into this mapping, which is released when files_ is cleared, so it
    // must not be used after commit() or giveUp().
    open.read.push_back(mapped->owner);
    return mapped->samples;
}

bool StemCache::Writer::commit() {
    if (failed_) return false;
    for (auto& [name, open] : files_) {
        // An explicit flush brings out a late write error while the entry can still be abandoned.
        if (!open->file.flush()) {
            giveUp();
            return false;
        }
        open->file.close();
    }
    files_.clear();
    std::error_code ignored;
    // A rename can't replace a folder that has contents, so an older entry under the same key goes
    // first.
    fs::remove_all(fsPath(entry_), ignored);
    std::error_code renamed;
    fs::rename(fsPath(partial_), fsPath(entry_), renamed);
    if (renamed) {
        giveUp();
        fs::remove_all(fsPath(entry_), ignored);
        return false;
    }
    // Set before the writer ends, as the destructor would otherwise call giveUp().
    committed_ = true;
    cache_.prune();
    return true;
}

void StemCache::prune() const {
    std::vector<std::pair<fs::file_time_type, fs::path>> entries;
    std::error_code listed;
    for (fs::directory_iterator it(fsPath(folder_), listed), end; !listed && it != end;
         it.increment(listed)) {
        std::error_code dated;
        fs::file_time_type when = it->last_write_time(dated);
        // An entry whose time can't be read counts as the oldest, so it is among the first to go.
        if (dated) when = fs::file_time_type::min();
        entries.emplace_back(when, it->path());
    }
    std::stable_sort(entries.begin(), entries.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    std::error_code ignored;
    // With the newest in front, everything from index kKeptEntries on is deleted; with that many
    // entries or fewer, the loop does nothing.
    for (size_t i = kKeptEntries; i < entries.size(); ++i)
        fs::remove_all(entries[i].second, ignored);
}

} // namespace fv
