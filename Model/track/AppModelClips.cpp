// Decoded tracks, the clip records and asking the music players while a capture runs.
#include "core/AppModel.h"

#include "text/Text.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>
#include <QTimeZone>

#include <algorithm>

namespace fv {
namespace {

// Stands in for a file with no known date; in the newest-first order of capturedClips such a file
// comes last.
const QDateTime& distantPast() {
    static const QDateTime past(QDate(1, 1, 1), QTime(0, 0), QTimeZone::utc());
    return past;
}

} // namespace

// A file that can't be opened and one that fails while decoding both come back as a DecodeError,
// so the caller has one failure to handle.
std::variant<DecodedTrack, DecodeError> AppModel::decodeTrack(const QString& path,
                                                              const std::function<bool()>& stop) {
    auto opened = AudioReader::open(path);
    if (auto* error = std::get_if<DecodeError>(&opened)) return *error;
    return fv::decodeTrack(*std::get<std::unique_ptr<AudioReader>>(opened), stop);
}

void AppModel::loadClips() {
    // An undecodable file is kept aside, so the next save cannot replace every name and kept trim.
    ClipStore::Loaded loaded = clipStore.load(persists);
    clips = std::move(loaded.clips);
    if (loaded.error) trackError = loaded.error;
}

void AppModel::saveClips() {
    if (persists) clipStore.save(clips());
}

// A record outranks the file name: one marked as imported is no clip even when its file is called
// "Captured 1.wav", and one without the mark counts as captured. The name decides only for a path
// that has no record.
bool AppModel::isClip(const QString& path) const {
    const auto found = clips().find(path);
    if (found != clips().end()) return !found->second.imported.value_or(false);
    return QFileInfo(path).fileName().startsWith(QStringLiteral("Captured "));
}

bool AppModel::canRename(const QString& path) const {
    return isClip(path) || clips().count(path) > 0;
}

QString AppModel::displayName(const QString& path) const {
    const auto found = clips().find(path);
    if (found != clips().end() && found->second.name && !found->second.name->isEmpty())
        return *found->second.name;
    return QFileInfo(path).completeBaseName();
}

// Only the record changes; the file keeps its name on disk. "  Solo " is stored as "Solo", while a
// name of nothing but white space goes back to the record's suggested name.
void AppModel::renameClip(const QString& path, const QString& name) {
    const QString trimmed = QString::fromStdString(std::string(text::trimWhiteSpace(name.toStdString())));
    const auto found = clips().find(path);
    ClipInfo record = found != clips().end() ? found->second : ClipInfo{};
    record.name = trimmed.isEmpty() ? record.suggestedName() : std::optional<QString>(trimmed);
    storeClip(path, record);
    if (trackPath() == path) trackName = displayName(path);
}

// A record with nothing in it is erased rather than kept, so a path without information falls back
// to the file name rules in isClip and displayName.
void AppModel::storeClip(const QString& path, const ClipInfo& record) {
    clips.modify([&](ClipMap& all) {
        if (record.isEmpty())
            all.erase(path);
        else
            all[path] = record;
    });
    saveClips();
}

QDateTime AppModel::clipAdded(const QString& path) const {
    const auto found = clips().find(path);
    if (found != clips().end() && found->second.captured && found->second.captured->isValid())
        return *found->second.captured;
    // Not every file system keeps a birth time.
    const QDateTime born = QFileInfo(path).birthTime();
    return born.isValid() ? born.toUTC() : distantPast();
}

QStringList AppModel::capturedClips(const QStringList& tracks) const {
    std::vector<QString> paths;
    auto take = [&](const QString& path) {
        if (isClip(path) && std::find(paths.begin(), paths.end(), path) == paths.end()) paths.push_back(path);
    };
    for (const QString& path : tracks)
        take(path);
    for (const QString& path : recentTracks())
        take(path);
    for (const auto& [path, record] : clips())
        take(path);
    // Recent tracks and records can outlive their files, so paths whose file is gone are dropped
    // here, before their dates are looked up.
    std::erase_if(paths, [](const QString& path) { return !QFileInfo::exists(path); });

    struct Entry {
        QDateTime added;
        std::string order; // the path after canonical normalisation
        QString path;
    };
    std::vector<Entry> entries;
    for (const QString& path : paths)
        entries.push_back({clipAdded(path), text::nfc(path.toStdString()), path});
    // Newest first. Equal times, such as several files without a date, are ordered by the
    // normalised path, so composed and decomposed accents compare alike.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        if (a.added != b.added) return a.added > b.added;
        return a.order < b.order;
    });
    QStringList sorted;
    for (const Entry& e : entries)
        sorted << e.path;
    return sorted;
}

void AppModel::askWhatIsPlaying(double captured) {
    using namespace std::chrono_literals;
    // One question at a time, and at least a second between the starts of two, however often this
    // is called.
    if (!persists || captureAsking || now() < captureAsked + 1s) return;
    captureAsking = true;
    captureAsked = now();

    // The worker holds the model weakly and reaches it only through a queued call on the main thread.
    QPointer<AppModel> self(this);
    std::shared_ptr<NowPlayingService> players = services_.nowPlaying;
    jobs.start([self, players, captured](const Job&) {
        std::optional<PlayingTrack> answer = players->current();
        publish(self, [answer = std::move(answer), captured](AppModel& m) {
            // Cleared before the capturing check; otherwise an answer that arrives after the
            // capture ended would block every later question.
            m.captureAsking = false;
            if (!m.transport.capturing()) return;
            m.capturePlaying = answer;
            // The first usable answer fixes where in the song the capture began, and later ones
            // leave it alone. With 5 seconds captured when the question was asked and the player
            // at 42, the start is 37; a player at 3 gives 0 instead of a negative position.
            if (!m.captureTrack() && answer && captured > 0) {
                PlayingTrack start = *answer;
                start.position = std::max(0.0, start.position - captured);
                m.captureTrack = start;
            }
        });
    });
}

} // namespace fv
