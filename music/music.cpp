#include "music/music.h"

#include <cmath>

#include "platform/audio/bass.h"
#include "resources/data/data_access.h"

namespace {

bool g_ready = false;
HSTREAM g_stream = 0;

void endSync(HSYNC, DWORD, DWORD, DWORD) {}

}  // namespace

void initMusic(HWND window) { g_ready = BASS_Init(-1, 44100, 0, window) != 0; }

void freeMusic(bool programEnds) {
    if (!g_ready) return;
    if (programEnds)
        audioFreeForExit();
    else
        BASS_Free();
}

void loadMusic(const char* path) {
    if (!g_ready) return;
    // The stream replaced is freed once it stops: a show reloaded many times during
    // development holds one stream, not one per run.
    if (g_stream) audioReleaseStream(g_stream);
    g_stream = BASS_StreamCreateFile(FALSE, path, 0, 0, BASS_MP3_SETPOS);
    if (g_stream)
        BASS_ChannelSetSync(g_stream, BASS_SYNC_END, 0, endSync, 0);
    else
        DataSource::printMusicLoadFailed(path);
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

void playMusicFrom(float seconds) {
    if (!g_stream || !g_ready) return;
    BASS_ChannelSetPosition(g_stream, startPositionOf(g_stream, seconds));
    BASS_Start();
    BASS_StreamPlay(g_stream, FALSE, BASS_SAMPLE_LOOP);
}

void stopMusic() {
    if (g_stream && g_ready) BASS_ChannelStop(g_stream);
}

MusicRender openMusicRender(float seconds, double elapsed) {
    if (!g_stream || !g_ready) return {};
    const DWORD length = BASS_StreamGetLength(g_stream);
    DWORD frequency = 0;
    BASS_ChannelGetAttributes(g_stream, &frequency, nullptr, nullptr);
    const DWORD flags = BASS_ChannelGetFlags(g_stream);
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
    return MusicRender(audioRenderFrom(g_stream, frame * frameBytes));
}

DWORD renderMusicFrom(float seconds, double elapsed, std::int16_t* out, DWORD frames) {
    MusicRender render = openMusicRender(seconds, elapsed);
    if (!render || !out) return 0;
    render.read(out, frames);
    return frames;
}

bool musicLibraryReady() { return g_ready; }
DWORD currentMusicStream() { return g_stream; }
