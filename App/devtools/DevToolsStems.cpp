// The separation tool: splits a track with the built-in separator (or a stem model), reports how loud
// each stem is, and can write the track with the stems taken out.
#include "core/AppModel.h"
#include "devtools/DevTools.h"

#include "stems/InstalledStemModels.h"
#include "stems/Stem.h"
#include "stems/StemMix.h"
#include "stems/StemSeparator.h"
#include "track/AudioFileWriter.h"
#include "track/WavWriter.h"

#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>
#include <memory>
#include <variant>
#include <vector>

namespace fv::DevTools {
namespace {

// The mean of the squared samples, in raw 16-bit units; 0 for none.
double meanSquare(std::span<const int16_t> samples) {
    // Without this an empty span would divide 0 by 0 and give NaN.
    if (samples.empty()) return 0;
    double sum = 0;
    for (const int16_t s : samples)
        sum += static_cast<double>(s) * s;
    return sum / static_cast<double>(samples.size());
}

// No value means success, an empty string a failure without a reason to show, and any other text
// the reason. separate() relies on this when it words its message.
std::optional<QString> writeMix(const QString& path, const std::vector<int16_t>& mix, double rate) {
    WavWriter writer(path, static_cast<int>(rate), 2, 16);
    if (writer.openError()) return QString();
    constexpr size_t kBlock = 65536;
    // The two channel buffers are made once and refilled for each block. A mix of 150,000 frames
    // is written as 65,536, 65,536 and 18,928; the last block fills only the start of the buffers,
    // and count keeps the stale rest from being written.
    std::vector<std::vector<float>> planes(2, std::vector<float>(kBlock));
    const size_t frames = mix.size() / 2;
    for (size_t start = 0; start < frames; start += kBlock) {
        const size_t count = std::min(kBlock, frames - start);
        for (size_t i = 0; i < count; ++i) {
            // The mix is interleaved, left then right. Dividing by 32768 maps -32768 to exactly
            // -1.0 and 32767 to just under 1.0.
            planes[0][i] = static_cast<float>(mix[2 * (start + i)]) / 32768.0f;
            planes[1][i] = static_cast<float>(mix[2 * (start + i) + 1]) / 32768.0f;
        }
        if (auto error = writer.write(planes, static_cast<int>(count))) return error;
    }
    return writer.finish();
}

} // namespace

// Reads the track, picks a separator, splits, reports, and writes a file only when "--out" is
// given. Errors go to fail(), and the code after those calls counts on not being reached.
int separate(const QString& path) {
    const TrackAudio track = readTrack(path);

    std::shared_ptr<const StemSeparator> separator = std::make_shared<CenterSeparator>();
    if (const std::optional<QString> model = value(QStringLiteral("--stem-model"))) {
        // What the tool prints is its report; the loader's notes on the model stay out of it.
        QLoggingCategory::setFilterRules(QStringLiteral("com.fretvane.Fretvane.track.info=false"));
        const StemModelLoad loaded = InstalledStemModels({}, InstalledStemModels::modulePath()).load(*model);
        if (const auto* error = std::get_if<SeparationError>(&loaded))
            fail(QStringLiteral("can't use the model: ") + error->description());
        if (const auto* fault = std::get_if<StemModelFault>(&loaded))
            fail(QStringLiteral("can't use the model: ") + fault->description);
        // Both error kinds have gone to fail() by now. With either still in the variant, this
        // std::get would throw.
        separator = std::get<std::shared_ptr<const StemSeparator>>(loaded);
    }

    // By default each stem the separator offers is taken out. "--stems" replaces the list, and
    // empty parts are dropped, so "a,,b" gives a and b.
    QStringList outStems = separator->stems();
    if (const std::optional<QString> list = value(QStringLiteral("--stems")))
        outStems = list->split(QLatin1Char(','), Qt::SkipEmptyParts);

    const auto started = std::chrono::steady_clock::now();
    // Only a starting value, so that result exists outside the try block; a separation that
    // returns overwrites it.
    Separated<Stems> result = SeparationError::cancelled();
    try {
        result = separator->separate(track, [](double) { return true; });
    } catch (const std::exception& e) {
        fail(QStringLiteral("separation failed: ") + QString::fromUtf8(e.what()));
    }
    if (const auto* error = std::get_if<SeparationError>(&result))
        fail(QStringLiteral("separation failed: ") + error->description());
    const Stems& stems = std::get<Stems>(result);
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

    QStringList names;
    for (const auto& entry : stems)
        names.append(entry.first);
    names = Stem::sorted(names);
    // Samples are interleaved stereo, so half of them are frames: 882,000 samples at 44,100 Hz are
    // 10 s.
    const double seconds = static_cast<double>(track.samples.size() / 2) / track.rate;
    printLine(QString::asprintf("%s split %.1f s of audio into %s in %.1f s",
                                qUtf8Printable(separator->name()), seconds,
                                qUtf8Printable(names.join(QStringLiteral(", "))), elapsed));

    const float share = has(QStringLiteral("--lower")) ? StemMix::kReducedCut : StemMix::kOffCut;
    // The stems are cut from a copy, one after another, so the cuts add up in mix while the track
    // stays whole for the loudness figures below. A name that isn't among the stems is passed over
    // without a message.
    std::vector<int16_t> mix(track.samples.begin(), track.samples.end());
    for (const QString& name : outStems)
        if (const auto found = stems.find(name); found != stems.end())
            StemMix::cut(mix, found->second, share);

    const double whole = meanSquare(track.samples);
    for (const QString& name : names) {
        // These are mean squares, so the factor is 10 and not 20: a stem with a quarter of the
        // power is 6.0 dB under. The floors keep silence finite. With a whole of 1,000,000, a
        // silent stem counts as 1e-9 and reads 150.0 dB.
        const double db = 10 * std::log10(std::max(1.0, whole) / std::max(1e-9, meanSquare(stems.at(name))));
        printLine(QString::asprintf("  %s: %.1f dB under the whole mix", qUtf8Printable(name), db));
    }

    const std::optional<QString> out = value(QStringLiteral("--out"));
    if (!out) return 0;
    // Our own writer for WAV; any other extension names the container FFmpeg makes.
    std::optional<QString> error;
    if (QFileInfo(*out).suffix().compare(QLatin1String("wav"), Qt::CaseInsensitive) == 0) {
        error = writeMix(*out, mix, track.rate);
    } else if (const auto failure = writeAudioFile(*out, mix, 2, static_cast<int>(track.rate))) {
        // A file that never opened has no reason passed on and is left alone. One that opened and
        // then failed is incomplete, so it is removed.
        error = failure->opened ? failure->description : QString();
        if (failure->opened) QFile::remove(*out);
    }
    if (error) {
        if (error->isEmpty()) fail(QStringLiteral("can't write ") + *out);
        fail(QStringLiteral("can't write ") + *out + QStringLiteral(": ") + *error);
    }
    made(*out);
    printLine(QStringLiteral("wrote ") + *out);
    return 0;
}

} // namespace fv::DevTools
