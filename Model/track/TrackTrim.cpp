/*
 * Measures where a track sounds, judges and applies trims, and writes a region of an audio file to
 * a WAV. TrackShape::make goes over the decoded samples once and leaves peaks for drawing and a
 * running count of sounding windows; soundBounds, soundedTotal and judge answer from that count
 * without the samples. slice cuts samples already in memory, while TrackFile::write decodes the
 * source again, block by block, and cut is a write onto the source itself. Seconds become frame
 * numbers through roundedWithin in both, so the two agree on where a region starts.
 */
#include "track/TrackTrim.h"

#include "track/AudioReader.h"
#include "track/WavWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace fv {
namespace {

// Maps a 16-bit magnitude to 0…1; the largest, 32768, gives exactly 1.
constexpr float kMagnitudeScale = 1.0f / 32768.0f; // 2^-15

// Rounded half away from zero and held to [low, high].
int64_t roundedWithin(double value, int64_t low, int64_t high) {
    // NaN would pass both range checks below and reach the cast, which is undefined for it. The
    // checks come before the cast because it is undefined for values out of range too.
    if (std::isnan(value)) return low;
    const double r = std::round(value);
    if (r <= static_cast<double>(low)) return low;
    if (r >= static_cast<double>(high)) return high;
    return static_cast<int64_t>(r);
}

} // namespace

TrackShape TrackShape::make(std::span<const int16_t> samples, double rate, int buckets) {
    TrackShape shape;
    // Written as a negation so that a NaN rate is turned away as well.
    if (samples.size() < 2 || !(rate > 0)) return shape;
    buckets = std::max(buckets, 1);
    const int64_t frames = static_cast<int64_t>(samples.size() / 2);
    // At 44100 Hz a step is 220 frames and a window 880. The minimum of 1 keeps the divisions by
    // step and length valid at rates under 200 Hz.
    const int64_t step = std::max<int64_t>(static_cast<int64_t>(rate * 0.005), 1);
    const int64_t length = 4 * step;
    // Rounded up, so that a shorter rest at the end gets its own window and steps: 1000 frames at
    // 44100 Hz make 2 windows and 5 steps.
    const int64_t windows = (frames + length - 1) / length;
    const int64_t steps = (frames + step - 1) / step;
    shape.peaks.assign(static_cast<size_t>(buckets), 0.0f);
    shape.fine.assign(static_cast<size_t>(steps), 0.0f);
    std::vector<float> levels(static_cast<size_t>(windows));

    const int16_t* data = samples.data();
    float loudest = 0;
    for (int64_t w = 0; w < windows; ++w) {
        const int64_t s = w * length;
        const int64_t e = std::min(s + length, frames);
        int32_t windowPeak = 0;
        float sum = 0;
        for (int64_t t = s; t < e; t += step) {
            const int64_t stepEnd = std::min(t + step, e);
            int32_t m = 0;
            for (int64_t f = t; f < stepEnd; ++f) {
                // Added as 32-bit values, since the sum of two samples can exceed 16 bits.
                // Channels in opposite phase cancel here and count as silence.
                const int32_t mono = (int32_t(data[2 * f]) + int32_t(data[2 * f + 1])) / 2;
                m = std::max(m, std::abs(mono));
                sum += static_cast<float>(mono) * static_cast<float>(mono);
            }
            // Each window starts at a multiple of four steps, so t / step is the step's index in
            // the whole track.
            shape.fine[static_cast<size_t>(t / step)] = static_cast<float>(m) * kMagnitudeScale;
            windowPeak = std::max(windowPeak, m);
        }
        // Root mean square over the frames the window really has, so a short last window is not
        // measured as quieter than it is.
        const float level = std::sqrt(sum / static_cast<float>(e - s));
        levels[static_cast<size_t>(w)] = level;
        loudest = std::max(loudest, level);
        // A window belongs to the bucket its start falls in: with 8800 frames and 4 buckets, the
        // window starting at frame 2640 goes to bucket 1. When there are more buckets than
        // windows, some stay at 0.
        const int64_t bucket = std::min<int64_t>(s * buckets / frames, buckets - 1);
        float& peak = shape.peaks[static_cast<size_t>(bucket)];
        peak = std::max(peak, static_cast<float>(windowPeak) * kMagnitudeScale);
    }

    // A window sounds when it is above 0.0056 of the loudest one, about 45 dB below it, and above
    // 40 in sample units. A loudest level of 10000 gives 56; one of 5000 would give 28, so 40
    // applies.
    const float threshold = std::max(loudest * 0.0056f, 40.0f);
    // Entry i counts the sounding windows before window i, so the count between two window edges
    // is a single subtraction. Windows silent, sounding, sounding, silent give 0, 0, 1, 2, 2.
    shape.sounded.assign(static_cast<size_t>(windows) + 1, 0);
    for (size_t w = 0; w < levels.size(); ++w)
        shape.sounded[w + 1] = shape.sounded[w] + (levels[w] > threshold ? 1 : 0);
    shape.duration = static_cast<double>(frames) / rate;
    shape.fineWindow = static_cast<double>(step) / rate;
    shape.window = static_cast<double>(length) / rate;
    return shape;
}

