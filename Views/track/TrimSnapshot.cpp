/*
 * Builds a trim editor from command line arguments alone: the file is decoded and reduced to a
 * shape, the handles, name and zoom are worked out from the options, and the finished view is
 * handed back. The clip record has to be in the model before the name is suggested, since the
 * suggestion looks it up there.
 */
#include "track/TrimSnapshot.h"

#include "core/AppModel.h"
#include "track/TrackTrimView.h"
#include "window/LaunchState.h"
#include "window/Snapshot.h"

#include <QDateTime>

#include <algorithm>

namespace fv {
namespace {

constexpr int kBuckets = 1200;
constexpr double kDemoPosition = 83;

} // namespace

std::unique_ptr<QWidget> trimSnapshot(AppModel& model, const QStringList& args, QString& failure) {
    const std::optional<QString> path = LaunchState::value(args, QStringLiteral("--trim"));
    if (!path) return nullptr;
    auto decoded = AppModel::decodeTrack(*path);
    // Points into `decoded`, which must stay in place while the track is read.
    const auto* track = std::get_if<DecodedTrack>(&decoded);
    if (!track) {
        failure = Snapshot::unreadable(*path, std::get<DecodeError>(decoded));
        return nullptr;
    }
    TrackShape shape = TrackShape::make(track->samples, track->rate, kBuckets);
    const double d = shape.duration;

    double start = 0;
    double end = d;
    if (const auto region = LaunchState::value(args, QStringLiteral("--region"))) {
        std::vector<double> numbers;
        for (const QString& item : region->split(QLatin1Char(','), Qt::SkipEmptyParts))
            if (const auto n = LaunchState::decimal(item)) numbers.push_back(*n);
        // Anything but two rising numbers leaves the whole file selected. In a 60 s file "10,90"
        // gives 10 to 60.
        if (numbers.size() == 2 && numbers[1] > numbers[0]) {
            start = std::max(numbers[0], 0.0);
            end = std::min(numbers[1], d);
        }
    }

    if (const auto clip = LaunchState::value(args, QStringLiteral("--clip"))) {
        ClipInfo record;
        record.name = *clip;
        record.song = clip->split(QStringLiteral(" - ")).first();
        record.artist = QStringLiteral("Demo Artist");
        record.position = kDemoPosition;
        record.captured = QDateTime::currentDateTimeUtc();
        model.clips.modify([&](ClipMap& clips) { clips[*path] = record; });
    }
    const auto found = model.clips().find(*path);
    const std::optional<ClipInfo> info =
        found != model.clips().end() ? std::optional(found->second) : std::nullopt;
    const QString name = TrimNaming::suggestion(model.displayName(*path), info, {start, end}, true);

    double zoom = 1;
    if (const auto z = LaunchState::value(args, QStringLiteral("--zoom")))
        if (const auto n = LaunchState::decimal(*z)) zoom = *n;
    // Between 1 and half the duration: for 60 s a zoom of 100 becomes 30, a 2 s window.
    zoom = std::max(1.0, std::min(zoom, std::max(d * 0.5, 1.0)));
    // Puts the start handle mid-window where the file allows: 60 s at zoom 4 shows 15 s, so a
    // start of 20 gives an origin of 12.5, held within 0 to 45.
    const double origin = std::max(0.0, std::min(start - d / zoom * 0.5, d - d / zoom));

    auto view = std::make_unique<TrackTrimView>(model);
    view->present(*path, std::move(shape), {start, end}, name, {zoom, origin});
    return view;
}

} // namespace fv
