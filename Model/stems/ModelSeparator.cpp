/*
 * Separates a track with a neural network whose shapes, stem names and rate are declared in the
 * model's metadata. `load` checks those declarations and settles the layout that `separateInto`
 * relies on. The track is cut into overlapping chunks; each is run through the network, and
 * `blend` adds its output, weighted, into per-stem windows. Once no later chunk can touch a frame,
 * it is divided by its summed weights and handed to the sink as 16-bit samples. Stems have to
 * reach the sink in order, since the extra lead is made from the vocals already written there.
 */
#include "stems/ModelSeparator.h"
#include "core/Log.h"
#include "songs/SheetFiles.h"
#include "stems/Stem.h"
#include "stems/StemMix.h"
#include "stems/ThreadChoice.h"

#include "vn_engine.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <new>
#include <optional>
#include <set>
#include <stdexcept>

namespace fv {
namespace {

QString message(const char* text) {
    return QCoreApplication::translate("ModelSeparator", text);
}

// The largest dimension a model may declare, and the most one chunk's input and outputs may take
// together: a few hundred megabytes at most, whatever the file says. The longest chunk is over a minute
// and a half of audio at 44.1 kHz.
constexpr int64_t kMaxDimension = int64_t(1) << 22;
constexpr int64_t kMaxChunkBytes = int64_t(256) << 20;
// Each stem is held whole while the chunks are blended into it.
constexpr qsizetype kMaxStems = 32;
// The rates a model may work at.
constexpr double kLowestRate = 8000;
constexpr double kHighestRate = 192000;

// "metadata.json": a JSON object whose values are all strings; anything else can't be read.
std::optional<std::map<QString, QString>> readMetadata(const std::string& text) {
    // Text that doesn't parse gives a null document, which is no object, so it ends here as well.
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(text));
    if (!document.isObject()) return std::nullopt;
    std::map<QString, QString> values;
    const QJsonObject object = document.object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        // One value of another type rejects the lot: `"sample_rate": 44100` without quotes around
        // the number makes the metadata unreadable.
        if (!it.value().isString()) return std::nullopt;
        values[it.key()] = it.value().toString();
    }
    return values;
}

std::optional<QString> valueOf(const std::map<QString, QString>& metadata, const char* key) {
    const auto found = metadata.find(QString::fromLatin1(key));
    if (found == metadata.end()) return std::nullopt;
    return found->second;
}

// "1,2,1024": whole numbers separated by commas.
std::optional<std::vector<int64_t>> readDims(const QString& text) {
    std::vector<int64_t> dims;
    // An empty text splits into one empty piece, which is no number, so it gives none. Zero and
    // negative numbers pass here; the callers decide what they mean.
    for (const QString& piece : text.split(QLatin1Char(','))) {
        bool ok = false;
        const qlonglong dim = piece.trimmed().toLongLong(&ok);
        if (!ok) return std::nullopt;
        dims.push_back(dim);
    }
    if (dims.empty()) return std::nullopt;
    return dims;
}

struct DeclaredOutput {
    QString name;
    std::vector<int64_t> dims;
};

// The values of an array of `dims`, or none when a dimension passes its bound or the count passes
// `limit`. A dimension below 1 (one an output leaves open) counts as 1.
std::optional<int64_t> valueCount(const std::vector<int64_t>& dims, int64_t limit) {
    int64_t count = 1;
    for (const int64_t dim : dims) {
        const int64_t d = std::max<int64_t>(dim, 1);
        // Dividing the limit instead of multiplying the count keeps the test from overflowing.
        // With a limit of 100, a count of 30 and a dimension of 4, 30 is more than 100 / 4 = 25,
        // so 30 x 4 is refused before it is worked out.
        if (d > kMaxDimension || count > limit / d) return std::nullopt;
        count *= d;
    }
    return count;
}

