// Splitting a backing track into stems: the separator interface, its errors, and the built-in separator
// that takes out the centre of the stereo mix.
#pragma once

#include "stems/Progress.h"
#include "track/TrackAudio.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <variant>
#include <vector>

namespace fv {

// Stem name -> samples laid out as the track's: interleaved stereo, as many frames as the track.
using Stems = std::map<QString, std::vector<int16_t>>;

// One stem's samples as the model holds them, in memory or mapped from the stem cache; `owner` keeps
// them there.
struct StemAudio {
    std::shared_ptr<const void> owner;
    std::span<const int16_t> samples;
};
using HeldStems = std::map<QString, StemAudio>;
// Stems in memory, held the same way.
HeldStems held(Stems stems);

// Where a separation puts its stems as it makes them, each stem's samples in order and a block at a time,
// so that the stems of a long track need not all wait in memory (they go straight into the stem cache).
class StemSink {
public:
    virtual ~StemSink() = default;
    // The next samples of `stem`, after those it was given before. False when they can't be kept (a write
    // failed): the separation then stops as if told to.
    virtual bool append(const QString& stem, std::span<const int16_t> samples) = 0;
    // Everything `stem` was given so far, readable until the sink goes or is given more (the lead is made
    // from the vocals).
    virtual std::span<const int16_t> written(const QString& stem) = 0;
};

// The stems kept in memory.
class StemsInMemory final : public StemSink {
public:
    bool append(const QString& stem, std::span<const int16_t> samples) override;
    std::span<const int16_t> written(const QString& stem) override;
    Stems stems;
};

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
    // stops the separation with `cancelled`. The stems go into `sink` as they are made; what it holds
    // after a failure is of no use.
    virtual std::optional<SeparationError>
    separateInto(const TrackAudio& track, const ProgressReport& progress, StemSink& sink) const = 0;
    // The same, the stems held in memory.
    Separated<Stems> separate(const TrackAudio& track, const ProgressReport& progress) const;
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
    std::optional<SeparationError> separateInto(const TrackAudio& track, const ProgressReport& progress,
                                                StemSink& sink) const override;

    // The centre of interleaved stereo `samples`, the same length; an unpaired last sample stays 0.
    static Separated<std::vector<int16_t>> centre(std::span<const int16_t> samples, double rate,
                                                  const ProgressReport& progress);
};

} // namespace fv
