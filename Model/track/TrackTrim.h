// Trimming a backing track: where it sounds, whether a trim leaves the same track, cutting decoded samples
// to a kept trim, naming what a trim leaves, and writing a region of a file as a WAV file. Plain values and
// static functions: any thread, no model state.
#pragma once

#include "track/Clips.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace fv {

// Seconds from the start of the file, lower not above upper.
struct TrimRegion {
    double lower = 0;
    double upper = 0;
    bool operator==(const TrimRegion&) const = default;
};

// What the trim editor decided to keep, and how.
struct TrimSave {
    std::optional<TrimRegion> region; // seconds from the start of the file; none: the whole file
    bool asNewTrack = false;          // write the region as a new track
    std::optional<QString> name;      // typed by the player
    bool keepSong = false;            // the song details go with it
    bool permanent = false;           // cut the file itself; for clips only
};

struct TrimJudgement {
    double kept = 1;          // share of the track's sounding time the region keeps, 0 to 1
    double removed = 0;       // seconds of sound outside the region
    bool isDifferent = false; // a different piece of the track, not the same one with an end taken off
    bool operator==(const TrimJudgement&) const = default;
};

struct TrackShape {
    double duration = 0;             // seconds
    std::vector<float> peaks;        // the caller's buckets: the largest window peak starting in each, 0…1
    std::vector<float> fine;         // one peak per step of about 5 ms, 0…1
    double fineWindow = 0.005;       // seconds of one step
    double window = 0.02;            // seconds of one analysis window (four steps)
    std::vector<int32_t> sounded{0}; // running count of sounding windows, a leading 0

    bool operator==(const TrackShape&) const = default;

    // One pass over interleaved 16-bit stereo `samples`. Fewer than two samples or a rate not above 0
    // give the empty shape. `buckets` at least 1.
    static TrackShape make(std::span<const int16_t> samples, double rate, int buckets);

    // The sounding stretch widened by `padding` and held to the track; none when nothing sounds.
    std::optional<TrimRegion> soundBounds(double padding) const;
    // Seconds of sound in the whole track.
    double soundedTotal() const;
    TrimJudgement judge(const TrimRegion& region) const;

    struct Sliced {
        std::span<const int16_t> samples; // within the samples sliced
        double offset = 0;                // seconds of the file before the first kept frame
    };
    // The frames of the region; all the samples with offset 0 without a region, at a rate not above 0,
    // when under 0.1 s would be kept, or when the region covers the whole track.
    static Sliced slice(std::span<const int16_t> samples, double rate,
                        const std::optional<TrimRegion>& region);
};

namespace TrimNaming {

// "Song - 01:31" when the song details are kept and differ from the name; otherwise the name with the
// region's times, "Take (00:08–00:14)".
QString suggestion(const QString& name, const std::optional<ClipInfo>& info, const TrimRegion& region,
                   bool keepSong);
// A free file stem in `folder`: separators made "-", trimmed, the first 100 characters, "Trimmed" when
// empty, " (2)", " (3)", … while the ".wav" exists.
QString fileName(const QString& name, const QString& folder);

} // namespace TrimNaming

struct TrackFileError {
    QString description;
    bool cancelled = false; // the progress callback asked to stop
    bool operator==(const TrackFileError&) const = default;
};

namespace TrackFile {

// Told the share of the region written so far, 0 to 1, after every block; a false answer stops the work.
using Progress = std::function<bool(double)>;

// Writes frames round(lower × rate) up to round(upper × rate) of `source`, as the one audio reader
// decodes it, into `destination` as a 24-bit WAV at the source's rate and channel count. The file is
// filled under a hidden name in the destination's folder and renamed into place once whole; on failure
// or when stopped nothing is left there. A region holding no frame of the file fails.
std::optional<TrackFileError> write(const QString& source, const TrimRegion& region,
                                    const QString& destination, const Progress& progress = {});
// Replaces `file` by its region; the file changes only when the whole region was written.
std::optional<TrackFileError> cut(const QString& file, const TrimRegion& region,
                                  const Progress& progress = {});

} // namespace TrackFile

} // namespace fv