std::optional<TrimRegion> TrackShape::soundBounds(double padding) const {
    const int32_t total = sounded.empty() ? 0 : sounded.back();
    if (total <= 0) return std::nullopt;
    // `first` becomes the index of the first sounding window, and `k` the edge after the last one,
    // where the count first reaches the total. Counts 0, 0, 1, 2, 2 give 1 and 3, which is 0.02 s
    // to 0.06 s with 0.02 s windows, before padding.
    size_t first = 0;
    while (first + 1 < sounded.size() && sounded[first + 1] == 0)
        ++first;
    size_t k = 0;
    while (sounded[k] != total)
        ++k;
    const double lower = std::max(static_cast<double>(first) * window - padding, 0.0);
    const double upper = std::min(static_cast<double>(k) * window + padding, duration);
    if (!(upper > lower)) return std::nullopt;
    return TrimRegion{lower, upper};
}

double TrackShape::soundedTotal() const {
    return sounded.empty() ? 0 : sounded.back() * window;
}

TrimJudgement TrackShape::judge(const TrimRegion& region) const {
    const double total = soundedTotal();
    // A silent track gets the default judgement, everything kept and nothing removed, and the
    // division by `total` below is never by zero.
    if (!(total > 0)) return {};
    const auto last = static_cast<int64_t>(sounded.size()) - 1;
    // The region's ends snap to the nearest window edge, so the result moves in whole windows. An
    // end outside the track is held to its first or last edge.
    const int64_t hi = roundedWithin(region.upper / window, 0, last);
    const int64_t lo = roundedWithin(region.lower / window, 0, last);
    const double keptSeconds = window * (sounded[static_cast<size_t>(hi)] - sounded[static_cast<size_t>(lo)]);
    TrimJudgement j;
    j.removed = std::max(total - keptSeconds, 0.0);
    j.kept = std::min(keptSeconds / total, 1.0);
    // Both conditions must hold. Keeping 70 s of 100 s of sound removes 30 s and is different;
    // keeping 1 s of 2.5 s removes only 1.5 s and is not.
    j.isDifferent = j.removed > 2.0 && j.kept < 0.75;
    return j;
}

TrackShape::Sliced TrackShape::slice(std::span<const int16_t> samples, double rate,
                                     const std::optional<TrimRegion>& region) {
    if (!region || !(rate > 0)) return {samples, 0};
    const auto frames = static_cast<int64_t>(samples.size() / 2);
    // Far beyond any track, so that the arithmetic below cannot overflow.
    constexpr int64_t kFar = int64_t(1) << 52;
    const int64_t a = roundedWithin(region->lower * rate, -kFar, kFar);
    const int64_t b = roundedWithin(region->upper * rate, -kFar, kFar);
    const int64_t start = std::max<int64_t>(a, 0);
    const int64_t end = std::min(b, frames);
    // A region beyond the track or with its ends swapped gives a negative length here, and so also
    // falls back to all the samples.
    if (end - start < static_cast<int64_t>(0.1 * rate)) return {samples, 0};
    if (a <= 0 && b >= frames) return {samples, 0};
    // A frame is two samples, hence the doubling: 1.5 s at 48000 Hz is frame 72000 and sample
    // 144000. The result is a view, so the caller's samples must outlive it.
    return {samples.subspan(static_cast<size_t>(2 * start), static_cast<size_t>(2 * (end - start))),
            static_cast<double>(start) / rate};
}

QString TrimNaming::suggestion(const QString& name, const std::optional<ClipInfo>& info,
                               const TrimRegion& region, bool keepSong) {
    if (keepSong && info && info->song && info->position) {
        // The song position moves on by what the trim takes off the front: position 83 s and a
        // lower end of 8 s name the clip after 91 s.
        const QString candidate =
            *info->song + QStringLiteral(" - ") + PlayingTrack::clock(*info->position + region.lower);
        if (candidate != name) return candidate;
    }
    return name + QStringLiteral(" (") + PlayingTrack::clock(region.lower) + QStringLiteral("\u2013") +
           PlayingTrack::clock(region.upper) + QStringLiteral(")");
}

