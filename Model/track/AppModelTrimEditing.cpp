// The trim editor's hold on the backing-track player: reading the whole file for it, previews of a range,
// and giving the player back. While `trackEditing` holds, the player has the whole untrimmed file at
// speed 1 and pitch 0, so the editor's handles and playhead count in seconds of the file.
#include "core/AppModel.h"

#include "core/Localization.h"
#include "track/EngineTrack.h"

#include <QFileInfo>
#include <QPointer>

namespace fv {
namespace {

constexpr int kTrimBuckets = 1200;
// A track this short or shorter is not worth trimming.
constexpr double kShortestTrimmable = 1.0;

} // namespace

void AppModel::readTrackForTrim(std::function<void(const TrimReading&)> done) {
    abandonTrimReading();
    if (!trackPath()) {
        done(TrimReading{{}, std::nullopt, LK(QStringLiteral("There is no track to trim."))});
        return;
    }
    const QString path = *trackPath();
    // The loaded track already holds the whole file: the editor draws and plays that, not a second
    // decoding of it. Only a track that isn't loaded (its load failed, or is still under way) is read.
    const std::shared_ptr<const TrackAudio> loaded =
        trackAudio && trackAudio->path == path ? trackAudio : nullptr;
    struct Read {
        std::shared_ptr<const std::vector<int16_t>> file;
        double rate = 0;
        TrackShape shape;
    };
    QPointer<AppModel> self(this);
    auto decode = services_.decodeTrack;
    trimReadJob = jobs.start([self, decode, path, loaded, done](const Job& job) {
        std::optional<Read> read;
        if (loaded) {
            read =
                Read{loaded->file, loaded->rate, TrackShape::make(*loaded->file, loaded->rate, kTrimBuckets)};
        } else {
            auto decoded = decode(path, [&job] { return job.cancelled(); });
            if (auto* track = std::get_if<DecodedTrack>(&decoded); track && !job.cancelled()) {
                TrackShape shape = TrackShape::make(track->samples, track->rate, kTrimBuckets);
                read = Read{std::make_shared<const std::vector<int16_t>>(std::move(track->samples)),
                            track->rate, std::move(shape)};
            }
        }
        const uint64_t run = job.run;
        publish(self, [run, path, done, read = std::move(read)](AppModel& m) {
            // Closed, or read again, meanwhile: the result takes nothing.
            if (!m.trimReadJob || m.trimReadJob->run != run) return;
            m.trimReadJob.reset();
            if (!read || read->shape.duration <= kShortestTrimmable) {
                done(TrimReading{path, std::nullopt,
                                 LK(QStringLiteral("Couldn't open %1")).arg(QFileInfo(path).fileName())});
                return;
            }
            m.trackEditing = true;
            vn_engine_track_play(m.engine, false);
            EngineTrack::hand(m.engine, EngineTrack::Load::set, *read->file, read->rate, read->file);
            vn_engine_track_loop(m.engine, false);
            vn_engine_track_speed(m.engine, 1);
            vn_engine_track_pitch(m.engine, 0);
            m.clearSection();
            done(TrimReading{path, read->shape, {}});
        });
    });
}

void AppModel::abandonTrimReading() {
    if (!trimReadJob) return;
    trimReadJob->cancel();
    trimReadJob.reset();
}

void AppModel::previewEditedTrack(double from, double to) {
    if (!trackEditing || state() != EngineState::running()) return;
    vn_engine_track_play(engine, false);
    vn_engine_track_region(engine, from, to);
    vn_engine_track_seek(engine, from);
    vn_engine_track_play(engine, true);
}

void AppModel::pauseEditedTrack() {
    if (trackEditing) vn_engine_track_play(engine, false);
}

void AppModel::handTrackBack(const std::optional<QString>& next) {
    if (!trackEditing) return;
    trackEditing = false;
    vn_engine_track_play(engine, false);
    vn_engine_track_region(engine, 0, 0);
    if (const std::optional<QString> path = next ? next : trackPath()) reloadTrack(*path);
}

} // namespace fv