// Whether one chunk's input and declared outputs fit the bound, every dimension within its own.
bool chunkFits(const std::vector<int64_t>& input, const std::vector<DeclaredOutput>& outputs) {
    // 256 MiB of four-byte floats is 67,108,864 values. The input takes its share first and each
    // output is measured against what is left: an input of 1,2,343980 takes 687,960 values, an
    // output of 1,6,2,343980 another 4,127,760, and the sum fits.
    const int64_t limit = kMaxChunkBytes / int64_t(sizeof(float));
    std::optional<int64_t> total = valueCount(input, limit);
    for (const DeclaredOutput& output : outputs) {
        if (!total) return false;
        const std::optional<int64_t> count = valueCount(output.dims, limit - *total);
        total = count ? std::optional(*total + *count) : std::nullopt;
    }
    return total.has_value();
}

// "name:dims;name:dims"; a piece that can't be read makes the whole value unreadable.
std::vector<DeclaredOutput> readOutputs(const QString& text) {
    std::vector<DeclaredOutput> outputs;
    // Empty pieces are skipped, so a trailing semicolon does no harm. An empty text gives no
    // outputs, the same answer as an unreadable one, and `load` refuses both.
    for (const QString& piece : text.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        // The last colon divides name from dimensions, so a name may contain colons itself:
        // "a:b:1,2" is an output "a:b". A colon at the very start would leave no name.
        const qsizetype colon = piece.lastIndexOf(QLatin1Char(':'));
        if (colon <= 0) return {};
        const QString name = piece.left(colon).trimmed();
        const auto dims = readDims(piece.mid(colon + 1));
        if (name.isEmpty() || !dims) return {};
        outputs.push_back({name, *dims});
    }
    return outputs;
}

// The "stems" list: split at commas, trimmed of spaces and tabs, lower-cased, empty pieces dropped.
QStringList readStemList(const QString& text) {
    // " Vocals ,,Bass" gives "vocals" and "bass". Dropping empty pieces changes the count, and
    // `load` ignores a list whose count differs from the number of blocks.
    QStringList names;
    for (const QString& piece : text.split(QLatin1Char(','))) {
        qsizetype from = 0;
        qsizetype to = piece.size();
        auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
        while (from < to && blank(piece[from]))
            ++from;
        while (to > from && blank(piece[to - 1]))
            --to;
        const QString name = piece.mid(from, to - from).toLower();
        if (!name.isEmpty()) names.append(name);
    }
    return names;
}

// Serves the log line in `load`; the choice has no effect on how the network runs here.
const char* unitsName(ModelSeparator::ComputeUnits units) {
    switch (units) {
    case ModelSeparator::ComputeUnits::cpuOnly:
        return "cpu_only";
    case ModelSeparator::ComputeUnits::cpuAndGPU:
        return "cpu_and_gpu";
    case ModelSeparator::ComputeUnits::cpuAndNeuralEngine:
        return "cpu_and_neural_engine";
    case ModelSeparator::ComputeUnits::all:
        return "all";
    }
    return "all";
}

// A caller may pass no progress function, which counts as an answer to go on.
bool goOn(const ProgressReport& progress, double fraction) {
    return !progress || progress(fraction);
}

int64_t roundHalfAway(double value) {
    return static_cast<int64_t>(std::round(value));
}

} // namespace

// The order matters: `blend` fills window j for the j-th name given here. A stacked model keeps
// the order of its blocks, the other kind the key order of the `outputs` map.
QStringList ModelSeparator::Layout::stemNames() const {
    if (kind == Kind::stacked) return names;
    QStringList stems;
    for (const auto& [stem, output] : outputs)
        stems.append(stem);
    return stems;
}

QString ModelSeparator::folder(const QString& dataFolder) {
    return QDir(dataFolder).filePath(QStringLiteral("Models"));
}

// The order of `folders` outranks the file names: sorting happens within a folder, and the results
// are joined folder by folder. AppModel uses the first entry, so a model in the first folder wins
// over those in later ones.
QStringList ModelSeparator::installed(const QStringList& folders) {
    QStringList models;
    for (const QString& folder : folders) {
        if (folder.isEmpty()) continue;
        QStringList found;
        const QFileInfoList entries = QDir(folder).entryInfoList(QDir::Files | QDir::NoDotAndDotDot);
        for (const QFileInfo& entry : entries)
            if (!entry.fileName().startsWith(QLatin1Char('.')) &&
                entry.suffix().toLower() == QLatin1String("pt"))
                found.append(entry.filePath());
        SheetLibrary::sortByFileName(found);
        models += found;
    }
    return models;
}

