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
    std::array<Sync, kMaxSyncs> syncs{};
    int syncCount = 0;
};

struct Library {
    SDL_AudioDeviceID device = 0;
    std::uint32_t outputRate = 0;
    std::vector<std::unique_ptr<Stream>> streams;
};

Library g_lib;
// Handles keep counting across BASS_Free, so a handle from before never names a new stream.
DWORD g_lastHandle = 0;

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
// the first ones again, also for a stream that stopped there and is played later.
void mixStream(Stream& s, std::int16_t* out, std::uint64_t frames) {
    const std::uint64_t total = s.buffer->format().outputFrames;
    while (frames > 0 && s.playing) {
        if (s.position >= total) {
            fireEndSyncs(s);
            if (!(s.flags & BASS_SAMPLE_LOOP)) {
                s.playing = false;
                s.position = 0;
                break;
            }
            s.position = 0;
        }
        const std::uint64_t n = std::min(frames, total - s.position);
        const std::uint64_t got = s.buffer->mixInto(out, static_cast<size_t>(n));
        out += got * 2;
        frames -= got;
        s.position += got;
        if (got < n) break;  // the decoder fell behind: the rest of this period is silent
    }
}

void audioCallback(void*, Uint8* bytes, int length) {
    SDL_memset(bytes, 0, static_cast<size_t>(length));
    auto* out = reinterpret_cast<std::int16_t*>(bytes);
    const std::uint64_t frames = static_cast<std::uint64_t>(length) / 4;
    for (auto& s : g_lib.streams)
        if (s->playing) mixStream(*s, out, frames);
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
bool seekStream(Stream& s, std::uint64_t frame) {
    StreamBuffer::Seek seek;
    const bool ready = s.buffer->prepareSeek(frame, seek);
    DeviceLock lock;
    if (!ready) {
        s.playing = false;
        return false;
    }
    s.buffer->commitSeek(seek);
    s.position = seek.outputFrame;
    return true;
}

}  // namespace

BOOL BASS_Init(int device, DWORD freq, DWORD, HWND) {
    if (g_lib.device || device != -1) return FALSE;
    quietenAlsa();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return FALSE;
    SDL_AudioSpec want{};
    want.freq = static_cast<int>(freq ? freq : BASS_OUTPUT_FREQUENCY);
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = audioCallback;
    SDL_AudioSpec have{};
    g_lib.device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (!g_lib.device) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return FALSE;
    }
    g_lib.outputRate = static_cast<std::uint32_t>(want.freq);
    SDL_PauseAudioDevice(g_lib.device, 0);
    return TRUE;
}

BOOL BASS_Free() {
    if (!g_lib.device) return FALSE;
    SDL_CloseAudioDevice(g_lib.device);
    g_lib.device = 0;
    g_lib.streams.clear();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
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
    std::unique_ptr<AudioReader> reader =
        mem ? memoryReader(static_cast<const unsigned char*>(file) + offset, length)
            : openFileReader(static_cast<const char*>(file), offset, length);
    if (!reader) return 0;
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

BOOL BASS_ChannelSetPosition(DWORD channel, QWORD pos) {
    Stream* s = findStream(channel);
    if (!s) return FALSE;
    const AudioFormat& f = s->buffer->format();
    const std::uint64_t frame = pos / (f.sourceChannels * 2);
    if (frame >= f.sourceFrames) return FALSE;
    return seekStream(*s, frame) ? TRUE : FALSE;
}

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
