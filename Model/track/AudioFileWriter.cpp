/*
 * Encodes interleaved 16-bit samples into a file whose container and codec FFmpeg picks from the
 * name. `writeAudioFile` settles format, encoder and converter before it creates the file, so
 * failures up to there come back as unopened and later ones carry FFmpeg's description. The
 * samples then go to the encoder block by block, with `drain` moving the finished packets into the
 * file after each. An empty frame flushes the encoder before the trailer is written and the file
 * closed. `Encoder` owns what FFmpeg allocates, so each early return frees it.
 */
#include "track/AudioFileWriter.h"

#include <QFile>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <array>

namespace fv {
namespace {

// `av_strerror` fills in a generic text for a code it doesn't know, so its own result needs no
// check.
QString describe(int code) {
    std::array<char, AV_ERROR_MAX_STRING_SIZE> text{};
    av_strerror(code, text.data(), text.size());
    return QString::fromUtf8(text.data());
}

// FFmpeg's own notes stay off standard error while a file is written; the failure says what matters.
struct QuietLog {
    // FFmpeg's log level belongs to the whole process, so the old one is remembered here and put
    // back when the scope ends.
    QuietLog() : level(av_log_get_level()) { av_log_set_level(AV_LOG_FATAL); }
    ~QuietLog() { av_log_set_level(level); }
    int level;
};

// Everything FFmpeg hands out for one file, freed in one place.
struct Encoder {
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVStream* stream = nullptr;
    SwrContext* convert = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;

    ~Encoder() {
        // Still open only after an early return: `avio_closep` clears the pointer, so a file
        // closed at the normal end isn't closed twice. The calls below accept null, which lets a
        // half-built encoder go the same way.
        if (format && format->pb) avio_closep(&format->pb);
        swr_free(&convert);
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&codec);
        avformat_free_context(format);
    }

    // Moves the encoded packets into the file.
    int drain() {
        for (;;) {
            const int code = avcodec_receive_packet(codec, packet);
            // Either the encoder wants more input or it has been flushed to its end; both mean
            // there is nothing more to take now.
            if (code == AVERROR(EAGAIN) || code == AVERROR_EOF) return 0;
            if (code < 0) return code;
            // The muxer may change the stream's time base when it writes the header. At 48000 Hz,
            // a packet at 4800 becomes 100 in a stream that counts milliseconds.
            av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
            packet->stream_index = stream->index;
            // This call takes over the packet's data and leaves the packet blank, ready for the
            // next receive.
            if (const int written = av_interleaved_write_frame(format, packet); written < 0) return written;
        }
    }
};

// An encoder without a list sets no limit; a list ends with 0.
bool supportsRate(const AVCodec* codec, int rate) {
    if (!codec->supported_samplerates) return true;
    for (const int* r = codec->supported_samplerates; *r; ++r)
        if (*r == rate) return true;
    return false;
}

// The codec's own 16-bit format when it takes one, else its first.
AVSampleFormat sampleFormat(const AVCodec* codec) {
    if (!codec->sample_fmts) return AV_SAMPLE_FMT_S16;
    for (const AVSampleFormat* f = codec->sample_fmts; *f != AV_SAMPLE_FMT_NONE; ++f)
        if (*f == AV_SAMPLE_FMT_S16) return *f;
    return codec->sample_fmts[0];
}

} // namespace