ModelSeparator::ComputeUnits ModelSeparator::computeUnitsOf(const QString& value) {
    const QString units = value.toLower();
    if (units == QLatin1String("cpu_only")) return ComputeUnits::cpuOnly;
    if (units == QLatin1String("cpu_and_gpu")) return ComputeUnits::cpuAndGPU;
    if (units == QLatin1String("cpu_and_neural_engine")) return ComputeUnits::cpuAndNeuralEngine;
    return ComputeUnits::all;
}

// Stands in when the metadata lists no stems or a number of them that doesn't match the blocks.
// Three blocks become "stem1", "stem2" and "stem3".
QStringList ModelSeparator::defaultNames(int64_t blocks) {
    if (blocks == 6) return {"drums", "bass", "other", "vocals", "guitar", "piano"};
    if (blocks == 4) return {"drums", "bass", "other", "vocals"};
    if (blocks == 2) return {"vocals", "other"};
    QStringList names;
    for (int64_t k = 1; k <= blocks; ++k)
        names.append(QStringLiteral("stem%1").arg(k));
    return names;
}

// The starts go up, neighbours overlap by at least a quarter of a chunk, and the last chunk ends
// at the last frame when the track is longer than one chunk. A chunk of 1024 gives a hop of 768,
// so 2048 frames start at 0 and 768; that reaches frame 1792, and 1024 is added for the rest. A
// track no longer than a chunk gets the single start 0.
std::vector<int64_t> ModelSeparator::chunkStarts(int64_t frames, int64_t chunk) {
    const int64_t hop = chunk - chunk / 4;
    std::vector<int64_t> starts;
    for (int64_t s = 0; s < std::max<int64_t>(frames - chunk, 1); s += hop)
        starts.push_back(s);
    if (chunk < frames && starts.back() + chunk < frames) starts.push_back(frames - chunk);
    return starts;
}

