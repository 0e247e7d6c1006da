/*
 * Decodes the audio of a file or of a block of memory into planar float, at the rate and channel
 * count found when it was opened. `open` and `openBytes` set up a `Source` and hand it to
 * `Impl::start`, which finds the demuxer, the audio stream and the decoder; a reader exists only
 * if that succeeds. Each `read` first hands out what is left of the last converted frame, then
 * gets more through `nextFrame` and `convert`. The position lives in `Impl` without a lock, so
 * calls on one reader must not overlap.
 */
#include "track/AudioReader.h"

#include <QFile>
#include <QFileInfo>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/mem.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace fv {
namespace {

QString avError(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return QString::fromUtf8(text);
}

DecodeError unreadable(QString description) {
    return DecodeError{.kind = DecodeError::Kind::unreadable, .description = std::move(description)};
}

struct FileDeleter {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
// `avformat_close_input` wants the address of a pointer, so the deleter passes its own copy. It
// leaves a custom `pb` alone, which is why the IO context has a deleter of its own.
struct FormatDeleter {
    void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
struct CodecDeleter {
    void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
// Freeing the context doesn't free its buffer. The buffer is taken from the context, since FFmpeg
// may have replaced the one it was given.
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

// Where the bytes come from: an open file or a span of memory. FFmpeg sees only these two callbacks.
struct Source {
    std::unique_ptr<std::FILE, FileDeleter> file;
    std::span<const uint8_t> bytes;
    int64_t at = 0; // read position in `bytes`

    // The file's position is put back afterwards, because FFmpeg also asks for the size in the
    // middle of reading. Gives -1 when the file can't be sought.
    int64_t size() {
        if (!file) return static_cast<int64_t>(bytes.size());
        const long here = std::ftell(file.get());
        if (std::fseek(file.get(), 0, SEEK_END) != 0) return -1;
        const long size = std::ftell(file.get());
        std::fseek(file.get(), here, SEEK_SET);
        return size;
    }
};

// The end must be reported as `AVERROR_EOF`, since FFmpeg does not take 0 for it. A short read is
// passed on as it is.
int readSource(void* opaque, uint8_t* buffer, int size) {
    auto* source = static_cast<Source*>(opaque);
    if (source->file) {
        const size_t n = std::fread(buffer, 1, static_cast<size_t>(size), source->file.get());
        if (n == 0) return std::ferror(source->file.get()) ? AVERROR(EIO) : AVERROR_EOF;
        return static_cast<int>(n);
    }
    const int64_t left = static_cast<int64_t>(source->bytes.size()) - source->at;
    if (left <= 0) return AVERROR_EOF;
    const int n = static_cast<int>(std::min<int64_t>(left, size));
    std::memcpy(buffer, source->bytes.data() + source->at, static_cast<size_t>(n));
    source->at += n;
    return n;
}

int64_t seekSource(void* opaque, int64_t offset, int whence) {
    auto* source = static_cast<Source*>(opaque);
    // A question about the size, not a move: the position stays where it is.
    if (whence & AVSEEK_SIZE) return source->size();
    // This flag may be mixed into `whence` and would spoil the comparisons with the `SEEK_` values
    // below.
    whence &= ~AVSEEK_FORCE;
    if (source->file) {
        if (std::fseek(source->file.get(), static_cast<long>(offset), whence) != 0) return -1;
        return std::ftell(source->file.get());
    }
    const int64_t size = static_cast<int64_t>(source->bytes.size());
    int64_t target = offset;
    if (whence == SEEK_CUR)
        target = source->at + offset;
    else if (whence == SEEK_END)
        target = size + offset;
    else if (whence != SEEK_SET)
        return -1;
    // The very end is a valid target, and the next read then reports the end. In 100 bytes, an
    // offset of -10 from `SEEK_END` lands on 90.
    if (target < 0 || target > size) return -1;
    source->at = target;
    return target;
}

// Playlists, concat lists and references to other files would open more than the chosen file.
int refuseNestedOpen(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**) {
    return AVERROR(EPERM);
}

// Demuxers that read other files named in the chosen one (they open them themselves, not through the
// context's io_open).
bool opensOtherFiles(const AVInputFormat* demuxer) {
    // A demuxer that can't be identified is refused too.
    if (!demuxer || !demuxer->name) return true;
    for (const char* name : {"concat", "hls", "dash", "imf", "image2", "tee"})
        if (std::strcmp(demuxer->name, name) == 0) return true;
    return false;
}

} // namespace

// Members are destroyed from the last to the first, so the decoder and the format go before `io`,
// and `io` before the `source` its callbacks read. FFmpeg keeps the address of `source`, so an
// `Impl` must not move once started.
struct AudioReader::Impl {
    Source source;
    std::unique_ptr<AVIOContext, IODeleter> io;
    std::unique_ptr<AVFormatContext, FormatDeleter> format;
    std::unique_ptr<AVCodecContext, CodecDeleter> codec;
    std::unique_ptr<AVPacket, PacketDeleter> packet;
    std::unique_ptr<AVFrame, FrameDeleter> frame;
    int stream = -1;
    int rate = 0;
    int channels = 0;
    int64_t estimate = 0;
    int64_t size = 0;

