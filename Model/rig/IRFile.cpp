#include "rig/IRFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

namespace fv::IRFile {
namespace {

// Sample rates above this are taken as a damaged header: two seconds of them would be a huge buffer.
constexpr int kMaxRate = 768000;

QString avError(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return QString::fromUtf8(text);
}

struct FileDeleter {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
struct FormatDeleter {
    void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
struct CodecDeleter {
    void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct IODeleter {
    void operator()(AVIOContext* io) const {
        av_freep(&io->buffer);
        avio_context_free(&io);
    }
};
struct PacketDeleter {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct FrameDeleter {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct ResamplerDeleter {
    void operator()(SwrContext* swr) const { swr_free(&swr); }
};

int readFile(void* opaque, uint8_t* buffer, int size) {
    const size_t n = std::fread(buffer, 1, static_cast<size_t>(size), static_cast<std::FILE*>(opaque));
    if (n == 0) return std::ferror(static_cast<std::FILE*>(opaque)) ? AVERROR(EIO) : AVERROR_EOF;
    return static_cast<int>(n);
}

int64_t seekFile(void* opaque, int64_t offset, int whence) {
    auto* file = static_cast<std::FILE*>(opaque);
    if (whence & AVSEEK_SIZE) {
        const long here = std::ftell(file);
        if (std::fseek(file, 0, SEEK_END) != 0) return -1;
        const long size = std::ftell(file);
        std::fseek(file, here, SEEK_SET);
        return size;
    }
    if (std::fseek(file, static_cast<long>(offset), whence & ~AVSEEK_FORCE) != 0) return -1;
    return std::ftell(file);
}

// Playlists, concat lists and references to other files would open more than the chosen file.
int refuseNestedOpen(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**) {
    return AVERROR(EPERM);
}

// Demuxers that read other files named in the chosen one (they open them themselves, not through
// the context's io_open).
bool opensOtherFiles(const AVInputFormat* demuxer) {
    if (!demuxer || !demuxer->name) return true;
    for (const char* name : {"concat", "hls", "dash", "imf", "image2", "tee"})
        if (std::strcmp(demuxer->name, name) == 0) return true;
    return false;
}

// Adds `frame`'s channels, averaged, to `mono`, up to `limit` frames in all.
bool mixDown(const AVFrame& frame, SwrContext*& swr, std::unique_ptr<SwrContext, ResamplerDeleter>& owner,
             int& swrChannels, int& swrFormat, std::vector<float>& mono, size_t limit, QString& failure) {
    const int channels = frame.ch_layout.nb_channels;
    if (channels <= 0) {
        failure = QStringLiteral("no channels");
        return false;
    }
    if (!swr || swrChannels != channels || swrFormat != frame.format) {
        // Same layout and rate on both sides: only the sample format changes, never the mix.
        AVChannelLayout layout;
        av_channel_layout_default(&layout, channels);
        SwrContext* made = nullptr;
        int code =
            swr_alloc_set_opts2(&made, &layout, AV_SAMPLE_FMT_FLTP, frame.sample_rate, &layout,
                                static_cast<AVSampleFormat>(frame.format), frame.sample_rate, 0, nullptr);
        av_channel_layout_uninit(&layout);
        if (code >= 0) code = swr_init(made);
        if (code < 0) {
            swr_free(&made);
            failure = avError(code);
            return false;
        }
        owner.reset(made);
        swr = made;
        swrChannels = channels;
        swrFormat = frame.format;
    }

    const int count = frame.nb_samples;
    if (count <= 0) return true;
    std::vector<std::vector<float>> planes(static_cast<size_t>(channels),
                                           std::vector<float>(static_cast<size_t>(count)));
    std::vector<uint8_t*> out(static_cast<size_t>(channels));
    for (int c = 0; c < channels; ++c)
        out[static_cast<size_t>(c)] = reinterpret_cast<uint8_t*>(planes[static_cast<size_t>(c)].data());
    const int converted =
        swr_convert(swr, out.data(), count, const_cast<const uint8_t**>(frame.extended_data), count);
    if (converted < 0) {
        failure = avError(converted);
        return false;
    }
    const size_t take = std::min(static_cast<size_t>(converted), limit - mono.size());
    const size_t start = mono.size();
    mono.resize(start + take, 0.0f);
    for (int c = 0; c < channels; ++c) {
        const std::vector<float>& plane = planes[static_cast<size_t>(c)];
        for (size_t i = 0; i < take; ++i)
            mono[start + i] += plane[i] / static_cast<float>(channels);
    }
    return true;
}

std::variant<ImpulseResponse, IRFileError> unreadable(QString description) {
    return IRFileError{.missing = false, .description = std::move(description)};
}

} // namespace

std::variant<ImpulseResponse, IRFileError> read(const QString& path, double maxSeconds) {
    // FFmpeg's own notes on the files go to stderr; the reasons that matter come back in the result.
    static const bool quiet = (av_log_set_level(AV_LOG_ERROR), true);
    (void)quiet;
    if (!QFileInfo::exists(path))
        return IRFileError{.missing = true, .description = QStringLiteral("no such file")};

    const QByteArray localPath = QFile::encodeName(path);
    std::unique_ptr<std::FILE, FileDeleter> file(std::fopen(localPath.constData(), "rb"));
    if (!file) return unreadable(QString::fromLocal8Bit(std::strerror(errno)));

    constexpr int kIOBufferSize = 1 << 15;
    auto* ioBuffer = static_cast<unsigned char*>(av_malloc(kIOBufferSize));
    if (!ioBuffer) return unreadable(avError(AVERROR(ENOMEM)));
    AVIOContext* rawIO =
        avio_alloc_context(ioBuffer, kIOBufferSize, 0, file.get(), readFile, nullptr, seekFile);
    if (!rawIO) {
        av_free(ioBuffer);
        return unreadable(avError(AVERROR(ENOMEM)));
    }
    std::unique_ptr<AVIOContext, IODeleter> io(rawIO);

    // The path is passed for the extension hint only; the bytes come through `io`.
    const AVInputFormat* demuxer = nullptr;
    int code = av_probe_input_buffer2(io.get(), &demuxer, localPath.constData(), nullptr, 0, 0);
    if (code < 0) return unreadable(avError(code));
    if (opensOtherFiles(demuxer)) return unreadable(QStringLiteral("a list of other files"));

    AVFormatContext* rawFormat = avformat_alloc_context();
    if (!rawFormat) return unreadable(avError(AVERROR(ENOMEM)));
    rawFormat->pb = io.get();
    rawFormat->flags |= AVFMT_FLAG_CUSTOM_IO;
    rawFormat->io_open = refuseNestedOpen;
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    code = avformat_open_input(&rawFormat, localPath.constData(), demuxer, &options);
    av_dict_free(&options);
    if (code < 0) return unreadable(avError(code)); // frees the context on failure
    std::unique_ptr<AVFormatContext, FormatDeleter> format(rawFormat);

    if ((code = avformat_find_stream_info(format.get(), nullptr)) < 0) return unreadable(avError(code));
    const AVCodec* decoder = nullptr;
    const int stream = av_find_best_stream(format.get(), AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
    if (stream < 0 || !decoder) return unreadable(QStringLiteral("no audio in the file"));

    std::unique_ptr<AVCodecContext, CodecDeleter> codec(avcodec_alloc_context3(decoder));
    if (!codec) return unreadable(avError(AVERROR(ENOMEM)));
    if ((code = avcodec_parameters_to_context(codec.get(), format->streams[stream]->codecpar)) < 0)
        return unreadable(avError(code));
    if ((code = avcodec_open2(codec.get(), decoder, nullptr)) < 0) return unreadable(avError(code));

    const int rate = codec->sample_rate;
    if (rate <= 0 || rate > kMaxRate) return unreadable(QStringLiteral("sample rate %1").arg(rate));
    const size_t limit = static_cast<size_t>(std::floor(maxSeconds * rate));

    std::unique_ptr<AVPacket, PacketDeleter> packet(av_packet_alloc());
    std::unique_ptr<AVFrame, FrameDeleter> frame(av_frame_alloc());
    if (!packet || !frame) return unreadable(avError(AVERROR(ENOMEM)));
    std::unique_ptr<SwrContext, ResamplerDeleter> swrOwner;
    SwrContext* swr = nullptr;
    int swrChannels = 0;
    int swrFormat = -1;

    ImpulseResponse ir;
    ir.sampleRate = rate;
    QString failure;
    bool draining = false;
    while (ir.samples.size() < limit) {
        if (!draining) {
            code = av_read_frame(format.get(), packet.get());
            if (code == AVERROR_EOF) {
                draining = true;
                code = avcodec_send_packet(codec.get(), nullptr);
            } else if (code < 0) {
                return unreadable(avError(code));
            } else if (packet->stream_index != stream) {
                av_packet_unref(packet.get());
                continue;
            } else {
                code = avcodec_send_packet(codec.get(), packet.get());
                av_packet_unref(packet.get());
            }
            if (code < 0 && code != AVERROR(EAGAIN) && code != AVERROR_EOF) return unreadable(avError(code));
        }
        while (ir.samples.size() < limit) {
            code = avcodec_receive_frame(codec.get(), frame.get());
            if (code == AVERROR(EAGAIN)) break;
            if (code == AVERROR_EOF) {
                if (ir.samples.empty()) return unreadable(QStringLiteral("no audio frames"));
                return ir;
            }
            if (code < 0) return unreadable(avError(code));
            const bool mixed =
                mixDown(*frame, swr, swrOwner, swrChannels, swrFormat, ir.samples, limit, failure);
            av_frame_unref(frame.get());
            if (!mixed) return unreadable(failure);
        }
        if (draining && code == AVERROR(EAGAIN)) break; // a decoder that never reports its end
    }
    if (ir.samples.empty()) return unreadable(QStringLiteral("no audio frames"));
    return ir;
}

QString errorText(const QString& path, const IRFileError& error) {
    const QString name = QFileInfo(path).fileName();
    if (error.missing) return QCoreApplication::translate("AppModel", "IR file not found: %1").arg(name);
    return QCoreApplication::translate("AppModel", "Couldn't read %1").arg(name);
}

} // namespace fv::IRFile
