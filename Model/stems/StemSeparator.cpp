/*
 * Takes the centre out of a stereo track and passes the samples to whatever keeps them. The work
 * runs through separateInto(), which writes to a sink; separate() is that same call with a
 * StemsInMemory sink whose map it then gives away. Failures travel as SeparationError values in a
 * variant or optional, and stems gathered before one are dropped.
 */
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

HeldStems held(Stems stems) {
    HeldStems kept;
    for (auto& [name, samples] : stems) {
        // The span must point into the shared vector, so the samples move there first. The owner
        // is copied into StemAudio, not moved, because *owner is read right after it.
        auto owner = std::make_shared<const std::vector<int16_t>>(std::move(samples));
        kept.emplace(name, StemAudio{owner, *owner});
    }
    return kept;
}

bool StemsInMemory::append(const QString& stem, std::span<const int16_t> samples) {
    // The first block creates the stem. Growing the vector can move its samples, which ends the
    // life of a span that written() gave out earlier.
    std::vector<int16_t>& into = stems[stem];
    into.insert(into.end(), samples.begin(), samples.end());
    return true;
}

std::span<const int16_t> StemsInMemory::written(const QString& stem) {
    // Looks up with find(), since [] would add an empty stem to the result just by asking.
    const auto found = stems.find(stem);
    return found != stems.end() ? std::span<const int16_t>(found->second) : std::span<const int16_t>();
}

Separated<Stems> StemSeparator::separate(const TrackAudio& track, const ProgressReport& progress) const {
    StemsInMemory memory;
    if (std::optional<SeparationError> error = separateInto(track, progress, memory)) return *error;
    // The move is needed: a member of a local isn't moved by itself on return, and each sample
    // would be copied.
    return std::move(memory.stems);
}

std::optional<SeparationError>
CenterSeparator::separateInto(const TrackAudio& track, const ProgressReport& progress, StemSink& sink) const {
    auto lead = centre(track.samples, track.rate, progress);
    if (auto* error = std::get_if<SeparationError>(&lead)) return *error;
    // A sink that can't keep it stops the work as a stop does; its owner knows why.
    if (!sink.append(QString::fromLatin1(kLead), std::get<std::vector<int16_t>>(lead)))
        return SeparationError::cancelled();
    return std::nullopt;
}

Separated<std::vector<int16_t>> CenterSeparator::centre(std::span<const int16_t> samples, double rate,
                                                        const ProgressReport& progress) {
    // Seven samples make three frames, so out[6] keeps the zero set here.
    std::vector<int16_t> out(samples.size(), 0);
    const auto frames = static_cast<int64_t>(samples.size() / 2);
    const int32_t result = withProgress(progress, [&](vn_progress_fn callback, void* context) {
        return vn_separate_center(samples.data(), frames, rate, out.data(), callback, context);
    });
    // Above zero the samples are complete, zero means stopped, and below zero there was no stereo
    // difference.
    if (result > 0) return out;
    if (result == 0) return SeparationError::cancelled();
    return SeparationError::mono();
}

} // namespace fv
