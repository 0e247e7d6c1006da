/*
 * Decodes an audio file block by block into one channel of samples and words the failures for the
 * player. Opening, reading and an empty result all end in an IRFileError, and a failure halfway
 * discards what was read so far. The description in the error is for the log; errorText uses only
 * its `missing` flag and the file's name.
 */
#include "rig/IRFile.h"

#include "track/AudioReader.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace fv::IRFile {

std::variant<ImpulseResponse, IRFileError> read(const QString& path, double maxSeconds) {
    auto opened = AudioReader::open(path);
    if (auto* error = std::get_if<DecodeError>(&opened))
        return IRFileError{.missing = error->kind == DecodeError::Kind::missing,
                           .description = error->description};
    AudioReader& reader = *std::get<std::unique_ptr<AudioReader>>(opened);

    // The limit is in frames: 2 seconds at 48000 Hz are 96000, asked for as 65536 and then 30464
    // if the first block comes back full.
    const size_t limit = static_cast<size_t>(std::floor(maxSeconds * reader.rate()));
    const int channels = reader.channels();
    ImpulseResponse ir;
    ir.sampleRate = reader.rate();
    ir.samples.reserve(limit);
    std::vector<std::vector<float>> planes;
    while (ir.samples.size() < limit) {
        const int ask = static_cast<int>(std::min<size_t>(limit - ir.samples.size(), 65536));
        auto got = reader.read(planes, ask);
        if (auto* error = std::get_if<DecodeError>(&got))
            return IRFileError{.missing = false, .description = error->description};
        const int frames = std::get<int>(got);
        // Zero frames mark the end of a file shorter than the limit.
        if (frames == 0) break;
        const size_t start = ir.samples.size();
        ir.samples.resize(start + static_cast<size_t>(frames), 0.0f);
        // Each channel adds its share, so 0.5 on the left and 0.1 on the right give 0.3, and
        // full-scale channels can't sum beyond full scale.
        for (const std::vector<float>& plane : planes)
            for (int i = 0; i < frames; ++i)
                ir.samples[start + static_cast<size_t>(i)] +=
                    plane[static_cast<size_t>(i)] / static_cast<float>(channels);
    }
    if (ir.samples.empty())
        return IRFileError{.missing = false, .description = QStringLiteral("no audio frames")};
    return ir;
}

QString errorText(const QString& path, const IRFileError& error) {
    const QString name = QFileInfo(path).fileName();
    if (error.missing) return QCoreApplication::translate("AppModel", "IR file not found: %1").arg(name);
    return QCoreApplication::translate("AppModel", "Couldn't read %1").arg(name);
}

} // namespace fv::IRFile
