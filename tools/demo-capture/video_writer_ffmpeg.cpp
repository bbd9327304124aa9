// The video writer over FFmpeg's libraries, built as a module of its own that demo-capture
// loads only when it writes a video (video_encoder.cpp): their long chain of libraries stays
// out of every other start of the tool.
#include "tools/demo-capture/video_writer.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cmath>
#include <vector>

#include "tools/demo-capture/colour_convert.h"

namespace {

// Defaults for one kind of file. An encoder name in the settings replaces `video` or `audio`,
// while the last two fields only fill error messages, so those still name the container's usual
// codec when another encoder was asked for.
struct ContainerInfo {
    const char* format;  // muxer name
    const char* video;   // encoder names
    const char* audio;
    const char* videoName;  // for messages
    const char* audioName;
};

ContainerInfo containerInfo(VideoContainer c) {
    switch (c) {
    case VideoContainer::Mp4: return {"mp4", "libx264", "aac", "H.264", "AAC"};
    case VideoContainer::Mkv: return {"matroska", "libx264", "flac", "H.264", "FLAC"};
    case VideoContainer::Webm: return {"webm", "libvpx-vp9", "libopus", "VP9", "Opus"};
    // All null; open() turns away VideoContainer::Unknown before it builds strings from these
    // pointers.
    default: return {nullptr, nullptr, nullptr, nullptr, nullptr};
    }
}

std::string avError(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// Sound at `rate` when the encoder takes it, else the lowest rate above it (or the highest).
int audioRateFor(const AVCodec* codec, int rate) {
    // No list means the encoder names no fixed rates, so the input rate is kept. The list ends
    // with a 0.
    if (!codec->supported_samplerates) return rate;
    int above = 0, highest = 0;
    for (const int* r = codec->supported_samplerates; *r; ++r) {
        if (*r == rate) return rate;
        // The list may come in any order, so the smallest rate above is searched for. With 48000,
        // 24000, 16000, 12000 and 8000 on offer, 44100 gives 48000; 96000 finds nothing above it
        // and falls back to the highest, 48000.
        if (*r > rate && (above == 0 || *r < above)) above = *r;
        highest = std::max(highest, *r);
    }
    return above ? above : highest;
}

class FfmpegVideoWriter final : public VideoWriter {
public:
    ~FfmpegVideoWriter() override;
    bool open(const VideoSettings& settings, std::string& error) override;
    bool addFrame(const std::uint32_t* argb, std::string& error) override;
    bool addAudio(const std::int16_t* samples, std::size_t frames, std::string& error) override;
    bool finish(std::string& error) override;
    bool hasAudio() const override;
    bool openedFile() const override;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace

// Everything that belongs to one video. The pointers start null and are filled step by step by
// open(), so the destructor can clean up after a failure at any step.
struct FfmpegVideoWriter::Impl {
    VideoSettings settings;
    AVFormatContext* format = nullptr;
    AVCodecContext* video = nullptr;
    AVCodecContext* audio = nullptr;
    AVStream* videoStream = nullptr;
    AVStream* audioStream = nullptr;
    SwrContext* resampler = nullptr;
    AVAudioFifo* fifo = nullptr;
    AVFrame* picture = nullptr;
    AVFrame* sound = nullptr;
    AVPacket* packet = nullptr;
    std::vector<std::uint8_t*> converted;  // resampler output planes (one buffer)
    // Samples per channel that `converted` has room for; addAudio only ever grows it.
    int convertedCapacity = 0;
    // Timestamps of the next picture and the next sound frame, counted in pictures and in samples
    // at the encoder's rate. These are the units of the two encoders' time bases.
    std::int64_t nextPicture = 0, nextSample = 0;
    // `headerWritten` allows the trailer to be written, `finished` keeps that from happening
    // twice.
    bool headerWritten = false, finished = false;

    ~Impl() {
        // Freeing the format context does not close its file, so that comes first. After finish()
        // `pb` is null and nothing is closed again.
        if (format && format->pb) avio_closep(&format->pb);
        avformat_free_context(format);
        avcodec_free_context(&video);
        avcodec_free_context(&audio);
        swr_free(&resampler);
        if (fifo) av_audio_fifo_free(fifo);
        av_frame_free(&picture);
        av_frame_free(&sound);
        av_packet_free(&packet);
        // The planes share one allocation that starts at the first pointer, so only that one is
        // freed.
        if (!converted.empty()) av_freep(&converted[0]);
    }

    bool openVideo(const AVCodec* codec, std::string& error);
    bool openAudio(const AVCodec* codec, std::string& error);
    bool encode(AVCodecContext* ctx, AVStream* stream, AVFrame* frame, std::string& error);
    bool drainFifo(bool all, std::string& error);
};

bool FfmpegVideoWriter::Impl::openVideo(const AVCodec* codec, std::string& error) {
    const VideoSettings& s = settings;
    video = avcodec_alloc_context3(codec);
    videoStream = avformat_new_stream(format, nullptr);
    if (!video || !videoStream) return error = "out of memory", false;
    // The rate as a fraction: 30.0 becomes 30/1 and 29.97 becomes 2997/100. The time base is its
    // inverse, so a timestamp is simply the picture's number.
    const AVRational rate = av_d2q(s.fps, 1000000);
    video->width = static_cast<int>(s.width);
    video->height = static_cast<int>(s.height);
    video->time_base = av_inv_q(rate);
    video->framerate = rate;
    video->pix_fmt = AV_PIX_FMT_YUV420P;
    // A key frame at least every two seconds, 60 pictures at 30 fps. The lower bound of 1 matters
    // for very slow rates: 0.1 fps would round to 0.
    video->gop_size = std::max(1, static_cast<int>(std::lround(s.fps * 2)));
    // These four only label the stream; the pixels are converted by argbToYuv420, so both must
    // keep to limited-range BT.709.
    video->color_primaries = AVCOL_PRI_BT709;
    video->color_trc = AVCOL_TRC_BT709;
    video->colorspace = AVCOL_SPC_BT709;
    video->color_range = AVCOL_RANGE_MPEG;
    video->thread_count = 0;  // as many as the machine has
    // Such containers keep the codec's headers once, in the file's header, instead of in the
    // stream. The flag must be set before the encoder is opened, which then produces them.
    if (format->oformat->flags & AVFMT_GLOBALHEADER) video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    const bool vp9 = std::string(codec->name) == "libvpx-vp9";
    AVDictionary* options = nullptr;
    if (vp9) {
        av_dict_set(&options, "deadline", "good", 0);
        av_dict_set(&options, "cpu-used", "4", 0);
        av_dict_set(&options, "row-mt", "1", 0);
    } else {
        // The quickest preset with the deblocking filter and arithmetic coding put back: at
        // crf 18 about half the time a frame of the superfast preset with a macroblock tree
        // and a higher PSNR, for files about 1.8 times as large; without deblocking a higher
        // crf would show blocks.
        av_dict_set(&options, "preset", "ultrafast", 0);
        av_dict_set(&options, "x264-params", "deblock=1:cabac=1", 0);
    }
    // A bit rate wins over `crf`, which is then not passed on at all.
    if (s.bitrate > 0) {
        video->bit_rate = s.bitrate;
    } else {
        av_dict_set_int(&options, "crf", s.crf >= 0 ? s.crf : (vp9 ? 31 : 18), 0);
        if (vp9) video->bit_rate = 0;  // constant quality without a ceiling
    }
    const int rc = avcodec_open2(video, codec, &options);
    // avcodec_open2 leaves the entries the encoder did not know in the dictionary. They are
    // dropped here without a message, so a misspelt option would go unnoticed.
    av_dict_free(&options);
    if (rc < 0) return error = std::string("cannot open the ") + codec->name + " encoder: " + avError(rc), false;
    // Only after opening, because the encoder's headers exist from then on and are copied along.
    avcodec_parameters_from_context(videoStream->codecpar, video);
    videoStream->time_base = video->time_base;
    videoStream->avg_frame_rate = rate;
    videoStream->r_frame_rate = rate;

    picture = av_frame_alloc();
    if (!picture) return error = "out of memory", false;
    picture->format = video->pix_fmt;
    picture->width = video->width;
    picture->height = video->height;
    if (av_frame_get_buffer(picture, 0) < 0) return error = "out of memory", false;
    return true;
}

bool FfmpegVideoWriter::Impl::openAudio(const AVCodec* codec, std::string& error) {
    audio = avcodec_alloc_context3(codec);
    audioStream = avformat_new_stream(format, nullptr);
    if (!audio || !audioStream) return error = "out of memory", false;
    const int inRate = static_cast<int>(settings.audioRate);
    // The encoder's first listed format, for example planar float for AAC; the resampler below
    // converts the 16-bit input to it.
    audio->sample_fmt = codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_S16;
    audio->sample_rate = audioRateFor(codec, inRate);
    av_channel_layout_default(&audio->ch_layout, 2);
    audio->time_base = AVRational{1, audio->sample_rate};
    if (std::string(codec->name) != "flac") audio->bit_rate = 192000;
    if (format->oformat->flags & AVFMT_GLOBALHEADER) audio->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    const int rc = avcodec_open2(audio, codec, nullptr);
    if (rc < 0) return error = std::string("cannot open the ") + codec->name + " encoder: " + avError(rc), false;
    avcodec_parameters_from_context(audioStream->codecpar, audio);
    audioStream->time_base = audio->time_base;
    // drainFifo cuts the sound into pieces of this size, so it has to be positive.
    if (audio->frame_size <= 0) audio->frame_size = 4096;  // takes any size

    AVChannelLayout stereo;
    av_channel_layout_default(&stereo, 2);
    if (swr_alloc_set_opts2(&resampler, &audio->ch_layout, audio->sample_fmt, audio->sample_rate,
                            &stereo, AV_SAMPLE_FMT_S16, inRate, 0, nullptr) < 0 ||
        swr_init(resampler) < 0)
        return error = "cannot set up the sound conversion", false;
    // Room for two encoder frames to begin with; the queue grows by itself when more is written.
    fifo = av_audio_fifo_alloc(audio->sample_fmt, 2, audio->frame_size * 2);
    sound = av_frame_alloc();
    if (!fifo || !sound) return error = "out of memory", false;
    // One encoder frame's buffer, reused for every frame (the last one may be shorter).
    sound->nb_samples = audio->frame_size;
    sound->format = audio->sample_fmt;
    sound->sample_rate = audio->sample_rate;
    if (av_channel_layout_copy(&sound->ch_layout, &audio->ch_layout) < 0 ||
        av_frame_get_buffer(sound, 0) < 0)
        return error = "out of memory", false;
    return true;
}

FfmpegVideoWriter::~FfmpegVideoWriter() {
    std::string ignored;
    // Only with a header written can a trailer follow. This must happen here, since the destructor
    // of Impl frees the encoders without draining them.
    if (impl_ && impl_->headerWritten && !impl_->finished) finish(ignored);
}

bool FfmpegVideoWriter::hasAudio() const { return impl_ && impl_->audio; }
// `pb` is set by avio_open and becomes null again when finish() closes the file.
bool FfmpegVideoWriter::openedFile() const { return impl_ && impl_->format && impl_->format->pb; }

bool FfmpegVideoWriter::open(const VideoSettings& settings, std::string& error) {
    av_log_set_level(AV_LOG_ERROR);  // the encoders' statistics are not ours to print
    // Stays in place when a step below fails, so openedFile() can still answer afterwards.
    impl_ = std::make_unique<Impl>();
    Impl& m = *impl_;
    m.settings = settings;
    const VideoContainer container = videoContainerOf(settings.path);
    if (container == VideoContainer::Unknown)
        return error = "cannot tell the kind of video from the name " + settings.path +
                       ": use .mp4, .mkv or .webm", false;
    const ContainerInfo info = containerInfo(container);
    const std::string ext = videoExtensionOf(settings.path);
    const std::string videoName = settings.videoCodec.empty() ? info.video : settings.videoCodec;
    const std::string audioName = settings.audioCodec.empty() ? info.audio : settings.audioCodec;
    const AVCodec* videoCodec = avcodec_find_encoder_by_name(videoName.c_str());
    if (!videoCodec)
        return error = "the installed FFmpeg libraries have no " + videoName + " encoder (" +
                       info.videoName + "), which ." + ext + " videos need", false;
    const AVCodec* audioCodec = nullptr;
    // Without a rate there is no sound stream, and addAudio then accepts and ignores its input.
    if (settings.audioRate > 0) {
        audioCodec = avcodec_find_encoder_by_name(audioName.c_str());
        if (!audioCodec)
            return error = "the installed FFmpeg libraries have no " + audioName + " encoder (" +
                           info.audioName + "), which ." + ext + " videos with music need", false;
    }
    if (avformat_alloc_output_context2(&m.format, nullptr, info.format, settings.path.c_str()) < 0 ||
        !m.format)
        return error = std::string("the installed FFmpeg libraries cannot write ") + info.format +
                       " files", false;
    if (!m.openVideo(videoCodec, error)) return false;
    if (audioCodec && !m.openAudio(audioCodec, error)) return false;
    m.packet = av_packet_alloc();
    if (!m.packet) return error = "out of memory", false;
    // Opening for writing empties an existing file. Encoders and muxer are set up before this, so
    // a missing encoder or a refused setting leaves an old file untouched.
    int rc = avio_open(&m.format->pb, settings.path.c_str(), AVIO_FLAG_WRITE);
    if (rc < 0) return error = "cannot write " + settings.path + ": " + avError(rc), false;
    // The muxer may replace the streams' time bases here, which is why encode() rescales every
    // packet.
    rc = avformat_write_header(m.format, nullptr);
    if (rc < 0) return error = "cannot write " + settings.path + ": " + avError(rc), false;
    m.headerWritten = true;
    return true;
}

bool FfmpegVideoWriter::Impl::encode(AVCodecContext* ctx, AVStream* stream, AVFrame* frame,
                                std::string& error) {
    // A null frame tells the encoder that no more input comes, and the loop below then fetches all
    // it still holds.
    int rc = avcodec_send_frame(ctx, frame);
    if (rc < 0) return error = std::string("the ") + ctx->codec->name + " encoder failed: " + avError(rc), false;
    // One frame may yield no packet or several, as encoders hold pictures back.
    while ((rc = avcodec_receive_packet(ctx, packet)) >= 0) {
        // From the encoder's units to the muxer's: should the muxer use 1/15360, picture 3 at 30
        // fps becomes 3 * 15360 / 30 = 1536.
        av_packet_rescale_ts(packet, ctx->time_base, stream->time_base);
        packet->stream_index = stream->index;
        rc = av_interleaved_write_frame(format, packet);  // takes the packet's data
        if (rc < 0) return error = "cannot write " + settings.path + ": " + avError(rc), false;
    }
    // EAGAIN means the encoder wants more input and EOF that it is drained; both are the normal
    // ends of the loop.
    if (rc != AVERROR(EAGAIN) && rc != AVERROR_EOF)
        return error = std::string("the ") + ctx->codec->name + " encoder failed: " + avError(rc), false;
    return true;
}

bool FfmpegVideoWriter::addFrame(const std::uint32_t* argb, std::string& error) {
    // Requires that open() has returned true.
    Impl& m = *impl_;
    // The encoder may still refer to the previous picture's buffer. In that case this gives
    // `picture` a new one, so that drawing the next picture does not change one still waiting to
    // be encoded.
    if (av_frame_make_writable(m.picture) < 0) return error = "out of memory", false;
    argbToYuv420(argb, m.settings.width, m.settings.height,
                 {m.picture->data[0], m.picture->data[1], m.picture->data[2], m.picture->linesize[0],
                  m.picture->linesize[1], m.picture->linesize[2]});
    m.picture->pts = m.nextPicture++;
    return m.encode(m.video, m.videoStream, m.picture, error);
}

// Sends whole encoder frames from the queue; with `all` the rest as a shorter last one.
bool FfmpegVideoWriter::Impl::drainFifo(bool all, std::string& error) {
    // With frames of 1024 and 2500 samples queued, two go out and 452 stay for the next call; with
    // `all` those 452 follow as a last frame. Encoders with a fixed frame size take a short one
    // only at the end, so `all` is for finish() alone.
    while (av_audio_fifo_size(fifo) >= audio->frame_size || (all && av_audio_fifo_size(fifo) > 0)) {
        const int n = std::min(av_audio_fifo_size(fifo), audio->frame_size);
        // A new buffer only while the encoder still holds the last one.
        if (av_frame_make_writable(sound) < 0) return error = "out of memory", false;
        sound->nb_samples = n;
        av_audio_fifo_read(fifo, reinterpret_cast<void**>(sound->data), n);
        sound->pts = nextSample;
        nextSample += n;
        if (!encode(audio, audioStream, sound, error)) return false;
    }
    return true;
}

bool FfmpegVideoWriter::addAudio(const std::int16_t* samples, std::size_t frames, std::string& error) {
    Impl& m = *impl_;
    // Null samples with no frames are finish()'s request to flush the resampler. An empty piece
    // with a real pointer returns here, so it cannot flush in the middle of the sound.
    if (!m.audio || (samples && frames == 0)) return true;
    constexpr std::size_t kPiece = 8192;
    // Runs at least once, since the flush has no frames. 20000 frames go through as 8192, 8192 and
    // 3616.
    do {
        const int n = static_cast<int>(std::min(frames, kPiece));
        // An upper bound that includes what the resampler still holds from earlier calls, so it
        // can exceed `n` even at equal rates.
        const int room = swr_get_out_samples(m.resampler, n);
        if (room > m.convertedCapacity) {
            // Nothing is lost with the old buffer: its samples were moved to the queue in the
            // round before.
            if (!m.converted.empty()) av_freep(&m.converted[0]);
            m.converted.assign(8, nullptr);
            if (av_samples_alloc(m.converted.data(), nullptr, 2, room, m.audio->sample_fmt, 0) < 0)
                return error = "out of memory", false;
            m.convertedCapacity = room;
        }
        const std::uint8_t* in[1] = {reinterpret_cast<const std::uint8_t*>(samples)};
        // A null input makes the resampler give out its held-back tail.
        const int got = swr_convert(m.resampler, m.converted.data(), room, n ? in : nullptr, n);
        if (got < 0) return error = "the sound conversion failed", false;
        if (av_audio_fifo_write(m.fifo, reinterpret_cast<void**>(m.converted.data()), got) < got)
            return error = "out of memory", false;
        if (!m.drainFifo(false, error)) return false;
        // Two 16-bit values per stereo frame.
        samples += std::size_t(n) * 2;
        frames -= static_cast<std::size_t>(n);
    } while (frames > 0);
    return true;
}

bool FfmpegVideoWriter::finish(std::string& error) {
    Impl& m = *impl_;
    // Returns false with `error` unchanged when there is no header; a repeated call does nothing
    // and returns true.
    if (!m.headerWritten || m.finished) return m.finished;
    // Set before the work, so that the destructor does not try again after a failure.
    m.finished = true;
    bool ok = true;
    if (m.audio) {
        // The order follows the sound's path: the resampler's tail into the queue, the queue's
        // rest into the encoder, then the encoder's last packets into the file.
        ok = addAudio(nullptr, 0, error) && m.drainFifo(true, error) &&
             m.encode(m.audio, m.audioStream, nullptr, error);
    }
    // `ok` stands last so that the video is drained even when the sound failed. The trailer is
    // written in any case too, to complete the file with what it has.
    ok = m.encode(m.video, m.videoStream, nullptr, error) && ok;
    const int rc = av_write_trailer(m.format);
    // `ok` is checked so that an earlier failure's reason is not overwritten.
    if (rc < 0 && ok) ok = false, error = "cannot complete " + m.settings.path + ": " + avError(rc);
    if (avio_closep(&m.format->pb) < 0 && ok) ok = false, error = "cannot write " + m.settings.path;
    return ok;
}

// The name must equal kVideoWriterEntry, which dlsym looks up; C linkage keeps it unmangled.
extern "C" VideoWriter* demoCreateVideoWriter() { return new FfmpegVideoWriter; }
