#include "music/music.h"

#include <cmath>

#include "platform/audio/bass.h"
#include "platform/audio/reader.h"
#include "resources/data/data_access.h"

namespace {

void endSync(HSYNC, DWORD, DWORD, DWORD) {}

}  // namespace

Music::~Music() { free(); }

void Music::init(HWND window) {
    if (ready_) return;
    ready_ = BASS_Init(-1, 44100, 0, window) != 0;
}

void Music::free(bool programEnds) {
    if (!ready_) return;
    if (stream_) {
        BASS_ChannelStop(stream_);
        audioReleaseStream(stream_);
    }
    stream_ = 0;
    ready_ = false;
    if (programEnds)
        audioFreeForExit();
    else
        BASS_Free();
}

void Music::load(const DataSource& data, const char* path) {
    if (!ready_) return;
    // The stream replaced is freed once it stops: a show reloaded many times during
    // development holds one stream, not one per run.
    if (stream_) audioReleaseStream(stream_);
    epoch_ = 0;
    std::unique_ptr<AudioReader> reader = path ? data.openStream(path) : nullptr;
    stream_ = reader ? audioStreamCreate(std::move(reader), BASS_MP3_SETPOS) : 0;
    if (stream_)
        BASS_ChannelSetSync(stream_, BASS_SYNC_END, 0, endSync, 0);
    else
        data.printMusicLoadFailed(path ? path : "");
}

DWORD musicStartPosition(DWORD length, DWORD frequency, DWORD flags, float seconds) {
    const DWORD channels = (flags & BASS_SAMPLE_MONO) ? 1 : 2;
    const DWORD bytesPerSample = (flags & BASS_SAMPLE_8BITS) ? 1 : 2;
    const DWORD exactRate = channels * bytesPerSample * frequency;
    if (exactRate == 0) return 0;
    const DWORD wholeSeconds = length / exactRate;
    // Shorter than a second: the exact rate instead of a division by zero.
    const DWORD rate = wholeSeconds ? length / wholeSeconds : exactRate;
    // Single precision, as the time itself is.
    const float position = static_cast<float>(rate) * seconds;
    if (!(position > 0.0f)) return 0;  // negative times (and NaN) start at the beginning
    if (position >= 4294967296.0f) return 0xFFFFFFFFu;
    return static_cast<DWORD>(position);
}

namespace {

DWORD startPositionOf(HSTREAM stream, float seconds) {
    DWORD frequency = 0;
    BASS_ChannelGetAttributes(stream, &frequency, nullptr, nullptr);
    return musicStartPosition(BASS_StreamGetLength(stream), frequency,
                              BASS_ChannelGetFlags(stream), seconds);
}

}  // namespace

bool Music::playFrom(float seconds, float speed) {
    epoch_ = 0;
    if (!stream_ || !ready_) return false;
    // Without time stretching in the build, the music is silent at other speeds.
    if (speed != 1.0f && !audioStretches()) {
        BASS_ChannelStop(stream_);
        return false;
    }
    // A refused position leaves the stream where it stood: no known time to follow then.
    if (audioChannelSetPositionAt(stream_, startPositionOf(stream_, seconds), speed)) {
        epoch_ = audioStreamEpoch(stream_);
        from_ = seconds;
        speed_ = speed;
    }
    BASS_Start();
    BASS_StreamPlay(stream_, FALSE, BASS_SAMPLE_LOOP);
    return epoch_ != 0 && audioDeviceListened();
}

bool Music::heard(double& seconds, double& rate) const {
    AudioPlayback p;
    if (!epoch_ || !stream_ || !ready_ || !audioStreamPlayback(stream_, p)) return false;
    if (p.epoch != epoch_ || p.heardFrames < 0 || p.outputRate == 0) return false;
    seconds = from_ + p.heardFrames * speed_ / p.outputRate;
    rate = p.rate / p.outputRate;
    return true;
}

void Music::stop() {
    epoch_ = 0;
    if (stream_ && ready_) BASS_ChannelStop(stream_);
}

void Music::grainAt(float seconds) const {
    if (!stream_ || !ready_) return;
    audioStreamGrain(stream_, startPositionOf(stream_, seconds),
                     static_cast<DWORD>(kGrainSeconds * BASS_OUTPUT_FREQUENCY));
}

MusicRender Music::openRender(float seconds, double elapsed) const {
    if (!stream_ || !ready_) return {};
    const DWORD length = BASS_StreamGetLength(stream_);
    DWORD frequency = 0;
    BASS_ChannelGetAttributes(stream_, &frequency, nullptr, nullptr);
    const DWORD flags = BASS_ChannelGetFlags(stream_);
    const DWORD frameBytes = ((flags & BASS_SAMPLE_MONO) ? 1 : 2) *
                             ((flags & BASS_SAMPLE_8BITS) ? 1 : 2);
    if (length < frameBytes || frequency == 0) return {};
    const DWORD startByte = musicStartPosition(length, frequency, flags, seconds);
    const std::uint64_t streamFrames = length / frameBytes;
    // NaN and negative: from the start. Past the stream's end the music loops, so only the
    // position within one pass counts (which also keeps huge and infinite times in range).
    const double since = elapsed > 0 && std::isfinite(elapsed) ? elapsed : 0.0;
    const double into = std::fmod(since * frequency, static_cast<double>(streamFrames));
    // A start past the stream's end is refused by the stream, which then plays from where it
    // stands: for the show's first start, its beginning (as the player hears it).
    const std::uint64_t startFrame = startByte / frameBytes < streamFrames ? startByte / frameBytes : 0;
    const std::uint64_t frame = (startFrame + static_cast<std::uint64_t>(into)) % streamFrames;
    return MusicRender(audioRenderFrom(stream_, frame * frameBytes));
}

DWORD Music::renderFrom(float seconds, double elapsed, std::int16_t* out, DWORD frames) const {
    MusicRender render = openRender(seconds, elapsed);
    if (!render || !out) return 0;
    render.read(out, frames);
    return frames;
}
