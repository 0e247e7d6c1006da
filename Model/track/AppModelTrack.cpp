// The backing track under the rig: loading it off the main thread, the recent tracks, restoring the last
// one, the open panel, speed steps, the A-B section, looping, play and pause, and the track's clock.
#include "core/AppModel.h"

#include "core/Log.h"
#include "track/EngineTrack.h"
#include "track/TrackTrim.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QPointer>

#include <algorithm>
#include <cmath>
#include <set>

#include <sys/stat.h>

namespace fv {
namespace {

const QString kTrackPathKey = QStringLiteral("track.path");
const QString kRecentsKey = QStringLiteral("track.recents");
constexpr qsizetype kRecentsKept = 20;
// Two presses of the A-B button closer than this keep the first mark.
constexpr double kShortestSection = 0.25;

QString localized(const char* text) {
    return QCoreApplication::translate("AppModel", text);
}

// What a load's worker hands back: the audio cut to its kept trim, or why the file gave none.
using LoadOutcome = std::variant<std::shared_ptr<const TrackAudio>, DecodeError>;

// The file's size and modification time now; size -1 when there is no file.
// Read on the loading thread: the time is taken as it is stored, since turning it into local time
// would share the C library's time zone state with the window's thread.
TrackAudio::Stamp stampOf(const QString& path) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISREG(info.st_mode)) return {};
    return {qint64(info.st_size), qint64(info.st_mtim.tv_sec) * 1000 + info.st_mtim.tv_nsec / 1'000'000};
}

// The glob patterns of every audio type the system's MIME database knows, sorted and without repeats.
QString audioPatterns() {
    std::set<QString> patterns;
    for (const QMimeType& type : QMimeDatabase().allMimeTypes())
        if (type.name().startsWith(QLatin1String("audio/")))
            for (const QString& glob : type.globPatterns())
                patterns.insert(glob);
    for (const QString& ext : AppModel::audioExtensions())
        patterns.insert(QStringLiteral("*.") + ext);
    QStringList list(patterns.begin(), patterns.end());
    return list.join(QLatin1Char(' '));
}

} // namespace

void AppModel::loadTrack(const QString& path, float speed, int pitch,
                         const std::map<QString, StemLevel>& stems, bool playing) {
    trackLoading = true;
    trackError = std::nullopt;
    transport.trackSpeed = speed;
    transport.trackPitch = pitch;
    stemLevels = stems;

    std::optional<TrimRegion> region;
    if (const auto found = clips().find(path); found != clips().end() && found->second.hasKeptTrim())
        region = TrimRegion{*found->second.trimStart, *found->second.trimEnd};

    // The newest load wins: the one still decoding stops, and whatever it hands back is dropped.
    if (trackLoadJob) trackLoadJob->cancel();
    QPointer<AppModel> self(this);
    auto decode = services_.decodeTrack;
    const std::shared_ptr<const TrackAudio> earlier =
        trackAudio && trackAudio->path == path ? trackAudio : nullptr;
    trackLoadJob = jobs.start([self, decode, path, region, speed, pitch, stems, playing,
                               earlier](const Job& job) {
        LoadOutcome outcome = DecodeError{};
        auto audio = std::make_shared<TrackAudio>();
        audio->path = path;
        audio->stamp = stampOf(path);
        if (earlier && earlier->stamp == audio->stamp && audio->stamp.size >= 0) {
            // The file as it was decoded for the track loaded now.
            audio->file = earlier->file;
            audio->samples = *audio->file;
            audio->rate = earlier->rate;
        } else if (auto decoded = decode(path, [&job] { return job.cancelled(); });
                   auto* track = std::get_if<DecodedTrack>(&decoded)) {
            audio->hold(std::move(track->samples));
            audio->rate = track->rate;
        } else {
            outcome = std::get<DecodeError>(decoded);
            audio.reset();
        }
        if (audio) {
            const TrackShape::Sliced kept = TrackShape::slice(audio->samples, audio->rate, region);
            audio->samples = kept.samples;
            audio->offset = kept.offset;
            outcome = std::shared_ptr<const TrackAudio>(std::move(audio));
        }
        const uint64_t run = job.run;
        publish(self, [run, path, speed, pitch, stems, playing, outcome = std::move(outcome)](AppModel& m) {
            if (!m.trackLoadJob || m.trackLoadJob->run != run) return; // a newer load or an unload came
            m.trackLoadJob.reset();
            m.trackLoading = false;
            if (const auto* error = std::get_if<DecodeError>(&outcome)) {
                m.trackError = localized("Couldn't open %1").arg(QFileInfo(path).fileName());
                qCCritical(logRig, "Track load failed: %s", qUtf8Printable(error->description));
                return;
            }
            const auto& audio = std::get<std::shared_ptr<const TrackAudio>>(outcome);
            // The engine plays from the decoded samples themselves: no copy, and nothing long here.
            const bool play = playing && m.state() == EngineState::running();
            EngineTrack::hand(m.engine, play ? EngineTrack::Load::play : EngineTrack::Load::set,
                              audio->samples, audio->rate, audio);
            vn_engine_track_loop(m.engine, m.transport.trackLooping());
            m.transport.trackSpeed = speed;
            vn_engine_track_speed(m.engine, speed);
            m.scheduleSave();
            m.clearSection();
            m.trackDecoded(audio, pitch, stems);
            m.trackPath = path;
            m.trackName = m.displayName(path);
            if (m.persists) m.settings().setText(kTrackPathKey, path);
            m.noteRecentTrack(path);
            m.scheduleSave();
        });
    });
}

