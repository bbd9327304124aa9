// The audio library over SDL2. Streams live in one list guarded by the device lock: the
// main thread takes the lock only for the few stores that start, stop or move a stream, and
// the callback (which SDL runs under the same lock) only copies samples each stream's own
// decoding thread has made ready (StreamBuffer).
#include "platform/audio/bass.h"

#include <SDL.h>
#ifndef _WIN32
#include <dlfcn.h>
#endif

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/audio/stream_buffer.h"

namespace {

constexpr int kMaxSyncs = 4;

struct Sync {
    HSYNC handle;
    SYNCPROC proc;
    DWORD user;
};

struct Stream {
    HSTREAM handle = 0;
    std::unique_ptr<StreamBuffer> buffer;
    std::unique_ptr<AudioReader> origin;  // the stream's bytes, for offline rendering
    DWORD flags = 0;
    bool playing = false;
    bool released = false;  // freed once it stops playing
    std::uint64_t position = 0;  // output frame
    double speed = 1.0;          // the stream's frames per output frame (1 or less)
    double fraction = 0;         // of the next frame, played at a speed below 1
    // The sound since the stream was last positioned: which positioning, the output frames
    // played since then before the last callback, and how many that callback played.
    std::uint64_t epoch = 0;
    std::uint64_t played = 0;
    std::uint64_t lastMixed = 0;
    std::array<Sync, kMaxSyncs> syncs{};
    int syncCount = 0;
    std::unique_ptr<AudioDecoder> grainDecoder;  // made at the first grain, on the main thread
};

// A short piece of a stream's music played once over what plays (scrubbing): made on the
// main thread, mixed by the callback.
struct Grain {
    static constexpr std::size_t kMaxFrames = 4096;  // about 93 ms
    std::vector<std::int16_t> made = std::vector<std::int16_t>(kMaxFrames * 2);     // main thread's
    std::vector<std::int16_t> playing = std::vector<std::int16_t>(kMaxFrames * 2);  // the callback's
    std::size_t length = 0, at = 0;
};

// When the device took its recent buffers, for its rate as the steady clock sees it.
struct CallbackTimes {
    static constexpr int kCount = 64;  // about 1.5 s of buffers
    std::array<double, kCount> at{};
    std::array<std::uint64_t, kCount> frames{};  // device frames taken before that callback
    int next = 0, filled = 0;
};

struct Library {
    SDL_AudioDeviceID device = 0;
    int holds = 0;  // BASS_Init calls not yet given up with BASS_Free
    // Paused by audioFreeForExit and left open: the next BASS_Init closes it, else the
    // process's end does.
    SDL_AudioDeviceID leftOpen = 0;
    std::uint32_t outputRate = 0;
    std::uint32_t bufferFrames = 0;
    std::uint32_t latencyFrames = 0;  // queued after the buffer being played
    bool listened = true;             // false for the dummy driver, which plays to no one
    std::uint64_t deviceFrames = 0;   // taken by the callback since the device opened
    double lastCallback = 0;          // steady seconds
    CallbackTimes times;
    Grain grain;
    std::vector<std::unique_ptr<Stream>> streams;
};

Library g_lib;
// Handles keep counting across BASS_Free, so a handle from before never names a new stream.
DWORD g_lastHandle = 0;

double steadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

class DeviceLock {
public:
    DeviceLock() { SDL_LockAudioDevice(g_lib.device); }
    ~DeviceLock() { SDL_UnlockAudioDevice(g_lib.device); }
};

Stream* findStream(DWORD handle) {
    if (!g_lib.device || handle == 0) return nullptr;
    for (auto& s : g_lib.streams)
        if (s->handle == handle) return s.get();
    return nullptr;
}

void fireEndSyncs(const Stream& s) {
    for (int i = 0; i < s.syncCount; ++i) s.syncs[i].proc(s.syncs[i].handle, s.handle, 0, s.syncs[i].user);
}

// The decoder wraps at the end as a looping stream does, so the frames after the end are
// the first ones again, also for a stream that stopped there and is played later. At a speed
// below 1 each frame taken from the buffer is `speed` of a frame of the stream. Returns the
// frames taken from the buffer.
std::uint64_t mixStream(Stream& s, std::int16_t* out, std::uint64_t frames) {
    const std::uint64_t total = s.buffer->format().outputFrames;
    std::uint64_t mixed = 0;
    while (frames > 0 && s.playing) {
        if (s.position >= total) {
            fireEndSyncs(s);
            if (!(s.flags & BASS_SAMPLE_LOOP)) {
                s.playing = false;
                s.position = 0;
                s.fraction = 0;
                break;
            }
            s.position -= total;
        }
        const std::uint64_t toEnd =
            s.speed == 1.0 ? total - s.position
                           : std::max<std::uint64_t>(1, std::uint64_t(std::ceil((double(total - s.position) - s.fraction) / s.speed)));
        const std::uint64_t n = std::min(frames, toEnd);
        const std::uint64_t got = s.buffer->mixInto(out, static_cast<size_t>(n));
        out += got * 2;
        frames -= got;
        mixed += got;
        if (s.speed == 1.0) {
            s.position += got;
        } else {
            const double advance = double(got) * s.speed + s.fraction;
            const std::uint64_t whole = std::uint64_t(advance);
            s.fraction = advance - double(whole);
            s.position += whole;
        }
        if (got < n) break;  // the decoder fell behind: the rest of this period is silent
    }
    return mixed;
}

void audioCallback(void*, Uint8* bytes, int length) {
    SDL_memset(bytes, 0, static_cast<size_t>(length));
    auto* out = reinterpret_cast<std::int16_t*>(bytes);
    const std::uint64_t frames = static_cast<std::uint64_t>(length) / 4;
    const double now = steadySeconds();
    CallbackTimes& t = g_lib.times;
    t.at[t.next] = now;
    t.frames[t.next] = g_lib.deviceFrames;
    t.next = (t.next + 1) % CallbackTimes::kCount;
    t.filled = std::min(t.filled + 1, CallbackTimes::kCount);
    g_lib.lastCallback = now;
    g_lib.deviceFrames += frames;
    Grain& grain = g_lib.grain;
    for (std::uint64_t i = 0; i < frames && grain.at < grain.length; ++i, ++grain.at)
        for (int c = 0; c < 2; ++c)
            out[2 * i + c] = static_cast<std::int16_t>(std::clamp(out[2 * i + c] + grain.playing[2 * grain.at + c], -32768, 32767));
    for (auto& s : g_lib.streams) {
        s->played += s->lastMixed;
        s->lastMixed = 0;
        if (!s->playing) continue;
        s->lastMixed = mixStream(*s, out, frames);
    }
}

// The device's frames a second over its recent buffers (its nominal rate until it has a few).
double measuredRate() {
    const CallbackTimes& t = g_lib.times;
    if (t.filled < 8) return g_lib.outputRate;
    const int newest = (t.next + CallbackTimes::kCount - 1) % CallbackTimes::kCount;
    const int oldest = t.filled < CallbackTimes::kCount ? 0 : t.next;
    const double seconds = t.at[newest] - t.at[oldest];
    if (!(seconds > 0)) return g_lib.outputRate;
    return double(t.frames[newest] - t.frames[oldest]) / seconds;
}

// A machine without a sound card makes ALSA's library print its failed lookups on standard
// error while SDL probes it; failing to open a device is meant to be silent. The library is
// looked up at run time, so nothing links against it when it is not there.
#if !defined(_WIN32) && !defined(__EMSCRIPTEN__)
void ignoreAlsaError(const char*, int, const char*, int, const char*, ...) {}
#endif

void quietenAlsa() {
#if defined(_WIN32) || defined(__EMSCRIPTEN__)
    // No ALSA there (nor in the browser).
#else
    static bool done = false;
    if (done) return;
    done = true;
    void* alsa = dlopen("libasound.so.2", RTLD_LAZY | RTLD_LOCAL);
    if (!alsa) return;
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetHandler = int (*)(Handler);
    if (auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler")))
        set(ignoreAlsaError);
    // Kept loaded: the handler must outlive every later use of the library.
#endif
}

// Frees the released streams that have stopped (on the main thread: the callback never frees).
void freeStoppedReleased() {
    std::vector<std::unique_ptr<Stream>> freed;
    {
        DeviceLock lock;
        for (auto& s : g_lib.streams)
            if (s->released && !s->playing) freed.push_back(std::move(s));
        std::erase(g_lib.streams, nullptr);
    }
}

// The stream goes on from source frame `frame`: its decoder seeks there while it plays on,
// then it switches over. A decoder that does not answer leaves the stream stopped.
bool seekStream(Stream& s, std::uint64_t frame, double speed = 1.0) {
    StreamBuffer::Seek seek;
    const bool ready = s.buffer->prepareSeek(frame, seek, speed);
    DeviceLock lock;
    if (!ready) {
        s.playing = false;
        return false;
    }
    s.buffer->commitSeek(seek);
    s.position = seek.outputFrame;
    s.speed = speed > 0.0 && speed <= 1.0 ? speed : 1.0;
    s.fraction = 0;
    ++s.epoch;
    s.played = 0;
    s.lastMixed = 0;
    return true;
}

void closeLeftDevice() {
    if (!g_lib.leftOpen) return;
    SDL_CloseAudioDevice(g_lib.leftOpen);
    g_lib.leftOpen = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

}  // namespace

BOOL BASS_Init(int device, DWORD freq, DWORD, HWND) {
    if (device != -1) return FALSE;
    if (g_lib.device) {
        ++g_lib.holds;
        return TRUE;
    }
    closeLeftDevice();
    quietenAlsa();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return FALSE;
    SDL_AudioSpec want{};
    want.freq = static_cast<int>(freq ? freq : BASS_OUTPUT_FREQUENCY);
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    // The disk driver (recordings, tests) gets 8 KB buffers, which its buffered file writes
    // pass on whole as each is made; 4 KB ones would reach the file two at a time.
    const char* driver = SDL_GetCurrentAudioDriver();
    const bool disk = driver && std::strcmp(driver, "disk") == 0;
    want.samples = disk ? 2048 : 1024;
    want.callback = audioCallback;
    SDL_AudioSpec have{};
    g_lib.device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (!g_lib.device) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return FALSE;
    }
    g_lib.outputRate = static_cast<std::uint32_t>(want.freq);
    g_lib.bufferFrames = have.samples ? have.samples : want.samples;
    // What the driver queues beyond the buffer it plays, which SDL tells no figure of: about
    // one more buffer for a sound card's; none for the disk driver, whose file has each
    // buffer once it is filled.
    g_lib.listened = !(driver && std::strcmp(driver, "dummy") == 0);
    g_lib.latencyFrames = g_lib.listened && !disk ? g_lib.bufferFrames : 0;
    g_lib.deviceFrames = 0;
    g_lib.times = CallbackTimes{};
    g_lib.holds = 1;
    SDL_PauseAudioDevice(g_lib.device, 0);
    return TRUE;
}

BOOL BASS_Free() {
    if (!g_lib.device) return FALSE;
    if (--g_lib.holds > 0) return TRUE;
    SDL_CloseAudioDevice(g_lib.device);
    g_lib.device = 0;
    g_lib.streams.clear();
    g_lib.grain.length = g_lib.grain.at = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return TRUE;
}

BOOL audioFreeForExit() {
    if (!g_lib.device) return FALSE;
    if (--g_lib.holds > 0) return TRUE;
    // Once the pause returns, the callback does not run again: the streams can go.
    SDL_PauseAudioDevice(g_lib.device, 1);
    g_lib.leftOpen = g_lib.device;
    g_lib.device = 0;
    g_lib.streams.clear();
    g_lib.grain.length = g_lib.grain.at = 0;
    return TRUE;
}

BOOL BASS_Start() {
    if (!g_lib.device) return FALSE;
    SDL_PauseAudioDevice(g_lib.device, 0);
    return TRUE;
}

BOOL BASS_Stop() {
    if (!g_lib.device) return FALSE;
    SDL_PauseAudioDevice(g_lib.device, 1);
    return TRUE;
}

HSTREAM BASS_StreamCreateFile(BOOL mem, const void* file, DWORD offset, DWORD length,
                              DWORD flags) {
    if (!g_lib.device || !file) return 0;
    return audioStreamCreate(mem ? memoryReader(static_cast<const unsigned char*>(file) + offset, length)
                                 : openFileReader(static_cast<const char*>(file), offset, length),
                             flags);
}

HSTREAM audioStreamCreate(std::unique_ptr<AudioReader> reader, DWORD flags) {
    if (!g_lib.device || !reader) return 0;
    std::unique_ptr<AudioReader> origin = reader->clone();
    auto decoder = AudioDecoder::open(std::move(reader), g_lib.outputRate);
    if (!decoder) return 0;
    freeStoppedReleased();
    auto stream = std::make_unique<Stream>();
    stream->handle = ++g_lastHandle;
    stream->flags = (flags & ~BASS_SAMPLE_MONO & ~BASS_SAMPLE_8BITS) |
                    (decoder->format().sourceChannels == 1 ? BASS_SAMPLE_MONO : 0);
    stream->buffer = std::make_unique<StreamBuffer>(std::move(decoder));
    stream->origin = std::move(origin);
    HSTREAM handle = stream->handle;
    DeviceLock lock;
    g_lib.streams.push_back(std::move(stream));
    return handle;
}

DWORD BASS_StreamGetLength(HSTREAM handle) {
    Stream* s = findStream(handle);
    return s ? static_cast<DWORD>(s->buffer->format().sourceBytes()) : 0xFFFFFFFFu;
}

BOOL BASS_StreamPlay(HSTREAM handle, BOOL flush, DWORD flags) {
    Stream* s = findStream(handle);
    if (!s) return FALSE;
    if (flush && !seekStream(*s, 0)) return FALSE;
    DeviceLock lock;
    s->flags = (s->flags & ~BASS_SAMPLE_LOOP) | (flags & BASS_SAMPLE_LOOP);
    s->playing = true;
    return TRUE;
}

HSYNC BASS_ChannelSetSync(DWORD channel, DWORD type, QWORD, SYNCPROC proc, DWORD user) {
    Stream* s = findStream(channel);
    if (!s || type != BASS_SYNC_END || !proc || s->syncCount == kMaxSyncs) return 0;
    DeviceLock lock;
    s->syncs[s->syncCount++] = Sync{++g_lastHandle, proc, user};
    return g_lastHandle;
}

BOOL BASS_ChannelGetAttributes(DWORD channel, DWORD* freq, DWORD* volume, int* pan) {
    Stream* s = findStream(channel);
    if (!s) return FALSE;
    if (freq) *freq = s->buffer->format().sourceRate;
    if (volume) *volume = 100;
    if (pan) *pan = 0;
    return TRUE;
}

DWORD BASS_ChannelGetFlags(DWORD channel) {
    Stream* s = findStream(channel);
    return s ? s->flags : 0xFFFFFFFFu;
}

BOOL BASS_ChannelSetPosition(DWORD channel, QWORD pos) { return audioChannelSetPositionAt(channel, pos, 1.0f); }

BOOL audioChannelSetPositionAt(DWORD channel, QWORD pos, float speed) {
    Stream* s = findStream(channel);
    if (!s) return FALSE;
    const AudioFormat& f = s->buffer->format();
    const std::uint64_t frame = pos / (f.sourceChannels * 2);
    if (frame >= f.sourceFrames) return FALSE;
    return seekStream(*s, frame, speed) ? TRUE : FALSE;
}

BOOL audioStreamGrain(HSTREAM handle, QWORD pos, DWORD frames) {
    Stream* s = findStream(handle);
    if (!s) return FALSE;
    const AudioFormat& f = s->buffer->format();
    const std::uint64_t frame = pos / (f.sourceChannels * 2);
    if (frame >= f.sourceFrames) return FALSE;
    if (!s->grainDecoder) s->grainDecoder = AudioDecoder::open(s->origin->clone(), g_lib.outputRate);
    if (!s->grainDecoder) return FALSE;
    Grain& grain = g_lib.grain;
    const std::size_t n = std::min<std::size_t>(std::max<DWORD>(frames, 2), Grain::kMaxFrames);
    s->grainDecoder->seek(frame);
    s->grainDecoder->read(grain.made.data(), n);
    // A Hann window: the grain rises from silence and falls back to it, without a click.
    for (std::size_t i = 0; i < n; ++i) {
        const double w = 0.5 - 0.5 * std::cos(6.283185307179586 * double(i) / double(n - 1));
        for (int c = 0; c < 2; ++c) grain.made[2 * i + c] = static_cast<std::int16_t>(std::lrint(grain.made[2 * i + c] * w));
    }
    DeviceLock lock;
    std::swap(grain.made, grain.playing);  // the one playing is the one made next time
    grain.length = n;
    grain.at = 0;
    return TRUE;
}

BOOL audioStretches() { return StreamBuffer::stretches() ? TRUE : FALSE; }

BOOL BASS_ChannelStop(DWORD channel) {
    Stream* s = findStream(channel);
    if (!s) return FALSE;
    {
        DeviceLock lock;
        s->playing = false;
    }
    freeStoppedReleased();
    return TRUE;
}

BOOL audioReleaseStream(HSTREAM handle) {
    Stream* s = findStream(handle);
    if (!s) return FALSE;
    {
        DeviceLock lock;
        s->released = true;
    }
    freeStoppedReleased();
    return TRUE;
}

DWORD audioStreamCount() {
    if (!g_lib.device) return 0;
    freeStoppedReleased();
    return static_cast<DWORD>(g_lib.streams.size());
}

BOOL BASS_ChannelIsPlaying(DWORD channel) {
    Stream* s = findStream(channel);
    if (!s) return FALSE;
    DeviceLock lock;
    return s->playing ? TRUE : FALSE;
}

BOOL audioDeviceListened() { return g_lib.device && g_lib.listened ? TRUE : FALSE; }

DWORD audioStreamEpoch(HSTREAM handle) {
    Stream* s = findStream(handle);
    if (!s) return 0;
    DeviceLock lock;
    return static_cast<DWORD>(s->epoch);
}

BOOL audioStreamPlayback(HSTREAM handle, AudioPlayback& out) {
    Stream* s = findStream(handle);
    if (!s || !g_lib.listened) return FALSE;
    const double now = steadySeconds();
    DeviceLock lock;
    if (!s->playing || g_lib.times.filled == 0) return FALSE;
    out.epoch = static_cast<DWORD>(s->epoch);
    out.rate = measuredRate();
    // The last buffer is heard from its callback on, at the device's rate, once what the
    // driver queued before it has played; never beyond the frames it had.
    const double into = std::min((now - g_lib.lastCallback) * out.rate, double(s->lastMixed));
    out.heardFrames = double(s->played) + std::max(0.0, into) - double(g_lib.latencyFrames);
    out.outputRate = g_lib.outputRate;
    return TRUE;
}

std::unique_ptr<AudioDecoder> audioRenderFrom(HSTREAM handle, QWORD pos) {
    Stream* s = findStream(handle);
    if (!s) return nullptr;
    const AudioFormat& f = s->buffer->format();
    const std::uint64_t frame = pos / (f.sourceChannels * 2);
    if (frame >= f.sourceFrames) return nullptr;
    auto decoder = AudioDecoder::open(s->origin->clone(), g_lib.outputRate);
    if (decoder) decoder->seek(frame);
    return decoder;
}

DWORD audioRenderStream(HSTREAM handle, QWORD pos, std::int16_t* out, DWORD frames) {
    if (!out) return 0;
    auto decoder = audioRenderFrom(handle, pos);
    if (!decoder) return 0;
    decoder->read(out, frames);
    return frames;
}