    // The converter from the decoder's frames to planar float, remade when the frames change shape.
    std::unique_ptr<SwrContext, ResamplerDeleter> swr;
    // The shape of frames `swr` was made for; `convert` compares each frame with it.
    int swrFormat = -1, swrChannels = 0, swrRate = 0;
    // One converted frame, handed out over as many reads as it takes.
    std::vector<std::vector<float>> converted;
    // The frames from `handedOut` up to `convertedFrames` still wait for a reader. The vectors may
    // be longer than that.
    int convertedFrames = 0, handedOut = 0;
    // `draining` is set once the decoder has been told that no packets follow, `ended` once `read`
    // has seen the last frame.
    bool draining = false, ended = false;

    std::optional<DecodeError> start(const QByteArray& nameHint);
    // The next decoded frame into `frame`: true, false at the end, or an error.
    std::variant<bool, DecodeError> nextFrame();
    std::optional<DecodeError> convert();
};

// Called once, after `source` has been filled. After a failure the half-built `Impl` is simply
// dropped by its owner.
std::optional<DecodeError> AudioReader::Impl::start(const QByteArray& nameHint) {
    // FFmpeg's own notes on the files go to stderr; the reasons that matter come back as errors. No
    // single block it takes may pass 64 MB: a tag or a header that claims gigabytes would otherwise be
    // taken and cleared in full before the missing bytes were noticed. Sound is decoded in small frames
    // and no cover picture comes near it.
    static const bool once = (av_log_set_level(AV_LOG_ERROR), av_max_alloc(size_t{64} << 20), true);
    (void)once;
    // An unknown size (-1) becomes 0.
    size = std::max<int64_t>(source.size(), 0);

    constexpr int kIOBufferSize = 1 << 15;
    // Must come from FFmpeg's own allocator, because FFmpeg may free or replace it.
    auto* ioBuffer = static_cast<unsigned char*>(av_malloc(kIOBufferSize));
    if (!ioBuffer) return unreadable(avError(AVERROR(ENOMEM)));
    AVIOContext* rawIO =
        avio_alloc_context(ioBuffer, kIOBufferSize, 0, &source, readSource, nullptr, seekSource);
    // Until a context owns the buffer, it has to be freed by hand.
    if (!rawIO) {
        av_free(ioBuffer);
        return unreadable(avError(AVERROR(ENOMEM)));
    }
    io.reset(rawIO);

    // The name is passed for the extension hint only; the bytes come through `io`.
    const AVInputFormat* demuxer = nullptr;
    // Probing is done apart from opening, so that a demuxer which reads other files can be turned
    // down before it runs.
    int code = av_probe_input_buffer2(io.get(), &demuxer, nameHint.constData(), nullptr, 0, 0);
    if (code < 0) return unreadable(avError(code));
    if (opensOtherFiles(demuxer)) return unreadable(QStringLiteral("a list of other files"));

    AVFormatContext* rawFormat = avformat_alloc_context();
    if (!rawFormat) return unreadable(avError(AVERROR(ENOMEM)));
    // Set before opening, so that the format reads through `io` and closing it leaves `io` to its
    // own deleter.
    rawFormat->pb = io.get();
    rawFormat->flags |= AVFMT_FLAG_CUSTOM_IO;
    rawFormat->io_open = refuseNestedOpen;
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    code = avformat_open_input(&rawFormat, nameHint.constData(), demuxer, &options);
    av_dict_free(&options);
    if (code < 0) return unreadable(avError(code)); // frees the context on failure
    format.reset(rawFormat);

    // Some formats have no full header; this reads ahead into the packets to fill in what the
    // streams hold.
    if ((code = avformat_find_stream_info(format.get(), nullptr)) < 0) return unreadable(avError(code));
    const AVCodec* decoder = nullptr;
    stream = av_find_best_stream(format.get(), AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
    if (stream < 0 || !decoder) return unreadable(QStringLiteral("no audio in the file"));

    codec.reset(avcodec_alloc_context3(decoder));
    if (!codec) return unreadable(avError(AVERROR(ENOMEM)));
    const AVStream* audio = format->streams[stream];
    if ((code = avcodec_parameters_to_context(codec.get(), audio->codecpar)) < 0)
        return unreadable(avError(code));
    if ((code = avcodec_open2(codec.get(), decoder, nullptr)) < 0) return unreadable(avError(code));

    // From here on this is the output rate, and `convert` brings frames with another rate to it.
    rate = codec->sample_rate;
    if (rate <= 0 || rate > kMaxRate) return unreadable(QStringLiteral("sample rate %1").arg(rate));
    channels = codec->ch_layout.nb_channels;
    if (channels <= 0) return unreadable(QStringLiteral("no channels"));

    // The stream's own length comes first, the container's second. A stream of 900000 ticks of
    // 1/90000 s lasts 10 s, which at 44100 Hz makes 441000 frames. With neither known the estimate
    // stays 0.
    if (audio->duration != AV_NOPTS_VALUE && audio->duration > 0)
        estimate = av_rescale_q(audio->duration, audio->time_base, AVRational{1, rate});
    else if (format->duration != AV_NOPTS_VALUE && format->duration > 0)
        estimate = av_rescale_q(format->duration, AVRational{1, AV_TIME_BASE}, AVRational{1, rate});
    estimate = std::max<int64_t>(estimate, 0);

    packet.reset(av_packet_alloc());
    frame.reset(av_frame_alloc());
    if (!packet || !frame) return unreadable(avError(AVERROR(ENOMEM)));
    converted.assign(static_cast<size_t>(channels), {});
    return std::nullopt;
}

// Asks the decoder for a frame first and feeds it one packet only when it has none, since one
// packet may give several frames or none.
std::variant<bool, DecodeError> AudioReader::Impl::nextFrame() {
    for (;;) {
        int code = avcodec_receive_frame(codec.get(), frame.get());
        if (code == 0) return true;
        if (code == AVERROR_EOF) return false;
        if (code != AVERROR(EAGAIN)) return unreadable(avError(code));
        if (draining) return false; // a decoder that never reports its end
        code = av_read_frame(format.get(), packet.get());
        if (code == AVERROR_EOF) {
            // The null packet makes the decoder release the frames it still holds, so the loop
            // goes on until they are out.
            draining = true;
            code = avcodec_send_packet(codec.get(), nullptr);
        } else if (code < 0) {
            return unreadable(avError(code));
        } else if (packet->stream_index != stream) {
            // Packets of other streams, such as a cover picture, are released here, or their data
            // would pile up.
            av_packet_unref(packet.get());
            continue;
        } else {
            code = avcodec_send_packet(codec.get(), packet.get());
            av_packet_unref(packet.get());
        }
        // These two codes only send the loop back to ask for a frame; other errors end the
        // decoding.
        if (code < 0 && code != AVERROR(EAGAIN) && code != AVERROR_EOF) return unreadable(avError(code));
    }
}

// Turns `frame` into planar float in `converted`. It overwrites the last result, so `read` calls
// it only once that has been handed out in full.
std::optional<DecodeError> AudioReader::Impl::convert() {
    const AVFrame& f = *frame;
    const int frameChannels = f.ch_layout.nb_channels;
    if (frameChannels <= 0) return unreadable(QStringLiteral("no channels"));
    // A frame that doesn't state its rate is taken to have the stream's.
    const int frameRate = f.sample_rate > 0 ? f.sample_rate : rate;
    if (frameRate > kMaxRate) return unreadable(QStringLiteral("sample rate %1").arg(frameRate));
    if (!swr || swrFormat != f.format || swrChannels != frameChannels || swrRate != frameRate) {
        // The same layout on both sides while the channel count holds: only the sample format changes,
        // nothing is mixed. Frames that change shape mid-stream are brought to the stream's rate and count.
        AVChannelLayout in{}, out{};
        av_channel_layout_default(&in, frameChannels);
        av_channel_layout_default(&out, channels);
        SwrContext* made = nullptr;
        int code = swr_alloc_set_opts2(&made, &out, AV_SAMPLE_FMT_FLTP, rate, &in,
                                       static_cast<AVSampleFormat>(f.format), frameRate, 0, nullptr);
        av_channel_layout_uninit(&in);
        av_channel_layout_uninit(&out);
        if (code >= 0) code = swr_init(made);
        if (code < 0) {
            // Not yet owned by `swr`, so a converter that failed to start is freed here.
            swr_free(&made);
            return unreadable(avError(code));
        }
        swr.reset(made);
        swrFormat = f.format;
        swrChannels = frameChannels;
        swrRate = frameRate;
    }
    convertedFrames = handedOut = 0;
    // An empty frame is no error: nothing is handed out, and `read` goes on to the next one.
    if (f.nb_samples <= 0) return std::nullopt;
    // An upper limit that also counts samples the resampler holds back, so the planes are large
    // enough before it writes into them.
    const int room = swr_get_out_samples(swr.get(), f.nb_samples);
    if (room < 0) return unreadable(avError(room));
    std::vector<uint8_t*> out(static_cast<size_t>(channels));
    for (int c = 0; c < channels; ++c) {
        std::vector<float>& plane = converted[static_cast<size_t>(c)];
        // Planes only grow, which spares an allocation for each frame; `convertedFrames` tells how
        // much of them counts.
        if (plane.size() < static_cast<size_t>(room)) plane.resize(static_cast<size_t>(room));
        out[static_cast<size_t>(c)] = reinterpret_cast<uint8_t*>(plane.data());
    }
    const int made =
        swr_convert(swr.get(), out.data(), room, const_cast<const uint8_t**>(f.extended_data), f.nb_samples);
    if (made < 0) return unreadable(avError(made));
    // Can be less than `room`, and 0 while the resampler is still filling up.
    convertedFrames = made;
    return std::nullopt;
}

AudioReader::AudioReader(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
AudioReader::~AudioReader() = default;

// A path that doesn't exist gets its own kind of error; everything else that goes wrong is
// `unreadable`.
std::variant<std::unique_ptr<AudioReader>, DecodeError> AudioReader::open(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists())
        return DecodeError{.kind = DecodeError::Kind::missing, .description = QStringLiteral("no such file")};
    // Checked first, because on some systems `fopen` opens a folder and only reading from it
    // fails.
    if (info.isDir()) return unreadable(QStringLiteral("a folder"));
    const QByteArray localPath = QFile::encodeName(path);
    auto impl = std::make_unique<Impl>();
    impl->source.file.reset(std::fopen(localPath.constData(), "rb"));
    if (!impl->source.file) return unreadable(QString::fromLocal8Bit(std::strerror(errno)));
    if (auto failure = impl->start(localPath)) return *failure;
    return std::unique_ptr<AudioReader>(new AudioReader(std::move(impl)));
}

// The bytes are not copied, so they must stay in place for as long as the reader lives. With no
// file set, the source's callbacks read from the span.
std::variant<std::unique_ptr<AudioReader>, DecodeError> AudioReader::openBytes(std::span<const uint8_t> bytes,
                                                                               const QString& nameHint) {
    auto impl = std::make_unique<Impl>();
    impl->source.bytes = bytes;
    if (auto failure = impl->start(QFile::encodeName(nameHint))) return *failure;
    return std::unique_ptr<AudioReader>(new AudioReader(std::move(impl)));
}

int AudioReader::rate() const {
    return impl_->rate;
}
int AudioReader::channels() const {
    return impl_->channels;
}
// Taken from the lengths the file states, so the number of frames really read may differ; 0 means
// unknown.
int64_t AudioReader::estimatedFrames() const {
    return impl_->estimate;
}
int64_t AudioReader::byteSize() const {
    return impl_->size;
}

// Returns the number of frames written, less than `maxFrames` only at the end of the audio. Asked
// for 4096 with decoded frames of 1152, it copies three whole ones and 640 of the fourth, and the
// other 512 wait for the next call.
std::variant<int, DecodeError> AudioReader::read(std::vector<std::vector<float>>& planes, int maxFrames) {
    Impl& d = *impl_;
    maxFrames = std::max(maxFrames, 0);
    // The planes are enlarged when needed but never shortened, so the caller must go by the
    // returned count and not by their size.
    if (planes.size() != static_cast<size_t>(d.channels)) planes.resize(static_cast<size_t>(d.channels));
    for (std::vector<float>& plane : planes)
        if (plane.size() < static_cast<size_t>(maxFrames)) plane.resize(static_cast<size_t>(maxFrames));
    int written = 0;
    while (written < maxFrames) {
        if (d.handedOut < d.convertedFrames) {
            const int n = std::min(maxFrames - written, d.convertedFrames - d.handedOut);
            for (size_t c = 0; c < planes.size(); ++c)
                std::copy_n(d.converted[c].begin() + d.handedOut, n, planes[c].begin() + written);
            d.handedOut += n;
            written += n;
            continue;
        }
        // Once the end has been seen the decoder isn't asked again, and further calls return 0.
        if (d.ended) break;
        auto next = d.nextFrame();
        if (auto* error = std::get_if<DecodeError>(&next)) return *error;
        if (!std::get<bool>(next)) {
            d.ended = true;
            break;
        }
        const std::optional<DecodeError> failure = d.convert();
        // The samples have been copied out by now, so the decoder's buffer is released before the
        // result is looked at, on failure as well.
        av_frame_unref(d.frame.get());
        if (failure) return *failure;
    }
    return written;
}

} // namespace fv