// Builds the separator step by step and returns at the first declaration it can't work with, so a
// model that comes back has a fixed stereo input, bounded sizes and distinct stem names. A file
// the runtime can't open is a StemModelFault; what is wrong with the declarations is a
// SeparationError.
StemModelLoad ModelSeparator::load(const QString& path, StemRuntime& runtime) {
    const QFileInfo info(path);
    const int cores = ThreadChoice::physicalCores();
    StemNetworkFile file = runtime.open(QFile::encodeName(info.absoluteFilePath()).toStdString(), cores);
    if (!file.network) return StemModelFault{QString::fromStdString(file.error)};

    auto model = std::shared_ptr<ModelSeparator>(new ModelSeparator);
    model->network_ = std::move(file.network);
    if (file.metadata.empty()) return SeparationError::model(message("The model has no metadata.json."));
    const std::optional<std::map<QString, QString>> read = readMetadata(file.metadata);
    if (!read) return SeparationError::model(message("The model's metadata.json can't be read."));
    const std::map<QString, QString>& metadata = *read;

    model->computeUnits_ = computeUnitsOf(valueOf(metadata, "compute_units").value_or(QString()));
    if (const auto rate = valueOf(metadata, "sample_rate")) {
        bool ok = false;
        // The range test is a negated "inside", so a value that is not a number, for which both
        // comparisons are false, is refused as well.
        const double value = rate->toDouble(&ok);
        // A rate that is no number counts as missing; a number no audio is made at is refused, since the
        // track would be resampled to nothing, or to more than memory holds.
        if (ok && !(value >= kLowestRate && value <= kHighestRate))
            return SeparationError::model(
                message("The model's sample rate isn't between 8,000 and 192,000 Hz."));
        if (ok) model->rate_ = value;
    }

    const auto shapeText = valueOf(metadata, "input_shape");
    const auto shape = shapeText ? readDims(*shapeText) : std::nullopt;
    if (file.inputName.empty() || !shape)
        return SeparationError::model(message("The model takes no audio input."));
    const size_t dims = shape->size();
    // The last two dimensions must be two channels and at least 1024 frames: "1,2,343980" and
    // "2,343980" pass, "2,512" doesn't. With every dimension at least 1, `separateInto` can divide
    // by them.
    const bool fixed = std::all_of(shape->begin(), shape->end(), [](int64_t d) { return d >= 1; });
    if ((dims != 2 && dims != 3) || !fixed || (*shape)[dims - 2] != 2 || (*shape)[dims - 1] < 1024)
        return SeparationError::model(message("The model's input isn't stereo audio of a fixed length."));
    model->inputName_ = QString::fromStdString(file.inputName);
    model->inputShape_ = *shape;
    model->chunk_ = shape->back();

    const std::vector<DeclaredOutput> outputs = readOutputs(valueOf(metadata, "outputs").value_or(QString()));
    if (!chunkFits(*shape, outputs))
        return SeparationError::model(message("The model's chunks are too big."));
    // With one declared output, a tensor that comes back without a name can still be matched in
    // `findOutput`.
    if (outputs.size() == 1) model->soleOutput_ = outputs.front().name;
    Layout& layout = model->layout_;
    // The third dimension from the end tells the layouts apart. "1,6,2,343980" has 6 there and is
    // one output with six stacked stems; "1,2,343980" has 1 and is a single stem named after its
    // output.
    if (outputs.size() == 1 && outputs.front().dims.size() >= 3 &&
        outputs.front().dims[outputs.front().dims.size() - 3] > 1) {
        const int64_t blocks = outputs.front().dims[outputs.front().dims.size() - 3];
        if (blocks > kMaxStems) return SeparationError::model(message("The model gives too many stems."));
        layout.kind = Layout::Kind::stacked;
        layout.output = outputs.front().name;
        const QStringList named = readStemList(valueOf(metadata, "stems").value_or(QString()));
        layout.names = named.size() == blocks ? named : defaultNames(blocks);
        // Stems are found by name in the sink and in the mix, so two with one name couldn't be
        // told apart.
        if (std::set<QString>(layout.names.begin(), layout.names.end()).size() != size_t(layout.names.size()))
            return SeparationError::model(message("The model names a stem twice."));
    } else if (outputs.empty()) {
        return SeparationError::model(message("The model gives no audio back."));
    } else {
        layout.kind = Layout::Kind::perStem;
        for (const DeclaredOutput& output : outputs)
            layout.outputs[output.name.toLower()] = output.name;
    }

    const QStringList names = layout.stemNames();
    if (names.size() > kMaxStems) return SeparationError::model(message("The model gives too many stems."));
    // `stems_` is the order shown to callers. The layout keeps its own, which has to match the
    // network's output.
    model->stems_ = Stem::sorted(names);
    // A model that finds vocals but no guitar is given a "lead" stem, which `separateInto` makes
    // itself after the network's stems are done.
    if (names.contains(QLatin1String("vocals")) && !names.contains(QLatin1String("guitar")))
        model->stems_.append(QStringLiteral("lead"));
    model->addsLead_ = model->stems_.contains(QLatin1String("lead"));

    model->name_ = info.completeBaseName();
    const QDateTime modified = info.lastModified();
    // The file's time in whole seconds is part of the identifier, and the identifier is part of
    // the stem cache's key. A model replaced under the same name therefore doesn't get the stems
    // of the earlier one: a file "mix.pt" changed at 5,900 ms gives "model:mix:5".
    const qint64 seconds = modified.isValid() ? modified.toMSecsSinceEpoch() / 1000 : 0;
    model->id_ = QStringLiteral("model:%1:%2").arg(model->name_, QString::number(seconds));

    model->cores_ = cores;
    qCInfo(logTrack, "Stem model %s asks for compute units %s; it runs on the CPU with up to %d threads",
           qUtf8Printable(model->name_), unitsName(model->computeUnits_), cores);
    return std::shared_ptr<const StemSeparator>(std::move(model));
}