std::optional<AudioWriteFailure> writeAudioFile(const QString& path, std::span<const int16_t> samples,
                                                int channels, int rate) {
    const AudioWriteFailure unopened{false, {}};
    if (channels <= 0 || rate <= 0) return unopened;
    const QByteArray file = QFile::encodeName(path);
    const QuietLog quiet;
    Encoder e;
    if (avformat_alloc_output_context2(&e.format, nullptr, nullptr, file.constData()) < 0 || !e.format)
        return unopened;
    const AVCodecID id = e.format->oformat->audio_codec;
    const AVCodec* encoder = id == AV_CODEC_ID_NONE ? nullptr : avcodec_find_encoder(id);
    // The audio is never resampled here, so a rate the encoder doesn't list is refused.
    if (!encoder || !supportsRate(encoder, rate)) return unopened;
    e.codec = avcodec_alloc_context3(encoder);
    e.stream = avformat_new_stream(e.format, nullptr);
    e.frame = av_frame_alloc();
    e.packet = av_packet_alloc();
    if (!e.codec || !e.stream || !e.frame || !e.packet) return unopened;
    e.codec->sample_fmt = sampleFormat(encoder);
    e.codec->sample_rate = rate;
    av_channel_layout_default(&e.codec->ch_layout, channels);
    e.codec->time_base = AVRational{1, rate};
    // Such containers keep the codec's header in their own, and the encoder must know that before
    // it is opened.
    if (e.format->oformat->flags & AVFMT_GLOBALHEADER) e.codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(e.codec, encoder, nullptr) < 0 ||
        avcodec_parameters_from_context(e.stream->codecpar, e.codec) < 0)
        return unopened;
    e.stream->time_base = e.codec->time_base;
    // Needed only when the encoder doesn't take packed 16-bit samples. Rate and channel layout are
    // the same on both sides.
    if (e.codec->sample_fmt != AV_SAMPLE_FMT_S16 &&
        (swr_alloc_set_opts2(&e.convert, &e.codec->ch_layout, e.codec->sample_fmt, rate, &e.codec->ch_layout,
                             AV_SAMPLE_FMT_S16, rate, 0, nullptr) < 0 ||
         swr_init(e.convert) < 0))
        return unopened;
    // Opening for writing empties an existing file, so it comes after the checks that can still
    // turn the job down.
    if (avio_open(&e.format->pb, file.constData(), AVIO_FLAG_WRITE) < 0) return unopened;

    auto failed = [](int code) { return AudioWriteFailure{true, describe(code)}; };
    if (const int code = avformat_write_header(e.format, nullptr); code < 0) return failed(code);
    // Encoders such as AAC want exactly `frame_size` samples per channel in each frame but the
    // last. With 1024, 48000 frames make 46 full blocks and a last one of 896.
    const bool fixedSize =
        !(encoder->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE) && e.codec->frame_size > 0;
    const int block = fixedSize ? e.codec->frame_size : 4096;
    // Counts frames, not samples, and an incomplete last frame is left out: 7 samples in stereo
    // give 3 frames.
    const auto total = static_cast<int64_t>(samples.size() / static_cast<size_t>(channels));
    for (int64_t done = 0; done < total;) {
        const int count = static_cast<int>(std::min<int64_t>(block, total - done));
        // The encoder may still hold the last block's buffer, so the frame lets go of it and gets
        // a new one. Format, count and layout must be set before `av_frame_get_buffer`, which
        // sizes the buffer from them.
        av_frame_unref(e.frame);
        e.frame->format = e.codec->sample_fmt;
        e.frame->nb_samples = count;
        e.frame->sample_rate = rate;
        av_channel_layout_copy(&e.frame->ch_layout, &e.codec->ch_layout);
        if (const int code = av_frame_get_buffer(e.frame, 0); code < 0) return failed(code);
        const int16_t* from = samples.data() + done * channels;
        if (e.convert) {
            const auto* in = reinterpret_cast<const uint8_t*>(from);
            if (const int code = swr_convert(e.convert, e.frame->extended_data, count, &in, count); code < 0)
                return failed(code);
        } else {
            std::copy_n(from, static_cast<size_t>(count) * static_cast<size_t>(channels),
                        reinterpret_cast<int16_t*>(e.frame->extended_data[0]));
        }
        // Counted in frames, which matches the codec's time base of 1/rate.
        e.frame->pts = done;
        if (const int code = avcodec_send_frame(e.codec, e.frame); code < 0) return failed(code);
        if (const int code = e.drain(); code < 0) return failed(code);
        done += count;
    }
    // A null frame tells the encoder that no more input comes, so the packets it held back can be
    // drained before the trailer.
    if (const int code = avcodec_send_frame(e.codec, nullptr); code < 0) return failed(code);
    if (const int code = e.drain(); code < 0) return failed(code);
    if (const int code = av_write_trailer(e.format); code < 0) return failed(code);
    // Closed here and not left to `Encoder`, because closing writes out the last buffered bytes
    // and the destructor would ignore a failure.
    if (const int code = avio_closep(&e.format->pb); code < 0) return failed(code);
    return std::nullopt;
}

} // namespace fv
