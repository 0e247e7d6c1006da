// Splitting a backing track into stems: the separator interface, its errors, and the built-in separator
// that takes out the centre of the stereo mix.
#pragma once

#include "stems/Progress.h"
#include "track/TrackAudio.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>
#include <span>
#include <variant>
#include <vector>

namespace fv {

// Stem name -> samples laid out as the track's: interleaved stereo, as many frames as the track.
using Stems = std::map<QString, std::vector<int16_t>>;

// How a separation ended without stems.
struct SeparationError {
    enum class Kind {
        model,     // a message for the player, already localised
        cancelled, // the progress closure asked to stop, or the analysis gave up
        mono,      // no stereo difference, so no centre to take out
    };
    Kind kind = Kind::cancelled;
    QString message; // model only

    static SeparationError model(QString message) { return {Kind::model, std::move(message)}; }
    static SeparationError cancelled() { return {Kind::cancelled, {}}; }
    static SeparationError mono() { return {Kind::mono, {}}; }
    bool operator==(const SeparationError&) const = default;

    // For the log and the developer tools, in English (the model's message as it is).
    QString description() const;
};

template <class T> using Separated = std::variant<T, SeparationError>;

class StemSeparator {
public:
    virtual ~StemSeparator() = default;
    // Names the separator and everything that changes its output: stems of another id are never reused.
    virtual QString id() const = 0;
    virtual QString name() const = 0;
    // What `separate` returns, in display order.
    virtual QStringList stems() const = 0;
    // Blocks until done; any thread. `progress` is called now and then with the fraction done; false
    // stops the separation with `cancelled`.
    virtual Separated<Stems> separate(const TrackAudio& track, const ProgressReport& progress) const = 0;
};

// The built-in separator: the centre of the stereo image (voice and lead together) as the stem "lead".
class CenterSeparator final : public StemSeparator {
public:
    static constexpr const char* kID = "centre-1";
    static constexpr const char* kLead = "lead";

    QString id() const override { return QString::fromLatin1(kID); }
    // "Built-in (centre of the mix)", localised.
    QString name() const override;
    QStringList stems() const override { return {QString::fromLatin1(kLead)}; }
    Separated<Stems> separate(const TrackAudio& track, const ProgressReport& progress) const override;

    // The centre of interleaved stereo `samples`, the same length; an unpaired last sample stays 0.
    static Separated<std::vector<int16_t>> centre(std::span<const int16_t> samples, double rate,
                                                  const ProgressReport& progress);
};

} // namespace fv