void AppModel::noteRecentTrack(const QString& path) {
    QStringList list = recentTracks();
    list.removeAll(path);
    list.prepend(path);
    if (list.size() > kRecentsKept) list.resize(kRecentsKept);
    recentTracks = list;
    if (persists) settings_->setTexts(kRecentsKey, list);
}

void AppModel::restoreTrack() {
    // The open song's track comes back with its own speed, pitch and stems, also when its file is
    // missing: the link stays on screen, so the next save of the song does not drop it.
    if (const Song* song = currentSong(); song && song->trackPath) {
        const Song shown = *song;
        std::map<QString, StemLevel> stems;
        for (const auto& [name, level] : shown.trackStems.value_or(std::map<std::string, StemLevel>{}))
            stems[QString::fromStdString(name)] = level;
        showTrack(QString::fromStdString(*shown.trackPath), shown.trackSpeed, shown.trackPitch.value_or(0),
                  stems);
        return;
    }
    const std::optional<QString> stored = settings_->text(kTrackPathKey);
    if (stored && QFileInfo(*stored).isFile()) loadTrack(*stored, 1.0f, 0, {}, false);
}

void AppModel::chooseTrack() {
    if (!openPanel) return;
    OpenPanelRequest request;
    request.message = localized("Choose a song or backing track to play along with");
    // Any file FFmpeg decodes can be a track, so every file stays one choice away.
    request.filters = {localized("Audio files") + QStringLiteral(" (") + audioPatterns() + QLatin1Char(')'),
                       localized("All files") + QStringLiteral(" (*)")};
    if (trackPath()) request.folder = QFileInfo(*trackPath()).absolutePath();
    if (const auto chosen = openPanel(request)) loadTrack(*chosen, 1.0f, 0, {}, false);
}

void AppModel::stepTrackSpeed(int steps) {
    const float speed = transport.trackSpeed();
    size_t nearest = 0;
    for (size_t i = 1; i < trackSpeeds.size(); ++i)
        if (std::fabs(trackSpeeds[i] - speed) < std::fabs(trackSpeeds[nearest] - speed)) nearest = i;
    const int last = static_cast<int>(trackSpeeds.size()) - 1;
    const int index = std::clamp(static_cast<int>(nearest) + steps, 0, last);
    transport.trackSpeed = trackSpeeds[static_cast<size_t>(index)];
    vn_engine_track_speed(engine, transport.trackSpeed());
    scheduleSave();
}

void AppModel::markSection() {
    if (transport.sectionEnd() > 0 || !transport.trackLoaded()) {
        clearSection();
        return;
    }
    vn_track_status status{};
    vn_engine_track_status(engine, &status);
    if (!transport.sectionMark()) {
        transport.sectionMark = status.position;
        return;
    }
    const double a = *transport.sectionMark();
    const double b = status.position;
    if (std::fabs(b - a) < kShortestSection) return;
    transport.sectionMark = std::nullopt;
    transport.sectionStart = std::min(a, b);
    transport.sectionEnd = std::max(a, b);
    vn_engine_track_region(engine, transport.sectionStart(), transport.sectionEnd());
    transport.trackLooping = true;
    vn_engine_track_loop(engine, true);
}

void AppModel::clearSection() {
    transport.sectionMark = std::nullopt;
    transport.sectionStart = 0;
    transport.sectionEnd = 0;
    vn_engine_track_region(engine, 0, 0);
}

void AppModel::setTrackLooping(bool on) {
    transport.trackLooping = on;
    vn_engine_track_loop(engine, on);
}

void AppModel::toggleSheetPlay() {
    if (transport.trackLoaded()) {
        vn_engine_track_play(engine, !transport.trackPlaying());
        return;
    }
    chordBook.lyricsScrolling = !chordBook.lyricsScrolling();
}

std::optional<AppModel::TrackClock> AppModel::trackClock() const {
    vn_track_status status{};
    vn_engine_track_status(engine, &status);
    if (!status.loaded || !status.playing || !(status.duration > 0)) return std::nullopt;
    return TrackClock{status.position, status.duration, static_cast<double>(transport.trackSpeed())};
}

std::optional<AppModel::TrackPlayhead> AppModel::trackPlayhead() const {
    vn_track_status status{};
    vn_engine_track_status(engine, &status);
    if (!status.loaded || !(status.duration > 0)) return std::nullopt;
    return TrackPlayhead{status.position, status.playing != 0};
}

} // namespace fv
