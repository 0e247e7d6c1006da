// The stem model: a separation network in a TorchScript file, fed the track in overlapping chunks whose
// outputs are blended back with triangular weights. The network runs in a runtime module (StemRuntime.h);
// everything else (settings, layout, chunks, blending, the computed lead) is here.
#pragma once

#include "stems/StemModels.h"
#include "stems/StemRuntime.h"
#include "stems/StemSeparator.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace fv {

class ModelSeparator final : public StemSeparator {
public:
    // Which processors the model asks for ("compute_units"). The runtime runs every model on the CPU;
    // the wish is read and logged.
    enum class ComputeUnits { cpuOnly, cpuAndGPU, cpuAndNeuralEngine, all };

    // Where each stem is among the network's outputs.
    struct Layout {
        enum class Kind { perStem, stacked };
        Kind kind = Kind::perStem;
        std::map<QString, QString> outputs; // perStem: stem name -> output name
        QString output;                     // stacked: the one output
        QStringList names;                  // stacked: the stem of each block, in order
        // The stem names, in the layout's order.
        QStringList stemNames() const;
        bool operator==(const Layout&) const = default;
    };

    // The user's models folder inside the data folder.
    static QString folder(const QString& dataFolder);
    // The model files (".pt") in `folders`, in that order, each folder in the file manager's order;
    // hidden entries and sub-folders skipped.
    static QStringList installed(const QStringList& folders);
    // Opens the model file at `path` through `runtime` and reads its settings. A model the separator
    // can't use gives `SeparationError::model` with a message for the player; a file the runtime can't
    // open gives a fault with the runtime's description. Main thread.
    static StemModelLoad load(const QString& path, StemRuntime& runtime);

    QString id() const override { return id_; }
    QString name() const override { return name_; }
    QStringList stems() const override { return stems_; }
    // Throws std::runtime_error with the runtime's description when the network fails.
    std::optional<SeparationError> separateInto(const TrackAudio& track, const ProgressReport& progress,
                                                StemSink& sink) const override;

    const QString& inputName() const { return inputName_; }
    const std::vector<int64_t>& inputShape() const { return inputShape_; }
    int64_t chunk() const { return chunk_; }
    double rate() const { return rate_; }
    const Layout& layout() const { return layout_; }
    bool addsLead() const { return addsLead_; }
    ComputeUnits computeUnits() const { return computeUnits_; }

    // The parts of the work that stand alone.
    static ComputeUnits computeUnitsOf(const QString& value);
    // The stem names of a stacked output of `blocks` blocks when the model names none that fit.
    static QStringList defaultNames(int64_t blocks);
    // Where the chunks of `frames` frames start: a quarter of a chunk overlaps the next, and the last
    // chunk ends at the last frame.
    static std::vector<int64_t> chunkStarts(int64_t frames, int64_t chunk);

private:
    ModelSeparator() = default;

    // One chunk's outputs blended into the stems' accumulators, which begin at frame `base`. Returns a
    // message when an output falls short.
    std::optional<QString> blend(const std::vector<StemTensor>& outputs, int64_t start, int64_t frames,
                                 int64_t base, std::vector<std::vector<float>>& stems) const;
    const StemTensor* findOutput(const std::vector<StemTensor>& outputs, const QString& name) const;

    QString id_;
    QString name_;
    QStringList stems_;
    std::shared_ptr<StemNetwork> network_;
    QString inputName_;
    std::vector<int64_t> inputShape_;
    int64_t chunk_ = 0;
    double rate_ = 44100;
    Layout layout_;
    bool addsLead_ = false;
    ComputeUnits computeUnits_ = ComputeUnits::all;
    int cores_ = 1; // the most threads a run may have
    // The declared output a network returning one unnamed array gives, when it declares exactly one.
    QString soleOutput_;
};

} // namespace fv
