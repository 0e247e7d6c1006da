/*
 * Turns a sample callback into an encoded audio file. writeAudio opens a muxer and an encoder,
 * fills a frame block by block through store, which converts each float to the encoder's sample
 * format, and lets drain move the finished packets into the container. Once the muxer context
 * exists, one ok flag carries any failure: later steps are skipped and control falls through to
 * the single cleanup at the end.
 */
#include "AudioFixtures.h"

#include <QFile>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace fixtures {
namespace {

// Planar formats keep one plane per channel; interleaved ones put everything in plane 0, so frame
// 3, channel 1 of a stereo file lands in slot 3 * 2 + 1 = 7. A format outside the four cases
// leaves the buffer untouched.
void store(AVFrame* frame, AVSampleFormat format, int channel, int index, int channels, float value) {
    value = std::clamp(value, -1.0f, 1.0f);
    const bool planar = av_sample_fmt_is_planar(format);
    const int plane = planar ? channel : 0;
    const int slot = planar ? index : index * channels + channel;
    uint8_t* data = frame->extended_data[plane];
    switch (av_get_packed_sample_fmt(format)) {
    case AV_SAMPLE_FMT_FLT:
        reinterpret_cast<float*>(data)[slot] = value;
        break;
    case AV_SAMPLE_FMT_DBL:
        reinterpret_cast<double*>(data)[slot] = value;
        break;
    case AV_SAMPLE_FMT_S16:
        reinterpret_cast<int16_t*>(data)[slot] = static_cast<int16_t>(std::lround(value * 32767.0f));
        break;
    case AV_SAMPLE_FMT_S32:
        // The double constant keeps the product in double precision, and it lies 127 below the
        // int32_t maximum, so a sample of 1.0 still fits.
        reinterpret_cast<int32_t*>(data)[slot] = static_cast<int32_t>(std::lround(value * 2147483520.0));
        break;
    default:
        break;
    }
}

// EAGAIN means the encoder wants more input and EOF that it is fully flushed; both end the loop as
// success. Timestamps are rescaled because the muxer may choose another stream time base when it
// writes the header.
bool drain(AVCodecContext* codec, AVFormatContext* format, AVStream* stream, AVPacket* packet) {
    for (;;) {
        const int code = avcodec_receive_packet(codec, packet);
        if (code == AVERROR(EAGAIN) || code == AVERROR_EOF) return true;
        if (code < 0) return false;
        av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
        packet->stream_index = stream->index;
        if (av_interleaved_write_frame(format, packet) < 0) return false;
    }
}

} // namespace

bool writeAudio(const QString& path, const AudioSpec& spec, const std::function<float(long, int)>& sample) {
    const QByteArray file = QFile::encodeName(path);
    AVFormatContext* format = nullptr;
    if (avformat_alloc_output_context2(&format, nullptr, spec.container, file.constData()) < 0) return false;
    const AVCodec* encoder = avcodec_find_encoder_by_name(spec.codec);
    AVCodecContext* codec = encoder ? avcodec_alloc_context3(encoder) : nullptr;
    AVStream* stream = avformat_new_stream(format, nullptr);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    bool ok = codec && stream && packet && frame;
    if (ok) {
        codec->sample_fmt = encoder->sample_fmts ? encoder->sample_fmts[0] : AV_SAMPLE_FMT_FLT;
        codec->sample_rate = spec.rate;
        av_channel_layout_default(&codec->ch_layout, spec.channels);
        codec->time_base = AVRational{1, spec.rate};
        codec->bit_rate = 192000;
        // Has to be set before avcodec_open2, which is when the encoder decides where its headers
        // go.
        if (format->oformat->flags & AVFMT_GLOBALHEADER) codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        ok = avcodec_open2(codec, encoder, nullptr) >= 0 &&
             avcodec_parameters_from_context(stream->codecpar, codec) >= 0;
        stream->time_base = codec->time_base;
    }
    if (ok) ok = avio_open(&format->pb, file.constData(), AVIO_FLAG_WRITE) >= 0;
    if (ok) ok = avformat_write_header(format, nullptr) >= 0;

    const long total = std::lround(spec.seconds * spec.rate);
    // PCM encoders report a frame size of 0 and take any length, hence the fallback of 1024.
    const int block = codec && codec->frame_size > 0 ? codec->frame_size : 1024;
    for (long done = 0; ok && done < total;) {
        const int count = static_cast<int>(std::min<long>(block, total - done));
        // Drops the last block's buffer, which the encoder may still reference, and resets the
        // fields, so they are all set again.
        av_frame_unref(frame);
        frame->format = codec->sample_fmt;
        frame->nb_samples = count;
        frame->sample_rate = spec.rate;
        av_channel_layout_copy(&frame->ch_layout, &codec->ch_layout);
        ok = av_frame_get_buffer(frame, 0) >= 0;
        for (int i = 0; ok && i < count; ++i)
            for (int c = 0; c < spec.channels; ++c)
                store(frame, codec->sample_fmt, c, i, spec.channels, sample(done + i, c));
        // Counted in samples, since the codec's time base is 1/rate.
        frame->pts = done;
        ok = ok && avcodec_send_frame(codec, frame) >= 0 && drain(codec, format, stream, packet);
        done += count;
    }
    // A null frame starts the flush; without it, packets the encoder holds back would be lost.
    if (ok) ok = avcodec_send_frame(codec, nullptr) >= 0 && drain(codec, format, stream, packet);
    if (ok) ok = av_write_trailer(format) >= 0;

    if (format && format->pb) avio_closep(&format->pb);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&codec);
    avformat_free_context(format);
    return ok;
}

} // namespace fixtures