// The pointer leads into `outputs`, so it is good until the next run fills that vector again. Null
// means the network gave no such output.
const StemTensor* ModelSeparator::findOutput(const std::vector<StemTensor>& outputs,
                                             const QString& name) const {
    const std::string wanted = name.toStdString();
    for (const StemTensor& output : outputs)
        if (output.name == wanted || (output.name.empty() && name == soleOutput_)) return &output;
    return nullptr;
}

// Adds one chunk's output into the stem windows, whose first frame is track frame `base`. The
// network gives each channel in a row, left before right, while the windows hold the channels
// interleaved. Returns a message when the output doesn't fit the layout.
std::optional<QString> ModelSeparator::blend(const std::vector<StemTensor>& outputs, int64_t start,
                                             int64_t frames, int64_t base,
                                             std::vector<std::vector<float>>& stems) const {
    const int64_t c = chunk_;
    // The last chunk of a short track is padded, and the output for the padding is left out.
    const int64_t count = std::min(c, frames - start);
    auto add = [&](std::vector<float>& stem, const float* left, const float* right) {
        float* out = stem.data() + 2 * (start - base);
        for (int64_t k = 0; k < count; ++k) {
            // The weight rises to the middle of the chunk and falls again: 1, 2, 2, 1 for a chunk
            // of four. It is at least 1, so every frame a chunk covers can later be divided by its
            // sum.
            const auto w = static_cast<float>(std::min(k + 1, c - k));
            out[2 * k] += w * left[k];
            out[2 * k + 1] += w * right[k];
        }
    };
    const QString tooSmall = message("The model's output isn't the size of its input.");
    if (layout_.kind == Layout::Kind::stacked) {
        const StemTensor* output = findOutput(outputs, layout_.output);
        if (!output) return message("The model gave nothing back.");
        const auto blocks = static_cast<int64_t>(layout_.names.size());
        // A block is `2 * c` values. With a chunk of 1024, block 1 has its left channel at 2048
        // and its right at 3072, so a shorter array would be read past its end.
        if (static_cast<int64_t>(output->values.size()) < blocks * 2 * c) return tooSmall;
        for (int64_t j = 0; j < blocks; ++j) {
            const float* block = output->values.data() + j * 2 * c;
            add(stems[static_cast<size_t>(j)], block, block + c);
        }
        return std::nullopt;
    }
    size_t j = 0;
    for (const auto& [stem, name] : layout_.outputs) {
        // `j` moves on before the output is looked for, so a missing output doesn't shift the
        // stems after it into the wrong windows.
        std::vector<float>& into = stems[j++];
        const StemTensor* output = findOutput(outputs, name);
        if (!output) continue; // that stem gets nothing from this chunk
        if (static_cast<int64_t>(output->values.size()) < 2 * c) return tooSmall;
        add(into, output->values.data(), output->values.data() + c);
    }
    return std::nullopt;
}

