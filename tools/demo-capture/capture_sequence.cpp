#include "tools/demo-capture/capture_sequence.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "platform/audio/bass.h"
#include "tools/demo-capture/frame_workers.h"
#include "tools/demo-capture/progress_bar.h"
#include "tools/demo-capture/reset_schedule.h"
#include "tools/demo-capture/video_encoder.h"
#include "tools/demo-capture/wav_writer.h"

namespace {

constexpr unsigned kMusicRate = BASS_OUTPUT_FREQUENCY;

// Returns the exit status 1 so that callers can print and return in one statement. Functions
// returning bool append ", false" to drop that status.
int fail(const std::string& why) {
    std::fprintf(stderr, "demo-capture: %s\n", why.c_str());
    return 1;
}

// Stereo frames of music from the first frame's time to frame `k`'s (64 bits: a long show
// has more samples than 32 bits count).
std::uint64_t musicFramesBefore(unsigned k, double fps) {
    return static_cast<std::uint64_t>(std::llround(k / fps * kMusicRate));
}

// The music goes to its outputs in pieces of this many frames: memory stays the same
// whatever the span's length.
constexpr std::size_t kMusicPiece = 16384;

// Several workers may call consume at once: it changes no member, and every frame index has its
// own file, so the order of writing does not matter.
class PngSink : public FrameSink {
public:
    PngSink(std::string dir, unsigned w, unsigned h) : dir_(std::move(dir)), w_(w), h_(h) {}
    bool consume(const CaptureFrame& f, std::string& error) override {
        const std::string path = dir_ + "/" + frameFileName(f.index);
        if (savePng(f.pixels.data(), w_, h_, path)) return true;
        error = "cannot write " + path;
        return false;
    }

private:
    std::string dir_;
    unsigned w_, h_;
};

// Frames in order (one worker); after each, the music up to the next frame's time.
class VideoSink : public FrameSink {
public:
    VideoSink(VideoEncoder& encoder, MusicRender music, double fps)
        : encoder_(encoder), music_(std::move(music)), piece_(music_ ? 2 * kMusicPiece : 0), fps_(fps) {}
    bool consume(const CaptureFrame& f, std::string& error) override {
        if (!encoder_.addFrame(f.pixels.data(), error)) return false;
        if (!music_) return true;
        std::uint64_t frames = musicFramesBefore(f.index + 1, fps_) - musicFramesBefore(f.index, fps_);
        while (frames > 0) {
            const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(frames, kMusicPiece));
            music_.read(piece_.data(), n);
            if (!encoder_.addAudio(piece_.data(), n, error)) return false;
            frames -= n;
        }
        return true;
    }

private:
    VideoEncoder& encoder_;
    MusicRender music_;
    std::vector<std::int16_t> piece_;
    double fps_;
};

// music.wav: `frames` frames of the music from the span's start, as far as a WAV file holds
// them. False with the reason in `error`; a file that could not be completed is removed.
bool writeMusicWav(MusicRender music, const std::string& path, std::uint64_t frames,
                   std::string& error) {
    const std::uint64_t fits = std::min(frames, WavFile::maxFrames(2));
    WavFile wav;
    bool ok = wav.open(path, 2, kMusicRate);
    std::vector<std::int16_t> piece(2 * kMusicPiece);
    for (std::uint64_t left = fits; ok && left > 0;) {
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, kMusicPiece));
        music.read(piece.data(), n);
        ok = wav.append(piece.data(), n);
        left -= n;
    }
    ok = wav.close() && ok;
    if (!ok) {
        std::error_code ec;
        std::filesystem::remove(path, ec);
        error = "cannot write " + path + " (the unfinished file was removed)";
        return false;
    }
    std::fprintf(stderr, "demo-capture: music.wav, %.3f s\n", double(fits) / kMusicRate);
    if (fits < frames) {
        error = "music.wav holds only the first " + std::to_string(fits / kMusicRate) + " s of the " +
                std::to_string(frames / kMusicRate) + " s captured: a WAV file holds at most 4 GB";
        return false;
    }
    return true;
}

struct Span {
    double from = 0, to = 0;
    unsigned count = 0;
};

// The span to capture, or an exit status (1) with the reason printed.
bool spanOf(const CaptureSession& session, const CaptureOptions& o, Span& span) {
    const ShowState& show = session.show();
    const double from = o.hasFrom ? o.from : show.startTime;
    const double to = o.hasTo ? o.to : show.endTime;
    if (!std::isfinite(to))
        return fail("the show's end time (setendtime) is " + timeText(to) +
                    ": give --to to say where the capture ends"), false;
    if (o.hasFrom && from > show.endTime)
        return fail("--from " + timeText(from) + " lies past the show's end time " +
                    timeText(show.endTime)), false;
    if (to < from)
        return fail(std::string(o.hasTo ? "--to" : "the show's end time") + " " + timeText(to) +
                    " lies before " + (o.hasFrom ? "--from" : "the show's start time") + " " +
                    timeText(from)), false;
    if (!session.canStepTo(from) || !session.canStepTo(to))
        return fail("the span from " + timeText(from) + " to " + timeText(to) +
                    " lies too far from the show's start time to step through"), false;
    // A video ends at `to`, so that it lasts to - from; the PNG sequence includes it.
    const bool video = !o.video.empty();
    span = {from, to, frameCount(from, to, o.fps, !video)};
    if (video && span.count == 0 && to == from)
        return fail("the span from " + timeText(from) + " to " + timeText(to) +
                    " is empty: a video ends before its end time"), false;
    if (span.count == 0)
        return fail("the span from " + timeText(from) + " to " + timeText(to) + " at " +
                    timeText(o.fps) + " frames per second has too many frames"), false;
    return true;
}

