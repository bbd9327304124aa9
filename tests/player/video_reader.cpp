/*
 * Decodes a whole media file into memory as 32-bit pictures and interleaved stereo floats.
 * decodeVideo() opens the container, picks the best video and sound streams, then hands each of
 * their packets to decode(), which passes the resulting frames to takePicture() or takeSound(). A
 * Reader carries the FFmpeg objects between these steps, including one frame and one packet that
 * are reused and so must be unreferenced after each use. Both decoders are drained at the end.
 */
#include "tests/player/video_reader.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace player {
namespace {

// Owns every FFmpeg object of one decoding run, so decodeVideo() can return early at any stage.
// The free functions accept pointers that are still null.
struct Reader {
    AVFormatContext* format = nullptr;
    AVCodecContext* video = nullptr;
    AVCodecContext* audio = nullptr;
    SwsContext* scaler = nullptr;
    SwrContext* resampler = nullptr;
    AVFrame* frame = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    ~Reader() {
        avcodec_free_context(&video);
        avcodec_free_context(&audio);
        avformat_close_input(&format);
        sws_freeContext(scaler);
        swr_free(&resampler);
        av_frame_free(&frame);
        av_packet_free(&packet);
    }
};

AVCodecContext* openDecoder(AVStream* stream) {
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    AVCodecContext* ctx = codec ? avcodec_alloc_context3(codec) : nullptr;
    if (!ctx || avcodec_parameters_to_context(ctx, stream->codecpar) < 0 ||
        avcodec_open2(ctx, codec, nullptr) < 0)
        avcodec_free_context(&ctx);
    return ctx;
}

void takePicture(Reader& r, DecodedVideo& out) {
    AVFrame* f = r.frame;
    // The scaler is built from the first frame and kept, so later frames must have the same size
    // and pixel format.
    if (!r.scaler) {
        r.scaler = sws_getContext(f->width, f->height, static_cast<AVPixelFormat>(f->format),
                                  f->width, f->height, AV_PIX_FMT_BGRA,
                                  SWS_BILINEAR | SWS_ACCURATE_RND, nullptr, nullptr, nullptr);
        const int* bt709 = sws_getCoefficients(SWS_CS_ITU709);
        // BT.709 coefficients are set explicitly because swscale's default matrix is a different
        // one, which would shift the colours. The source range follows the frame's tag, the output
        // is full range, and 1 << 16 is 1.0 in 16.16 fixed point for contrast and saturation.
        sws_setColorspaceDetails(r.scaler, bt709, f->color_range == AVCOL_RANGE_JPEG, bt709, 1, 0,
                                 1 << 16, 1 << 16);
    }
    Picture p;
    p.width = f->width;
    p.height = f->height;
    p.px.resize(std::size_t(p.width) * p.height);
    std::uint8_t* dst[1] = {reinterpret_cast<std::uint8_t*>(p.px.data())};
    const int stride[1] = {p.width * 4};
    sws_scale(r.scaler, f->data, f->linesize, 0, f->height, dst, stride);
    // Clears the alpha byte so that pixels compare by colour alone: 0xFF102030 becomes 0x00102030.
    for (std::uint32_t& c : p.px) c &= 0xFFFFFF;
    out.frames.push_back(std::move(p));
}

void takeSound(Reader& r, DecodedVideo& out) {
    AVFrame* f = r.frame;
    if (!r.resampler) {
        AVChannelLayout stereo;
        av_channel_layout_default(&stereo, 2);
        // Input and output rates are equal, so only sample format and channel layout change, and a
        // frame cannot yield more samples than its share over time.
        swr_alloc_set_opts2(&r.resampler, &stereo, AV_SAMPLE_FMT_FLT, f->sample_rate,
                            &f->ch_layout, static_cast<AVSampleFormat>(f->format), f->sample_rate,
                            0, nullptr);
        swr_init(r.resampler);
    }
    const std::size_t at = out.samples.size();
    // Makes room for the full frame, then trims to what was converted. With 1024 samples per
    // channel this adds 2048 floats; if 1000 come back, 2000 remain, and an error leaves none.
    out.samples.resize(at + std::size_t(f->nb_samples) * 2);
    std::uint8_t* dst[1] = {reinterpret_cast<std::uint8_t*>(out.samples.data() + at)};
    const int got = swr_convert(r.resampler, dst, f->nb_samples,
                                const_cast<const std::uint8_t**>(f->extended_data), f->nb_samples);
    out.samples.resize(at + std::size_t(got > 0 ? got : 0) * 2);
}

// Sends `packet` (null: the end) and takes every frame the decoder gives back.
void decode(Reader& r, AVCodecContext* ctx, AVPacket* packet, DecodedVideo& out) {
    // A rejected packet is skipped without setting an error. Taking all waiting frames after each
    // send leaves the decoder ready for the next packet.
    if (avcodec_send_packet(ctx, packet) < 0) return;
    while (avcodec_receive_frame(ctx, r.frame) >= 0) {
        if (ctx == r.video) takePicture(r, out);
        else takeSound(r, out);
        av_frame_unref(r.frame);
    }
}

}  // namespace

DecodedVideo decodeVideo(const std::filesystem::path& path) {
    av_log_set_level(AV_LOG_ERROR);
    DecodedVideo out;
    Reader r;
    if (avformat_open_input(&r.format, path.c_str(), nullptr, nullptr) < 0 ||
        avformat_find_stream_info(r.format, nullptr) < 0)
        return out.error = "cannot open " + path.string(), out;
    const int v = av_find_best_stream(r.format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    const int a = av_find_best_stream(r.format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (v < 0 || !(r.video = openDecoder(r.format->streams[v])))
        return out.error = "no video stream", out;
    const AVStream* vs = r.format->streams[v];
    out.videoCodec = avcodec_get_name(vs->codecpar->codec_id);
    out.width = vs->codecpar->width;
    out.height = vs->codecpar->height;
    out.frameRate = av_q2d(vs->avg_frame_rate);
    // The container counts in units of AV_TIME_BASE, a millionth of a second: 2500000 gives 2.5.
    out.duration = r.format->duration / double(AV_TIME_BASE);
    out.bt709 = vs->codecpar->color_primaries == AVCOL_PRI_BT709 &&
                vs->codecpar->color_trc == AVCOL_TRC_BT709 &&
                vs->codecpar->color_space == AVCOL_SPC_BT709;
    out.limitedRange = vs->codecpar->color_range == AVCOL_RANGE_MPEG;
    // A missing sound stream is accepted, while one that cannot be decoded is an error. Without
    // sound, a is negative and matches no packet below.
    if (a >= 0) {
        r.audio = openDecoder(r.format->streams[a]);
        if (!r.audio) return out.error = "cannot decode the sound", out;
        out.audioCodec = avcodec_get_name(r.format->streams[a]->codecpar->codec_id);
        out.sampleRate = r.format->streams[a]->codecpar->sample_rate;
    }
    while (av_read_frame(r.format, r.packet) >= 0) {
        if (r.packet->stream_index == v) decode(r, r.video, r.packet, out);
        else if (r.packet->stream_index == a) decode(r, r.audio, r.packet, out);
        av_packet_unref(r.packet);
    }
    // Decoders may hold frames back for reordering; without this drain the last pictures could be
    // lost.
    decode(r, r.video, nullptr, out);
    if (r.audio) decode(r, r.audio, nullptr, out);
    return out;
}

}  // namespace player