std::optional<SeparationError>
ModelSeparator::separateInto(const TrackAudio& track, const ProgressReport& progress, StemSink& sink) const {
    // Clears the lowest bit to drop a stray half frame: 2001 samples become 2000, which are 1000
    // frames.
    const size_t samples = track.samples.size() & ~size_t(1);
    const auto frames = static_cast<int64_t>(samples / 2);
    const int64_t c = chunk_;
    constexpr float kScale = 1.0f / 32768.0f;

    // At the model's own rate the chunks read the track's samples as they are, and each stem leaves a
    // window of one chunk as soon as no later chunk reaches back into it: memory for a few chunks. At
    // another rate the whole track is converted first, and every stem is held whole to be converted back.
    const bool resampling = std::abs(track.rate - rate_) > 0.5;
    std::vector<float> converted;
    int64_t n = frames;
    if (resampling) {
        std::vector<float> audio(samples);
        for (size_t i = 0; i < samples; ++i)
            audio[i] = static_cast<float>(track.samples[i]) * kScale;
        // 480,000 frames at 48,000 Hz become 441,000 for a model at 44,100 Hz. From here on `n`
        // counts frames at the model's rate and `frames` those of the track.
        n = roundHalfAway(static_cast<double>(frames) * rate_ / track.rate);
        converted.assign(static_cast<size_t>(2 * n), 0.0f);
        vn_resample(audio.data(), frames, track.rate, converted.data(), n, rate_, 2);
    }
    // `i` counts interleaved samples, so frame f is at 2f and 2f + 1. Both sources are on the
    // scale of -1 to 1.
    const auto sample = [&](int64_t i) {
        return resampling ? converted[static_cast<size_t>(i)] : static_cast<float>(track.samples[i]) * kScale;
    };
    if (!goOn(progress, 0.02)) return SeparationError::cancelled();

    const std::vector<int64_t> starts = chunkStarts(n, c);
    const QStringList names = layout_.stemNames();
    // When resampling, the window is the whole converted track, `base` stays 0 and `hand` isn't
    // called.
    const int64_t window = resampling ? n : c;
    std::vector<std::vector<float>> stems(static_cast<size_t>(names.size()),
                                          std::vector<float>(static_cast<size_t>(2 * window), 0.0f));
    // One weight a frame serves both channels and every stem, as `blend` weighs them alike.
    std::vector<float> weights(static_cast<size_t>(window), 0.0f);
    int64_t base = 0; // the first frame not yet handed to the sink
    std::vector<float> input;
    try {
        int64_t values = 1;
        for (const int64_t d : inputShape_) {
            // Tested before multiplying, so the product stays within 32 bits. Throwing bad_alloc
            // sends an oversized input the same way as an allocation that fails: both become the
            // runtime_error below, which AppModel reports as a failed separation.
            if (values > std::numeric_limits<int32_t>::max() / d) throw std::bad_alloc();
            values *= d;
        }
        input.assign(static_cast<size_t>(values), 0.0f);
    } catch (const std::bad_alloc&) {
        throw std::runtime_error("the model's input of " + std::to_string(c) + " frames can't be made");
    }
    std::vector<StemTensor> outputs;
    std::vector<int16_t> block;
    ThreadChoice threads(cores_);

    // The first `count` frames of a stem's window divided by the weights blended into them.
    const auto unweigh = [&](std::vector<float>& stem, int64_t count) {
        // Turns the weighted sums into averages. A frame given 0.5 with weight 3 and 0.3 with
        // weight 1 holds 1.8 over a weight of 4, which gives 0.45.
        for (int64_t f = 0; f < count; ++f) {
            const float w = weights[static_cast<size_t>(f)];
            if (w > 0) {
                stem[static_cast<size_t>(2 * f)] /= w;
                stem[static_cast<size_t>(2 * f + 1)] /= w;
            }
        }
    };
    // Frames from `base` up to `end` are final: blended, to 16 bits, into the sink, out of the windows.
    const auto hand = [&](int64_t end) {
        const int64_t count = end - base;
        // Nothing is due before the first chunk, where `end` and `base` are both 0.
        if (count <= 0) return true;
        for (qsizetype j = 0; j < names.size(); ++j) {
            std::vector<float>& stem = stems[static_cast<size_t>(j)];
            unweigh(stem, count);
            block.resize(static_cast<size_t>(2 * count));
            StemMix::toSamples(std::span<const float>(stem.data(), block.size()), 32768.0f, block);
            // A sink that refuses ends the separation as cancelled. AppModel::startSeparation asks
            // its cache writer whether it failed, and if so starts again in memory.
            if (!sink.append(names[j], block)) return false;
            // Slides the window forward by `count` frames. The freed end has to be zero, because
            // `blend` adds to what is there.
            std::copy(stem.begin() + 2 * count, stem.end(), stem.begin());
            std::fill(stem.end() - 2 * count, stem.end(), 0.0f);
        }
        // The weights move after the last stem, since each stem is divided by them first.
        std::copy(weights.begin() + count, weights.end(), weights.begin());
        std::fill(weights.end() - count, weights.end(), 0.0f);
        base = end;
        return true;
    };

    for (size_t m = 0; m < starts.size(); ++m) {
        const int64_t s = starts[m];
        // No later chunk reaches back before this one's start.
        if (!resampling && !hand(s)) return SeparationError::cancelled();
        // Fewer than a chunk when the track is shorter than one; the input beyond it is filled
        // with silence.
        const int64_t count = std::min(c, n - s);
        for (int64_t k = 0; k < c; ++k) {
            const bool inside = k < count;
            // The network wants the whole left channel and then the whole right one, so the
            // interleaved samples are taken apart here.
            input[static_cast<size_t>(k)] = inside ? sample(2 * (s + k)) : 0.0f;
            input[static_cast<size_t>(c + k)] = inside ? sample(2 * (s + k) + 1) : 0.0f;
        }
        network_->useThreads(threads.next());
        const auto began = std::chrono::steady_clock::now();
        if (const std::string error = network_->run(input, inputShape_, outputs); !error.empty())
            throw std::runtime_error(error);
        // Runs are timed until a thread count has been chosen. The time covers the network alone,
        // not the blending or the sink.
        if (!threads.chosen()) {
            threads.took(std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count());
            if (threads.chosen())
                qCInfo(logTrack, "Stem model %s runs on %d threads here", qUtf8Printable(name_),
                       threads.next());
        }
        // Must come after `hand(s)`, which has moved `base` up to this chunk's start so that the
        // chunk fits the window.
        if (auto failure = blend(outputs, s, n, base, stems)) return SeparationError::model(*failure);
        // The same weights as in `blend`, frame for frame; if the two differed, dividing by the
        // sum would change the level.
        for (int64_t k = 0; k < count; ++k)
            weights[static_cast<size_t>(s - base + k)] += static_cast<float>(std::min(k + 1, c - k));
        // The chunks take the bar from 0.02 to 0.90, so two of four done gives 0.46. The rest is
        // left for the lead.
        const double done = static_cast<double>(m + 1) / static_cast<double>(starts.size());
        if (!goOn(progress, 0.02 + 0.88 * done)) return SeparationError::cancelled();
    }
    // Swapping with an empty vector gives the memory back, which `clear` wouldn't, before the
    // steps below need buffers of their own.
    std::vector<float>().swap(input);
    std::vector<StemTensor>().swap(outputs);

    if (!resampling) {
        // The frames from the last chunk's start to the end of the track are still in the windows.
        if (!hand(n)) return SeparationError::cancelled();
    } else {
        std::vector<float>().swap(converted);
        // Converts the stems back one at a time and frees each window before the 16-bit copy is
        // made, which keeps the peak of memory down. The result has the track's own number of
        // frames, whatever rounding `n` went through.
        for (qsizetype j = 0; j < names.size(); ++j) {
            std::vector<float>& stem = stems[static_cast<size_t>(j)];
            unweigh(stem, n);
            std::vector<float> back(samples, 0.0f);
            vn_resample(stem.data(), n, rate_, back.data(), frames, track.rate, 2);
            std::vector<float>().swap(stem);
            block.resize(samples);
            StemMix::toSamples(back, 32768.0f, block);
            if (!sink.append(names[j], block)) return SeparationError::cancelled();
        }
    }
    std::vector<int16_t>().swap(block);

    // The vocals have to be complete in the sink by now, because they are read back from it and
    // cut out of a copy of the track. The centre of what remains becomes the lead.
    if (addsLead_ && names.contains(QStringLiteral("vocals"))) {
        std::vector<int16_t> lead;
        {
            std::vector<int16_t> rest(track.samples.begin(), track.samples.end());
            StemMix::cut(rest, sink.written(QStringLiteral("vocals")), 1.0f); // only when the same length
            auto centre = CenterSeparator::centre(rest, track.rate,
                                                  [&](double f) { return goOn(progress, 0.9 + 0.1 * f); });
            // When no centre can be had, the lead is silence of the track's length, so the stem
            // that `load` promised is still there.
            if (auto* found = std::get_if<std::vector<int16_t>>(&centre))
                lead = std::move(*found);
            else
                lead.assign(track.samples.size(), 0);
        }
        if (!sink.append(QStringLiteral("lead"), lead)) return SeparationError::cancelled();
    }

    // A cancel that came during the last steps is still noticed here. AppModel commits the stems
    // to the cache only when no error is returned.
    if (!goOn(progress, 1.0)) return SeparationError::cancelled();
    return std::nullopt;
}

} // namespace fv