QString TrimNaming::fileName(const QString& name, const QString& folder) {
    QString stem = FileNames::safeStem(name, 100);
    if (stem.isEmpty()) stem = QStringLiteral("Trimmed");
    return FileNames::freeWav(stem, folder);
}

namespace {

TrackFileError fileError(QString description) {
    return TrackFileError{std::move(description)};
}

// Streams the region of `source` into a new WAV file at `into`.
std::optional<TrackFileError> writeRegion(const QString& source, const TrimRegion& region,
                                          const QString& into, const TrackFile::Progress& progress) {
    auto opened = AudioReader::open(source);
    if (auto* error = std::get_if<DecodeError>(&opened)) return fileError(error->description);
    AudioReader& reader = *std::get<std::unique_ptr<AudioReader>>(opened);
    const double rate = reader.rate();
    constexpr int64_t kFar = int64_t(1) << 52;
    const int64_t start = roundedWithin(region.lower * rate, 0, kFar);
    const int64_t end = roundedWithin(region.upper * rate, 0, kFar);
    if (end <= start) return fileError(QStringLiteral("the region holds no audio"));

    WavWriter out(into, reader.rate(), reader.channels(), 24);
    if (out.openError()) return fileError(*out.openError());
    std::vector<std::vector<float>> planes;
    // Decoded from the top and the frames before the start dropped, so that frame f here is frame f of the
    // decoded track whatever a codec's priming.
    int64_t at = 0;
    while (at < end) {
        // Never asks past the region's end, so the last block needs no cutting there.
        const int ask = static_cast<int>(std::min<int64_t>(65536, end - at));
        auto got = reader.read(planes, ask);
        if (auto* error = std::get_if<DecodeError>(&got)) return fileError(error->description);
        const int frames = std::get<int>(got);
        // The file ended before the region did; what was written so far is kept, and the check
        // after the loop rejects a region that lies wholly beyond the end.
        if (frames == 0) break;
        // Frames of this block that lie before the start. With full blocks of 65536 and a start of
        // 100000, the first block is dropped whole; the second skips 34464 frames and moves the
        // other 31072 to the front of each plane.
        const int64_t skip = std::clamp<int64_t>(start - at, 0, frames);
        if (skip > 0 && skip < frames)
            for (std::vector<float>& plane : planes)
                std::copy(plane.begin() + skip, plane.begin() + frames, plane.begin());
        if (frames > skip)
            if (auto failure = out.write(planes, static_cast<int>(frames - skip))) return fileError(*failure);
        at += frames;
        // While whole blocks before the start are being dropped, both terms equal `at` and the
        // share stays 0. The callback still runs then, so the work can be stopped early on.
        if (progress && !progress(static_cast<double>(std::min(at, end) - std::min(start, at)) /
                                  static_cast<double>(end - start))) {
            TrackFileError stopped = fileError(QStringLiteral("cancelled"));
            stopped.cancelled = true;
            return stopped;
        }
    }
    if (out.frames() == 0) return fileError(QStringLiteral("the region holds no audio"));
    if (auto failure = out.finish()) return fileError(*failure);
    return std::nullopt;
}

} // namespace

std::optional<TrackFileError> TrackFile::write(const QString& source, const TrimRegion& region,
                                               const QString& destination, const Progress& progress) {
    const QFileInfo target(destination);
    const QString hidden = target.absoluteDir().filePath(
        QStringLiteral(".") + QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".wav"));
    // The source has been read to the region's end, and the reader and writer are gone, before the
    // rename below. That is what lets `source` and `destination` be the same file.
    std::optional<TrackFileError> failure = writeRegion(source, region, hidden, progress);
    // One file system: the rename replaces the destination whole or not at all.
    if (!failure && std::rename(QFile::encodeName(hidden).constData(),
                                QFile::encodeName(target.absoluteFilePath()).constData()) != 0)
        failure = fileError(QString::fromLocal8Bit(std::strerror(errno)));
    if (failure) QFile::remove(hidden);
    return failure;
}

std::optional<TrackFileError> TrackFile::cut(const QString& file, const TrimRegion& region,
                                             const Progress& progress) {
    return write(file, region, file, progress);
}

} // namespace fv
