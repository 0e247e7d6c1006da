#include "stems/StemSeparator.h"

#include <QCoreApplication>

namespace fv {

QString SeparationError::description() const {
    switch (kind) {
    case Kind::model:
        return message;
    case Kind::cancelled:
        return QStringLiteral("the separation was stopped");
    case Kind::mono:
        return QStringLiteral("the track has no stereo difference");
    }
    return {};
}

QString CenterSeparator::name() const {
    return QCoreApplication::translate("Stem", "Built-in (centre of the mix)");
}

Separated<Stems> CenterSeparator::separate(const TrackAudio& track, const ProgressReport& progress) const {
    auto lead = centre(track.samples, track.rate, progress);
    if (auto* error = std::get_if<SeparationError>(&lead)) return *error;
    Stems stems;
    stems.emplace(QString::fromLatin1(kLead), std::move(std::get<std::vector<int16_t>>(lead)));
    return stems;
}

Separated<std::vector<int16_t>> CenterSeparator::centre(std::span<const int16_t> samples, double rate,
                                                        const ProgressReport& progress) {
    std::vector<int16_t> out(samples.size(), 0);
    const auto frames = static_cast<int64_t>(samples.size() / 2);
    const int32_t result = withProgress(progress, [&](vn_progress_fn callback, void* context) {
        return vn_separate_center(samples.data(), frames, rate, out.data(), callback, context);
    });
    if (result > 0) return out;
    if (result == 0) return SeparationError::cancelled();
    return SeparationError::mono();
}

} // namespace fv
