#include "tools/demo-capture/capture_sequence.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/audio/bass.h"
#include "tools/demo-capture/frame_workers.h"
#include "tools/demo-capture/progress_bar.h"
#include "tools/demo-capture/reset_schedule.h"
#include "tools/demo-capture/video_encoder.h"
#include "tools/demo-capture/wav_writer.h"

namespace {

constexpr unsigned kMusicRate = BASS_OUTPUT_FREQUENCY;

int fail(const std::string& why) {
    std::fprintf(stderr, "demo-capture: %s\n", why.c_str());
    return 1;
}

// Stereo frames of music from the first frame's time to frame `k`'s.
std::size_t musicFramesBefore(unsigned k, double fps) {
    return static_cast<std::size_t>(std::llround(k / fps * kMusicRate));
}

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
    VideoSink(VideoEncoder& encoder, const std::vector<std::int16_t>& music, double fps)
        : encoder_(encoder), music_(music), fps_(fps) {}
    bool consume(const CaptureFrame& f, std::string& error) override {
        if (!encoder_.addFrame(f.pixels.data(), error)) return false;
        const std::size_t have = music_.size() / 2;
        const std::size_t from = std::min(musicFramesBefore(f.index, fps_), have);
        const std::size_t to = std::min(musicFramesBefore(f.index + 1, fps_), have);
        return encoder_.addAudio(music_.data() + 2 * from, to - from, error);
    }

private:
    VideoEncoder& encoder_;
    const std::vector<std::int16_t>& music_;
    double fps_;
};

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
    std::unique_ptr<PngSink> png;
    std::unique_ptr<VideoSink> videoSink;
    VideoEncoder encoder;
    std::vector<std::unique_ptr<FrameWorkers>> workers;
};

bool finishAll(Outputs& out, std::string& error) {
    bool ok = true;
    for (auto& w : out.workers) {
        std::string e;
        if (!w->finish(e) && ok) ok = false, error = e;
    }
    if (out.videoSink) {
        std::string e;
        if (!out.encoder.finish(e) && ok) ok = false, error = e;
    }
    return ok;
}

}  // namespace

int captureSequence(CaptureSession& session, const CaptureOptions& o, StopCheck stopped) {
    Span span;
    if (!spanOf(session, o, span)) return 1;
    const std::vector<std::int16_t> music = session.music(span.from, span.count / o.fps);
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
        v.audioRate = music.empty() ? 0 : kMusicRate;
        std::string error;
        if (!out.encoder.open(v, error)) return fail(error);
        out.videoSink = std::make_unique<VideoSink>(out.encoder, music, o.fps);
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
    if (!finishAll(out, error)) return fail(error);
    resets.reportUnused();
    if (!o.outDir.empty() && !music.empty()) {
        const std::size_t frames = std::min(musicFramesBefore(rendered, o.fps), music.size() / 2);
        if (!writeWav(o.outDir + "/music.wav", music.data(), static_cast<std::uint32_t>(frames), 2,
                      kMusicRate))
            return fail("cannot write " + o.outDir + "/music.wav");
        std::fprintf(stderr, "demo-capture: music.wav, %.3f s\n", double(frames) / kMusicRate);
    }
    if (!o.video.empty())
        std::fprintf(stderr, "demo-capture: %s, %u frames%s\n", o.video.c_str(), rendered,
                     out.encoder.hasAudio() ? " with music" : "");
    if (stopSignal)
        return fail(std::string("stopped by ") + stopSignal + " after " + std::to_string(rendered) +
                    " frames");
    return 0;
}