// One pipeline per output; the frame is drawn into the first one's buffer and copied to
// the others.
struct Outputs {
    // Members are destroyed in reverse order, so the workers go before the encoder and the sinks
    // they write to. Keep `workers` last.
    std::unique_ptr<PngSink> png;
    std::unique_ptr<VideoSink> videoSink;
    VideoEncoder encoder;
    std::vector<std::unique_ptr<FrameWorkers>> workers;
};

// A video that cannot be completed plays nowhere: removed when it is a file (never a
// device or whatever else the name leads to). What to add to the message.
std::string removeUnfinished(const std::string& path) {
    std::error_code ec;
    const auto type = std::filesystem::symlink_status(path, ec).type();
    if (type == std::filesystem::file_type::not_found) return "";
    if (type == std::filesystem::file_type::regular && std::filesystem::remove(path, ec))
        return "; the unfinished " + path + " was removed";
    return "; " + path + " is unfinished";
}

// `videoComplete`: the video file was completed (its index written), so it plays.
bool finishAll(Outputs& out, std::string& error, bool& videoComplete) {
    bool ok = true;
    for (auto& w : out.workers) {
        std::string e;
        if (!w->finish(e) && ok) ok = false, error = e;
    }
    videoComplete = false;
    if (out.videoSink) {
        std::string e;
        videoComplete = out.encoder.finish(e);
        if (!videoComplete && ok) ok = false, error = e;
    }
    return ok;
}

}  // namespace

int captureSequence(CaptureSession& session, const CaptureOptions& o, StopCheck stopped) {
    Span span;
    if (!spanOf(session, o, span)) return 1;
    const bool hasMusic = static_cast<bool>(session.music(span.from));
    const std::size_t pixels = std::size_t(session.width()) * session.height();
    Outputs out;
    if (!o.video.empty()) {
        VideoSettings v;
        v.path = o.video;
        v.width = session.width();
        v.height = session.height();
        v.fps = o.fps;
        v.crf = o.crf;
        v.bitrate = o.bitrate;
        v.audioRate = hasMusic ? kMusicRate : 0;
        std::string error;
        if (!out.encoder.open(v, error)) {
            // A header half written (a full disk) leaves a file of ours.
            return fail(error + (out.encoder.openedFile() ? removeUnfinished(o.video) : ""));
        }
        out.videoSink = std::make_unique<VideoSink>(out.encoder, session.music(span.from), o.fps);
        // The encoder has its own threads; three frames keep it fed.
        out.workers.push_back(std::make_unique<FrameWorkers>(*out.videoSink, 1, 3, pixels));
    }
    if (!o.outDir.empty()) {
        out.png = std::make_unique<PngSink>(o.outDir, session.width(), session.height());
        const unsigned threads = pngWorkerCount();
        out.workers.push_back(std::make_unique<FrameWorkers>(*out.png, threads, threads + 2, pixels));
    }
    unsigned rendered = 0;
    const char* stopSignal = nullptr;
    ResetSchedule resets(o.resetAt);
    ProgressBar progress(span.count);
    for (unsigned k = 0; k < span.count; ++k, ++rendered) {
        const double t = span.from + k / o.fps;
        if ((stopSignal = stopped()) != nullptr) break;
        if (!resets.before(session, t)) return progress.end(), fail("the device could not be reset");
        CaptureFrame& frame = out.workers[0]->acquire();
        if (!session.renderInto(t, frame.pixels.data())) {
            out.workers[0]->release(frame);
            progress.end();
            if (k == 0) return fail("nothing to capture: the show is over at the first time");
            std::fprintf(stderr, "demo-capture: the show ended after %u frames\n", k);
            break;
        }
        frame.index = k;
        frame.showTime = t;
        for (std::size_t i = 1; i < out.workers.size(); ++i) {
            CaptureFrame& copy = out.workers[i]->acquire();
            std::memcpy(copy.pixels.data(), frame.pixels.data(), pixels * 4);
            copy.index = k;
            copy.showTime = t;
            out.workers[i]->submit(copy);
        }
        out.workers[0]->submit(frame);
        if (std::any_of(out.workers.begin(), out.workers.end(), [](auto& w) { return w->failed(); }))
            break;
        progress.update(k + 1, t);
    }
    progress.end();
    std::string error;
    bool videoComplete = false;
    if (!finishAll(out, error, videoComplete)) {
        // A video without its index (a full disk, a file size limit) plays nowhere.
        if (!o.video.empty() && !videoComplete) {
            error += removeUnfinished(o.video);
        } else if (!o.video.empty()) {
            error += "; " + o.video + " holds the " + std::to_string(rendered) + " frames before";
        }
        return fail(error);
    }
    resets.reportUnused();
    if (!o.outDir.empty() && hasMusic &&
        !writeMusicWav(session.music(span.from), o.outDir + "/music.wav",
                       musicFramesBefore(rendered, o.fps), error))
        return fail(error);
    if (!o.video.empty())
        std::fprintf(stderr, "demo-capture: %s, %u frames%s\n", o.video.c_str(), rendered,
                     out.encoder.hasAudio() ? " with music" : "");
    if (stopSignal)
        return fail(std::string("stopped by ") + stopSignal + " after " + std::to_string(rendered) +
                    " frames");
    return 0;
}
