// The audio library over SDL2. Streams live in one list guarded by the device lock: the
// main thread takes the lock only for the few stores that start, stop or move a stream, and
// the callback (which SDL runs under the same lock) only copies already decoded samples.
#include "platform/audio/bass.h"

#include <SDL.h>
#ifndef _WIN32
#include <dlfcn.h>
#endif

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include "platform/audio/decode.h"

namespace {

constexpr int kMaxSyncs = 4;

struct Sync {
    HSYNC handle;
    SYNCPROC proc;
    DWORD user;
};

struct Stream {
    HSTREAM handle = 0;
    std::shared_ptr<const DecodedAudio> audio;
    DWORD flags = 0;
    bool playing = false;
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

void addSaturated(std::int16_t* out, const std::int16_t* in, size_t count) {
    for (size_t i = 0; i < count; ++i)
        out[i] = static_cast<std::int16_t>(std::clamp(out[i] + in[i], -32768, 32767));
}

void fireEndSyncs(const Stream& s) {
    for (int i = 0; i < s.syncCount; ++i) s.syncs[i].proc(s.syncs[i].handle, s.handle, 0, s.syncs[i].user);
}

void mixStream(Stream& s, std::int16_t* out, std::uint64_t frames) {
    const std::uint64_t total = s.audio->outputFrames();
    if (total == 0) s.playing = false;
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
        std::uint64_t n = std::min(frames, total - s.position);
        addSaturated(out, s.audio->output.data() + s.position * 2, static_cast<size_t>(n * 2));
        out += n * 2;
        frames -= n;
        s.position += n;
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
void ignoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

void quietenAlsa() {
#ifdef _WIN32
    // No ALSA there.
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
    // Only whole files from a path are needed by the player.
    if (!g_lib.device || mem || !file || offset != 0 || length != 0) return 0;
    auto audio = decodeAudioFile(static_cast<const char*>(file), g_lib.outputRate);
    if (!audio) return 0;
    auto stream = std::make_unique<Stream>();
    stream->handle = ++g_lastHandle;
    stream->audio = std::move(audio);
    stream->flags = (flags & ~BASS_SAMPLE_MONO & ~BASS_SAMPLE_8BITS) |
                    (stream->audio->sourceChannels == 1 ? BASS_SAMPLE_MONO : 0);
    HSTREAM handle = stream->handle;
    DeviceLock lock;
    g_lib.streams.push_back(std::move(stream));
    return handle;
}

DWORD BASS_StreamGetLength(HSTREAM handle) {
    Stream* s = findStream(handle);
    return s ? static_cast<DWORD>(s->audio->sourceBytes()) : 0xFFFFFFFFu;
}

BOOL BASS_StreamPlay(HSTREAM handle, BOOL flush, DWORD flags) {
    Stream* s = findStream(handle);
    if (!s) return FALSE;
    DeviceLock lock;
    if (flush) s->position = 0;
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
    if (freq) *freq = s->audio->sourceRate;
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
    const DecodedAudio& a = *s->audio;
    std::uint64_t frame = pos / (a.sourceChannels * 2);
    if (frame >= a.sourceFrames) return FALSE;
    std::uint64_t out = frame * a.outputRate / a.sourceRate;
    DeviceLock lock;
    s->position = std::min(out, a.outputFrames() - 1);
    return TRUE;
}

BOOL BASS_ChannelStop(DWORD channel) {
    Stream* s = findStream(channel);
    if (!s) return FALSE;
    DeviceLock lock;
    s->playing = false;
    return TRUE;
}

BOOL BASS_ChannelIsPlaying(DWORD channel) {
    Stream* s = findStream(channel);
    if (!s) return FALSE;
    DeviceLock lock;
    return s->playing ? TRUE : FALSE;
}

DWORD audioRenderStream(HSTREAM handle, QWORD pos, std::int16_t* out, DWORD frames) {
    Stream* s = findStream(handle);
    if (!s || !out) return 0;
    const DecodedAudio& a = *s->audio;
    std::uint64_t frame = pos / (a.sourceChannels * 2);
    if (frame >= a.sourceFrames) return 0;
    Stream copy;  // the offline cursor; the live stream stays untouched
    copy.audio = s->audio;
    copy.flags = BASS_SAMPLE_LOOP;
    copy.playing = true;
    copy.position = std::min(frame * a.outputRate / a.sourceRate, a.outputFrames() - 1);
    std::fill(out, out + std::uint64_t{frames} * 2, std::int16_t{0});
    mixStream(copy, out, frames);
    return frames;
}
