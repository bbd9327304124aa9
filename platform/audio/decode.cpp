#include "platform/audio/decode.h"

#include <SDL.h>
#include <sndfile.h>
#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <string>

namespace {

constexpr std::uint64_t kMaxSourceBytes = 0xFFFFFFFFull;
constexpr sf_count_t kChunkFrames = 16384;

struct FileKey {
    std::string path;
    off_t size;
    std::int64_t mtimeNs;
    bool operator<(const FileKey& o) const {
        if (path != o.path) return path < o.path;
        if (size != o.size) return size < o.size;
        return mtimeNs < o.mtimeNs;
    }
};

// A show reloaded during development opens its music again on every run; the decoded
// samples of an unchanged file are shared instead of decoded and held once per run.
std::map<std::pair<FileKey, std::uint32_t>, std::weak_ptr<const DecodedAudio>> g_cache;

bool readSamples(SNDFILE* file, int channels, std::vector<std::int16_t>& samples) {
    std::vector<std::int16_t> chunk(static_cast<size_t>(kChunkFrames) * channels);
    for (;;) {
        sf_count_t got = sf_readf_short(file, chunk.data(), kChunkFrames);
        if (got <= 0) break;
        std::uint64_t frames = samples.size() / channels + static_cast<std::uint64_t>(got);
        if (frames * (channels == 1 ? 2 : 4) > kMaxSourceBytes) return false;
        samples.insert(samples.end(), chunk.begin(), chunk.begin() + got * channels);
    }
    return sf_error(file) == SF_ERR_NO_ERROR;
}

bool drain(SDL_AudioStream* stream, std::vector<std::int16_t>& out) {
    const int available = SDL_AudioStreamAvailable(stream);
    if (available <= 0) return true;
    const size_t at = out.size();
    out.resize(at + static_cast<size_t>(available) / 2);
    const int got = SDL_AudioStreamGet(stream, out.data() + at, available);
    if (got < 0) return false;
    out.resize(at + static_cast<size_t>(got) / 4 * 2);
    return true;
}

// Mono is doubled by hand and 44100 Hz stereo passes untouched, so those keep their exact
// sample values; everything else goes through SDL's converter.
bool convert(std::vector<std::int16_t>&& in, int channels, int rate, std::uint32_t outRate,
             std::vector<std::int16_t>& out) {
    if (channels == 1) {
        std::vector<std::int16_t> doubled(in.size() * 2);
        for (size_t i = 0; i < in.size(); ++i) doubled[2 * i] = doubled[2 * i + 1] = in[i];
        in = std::move(doubled);
        channels = 2;
    }
    if (channels == 2 && static_cast<std::uint32_t>(rate) == outRate) {
        out = std::move(in);
        return true;
    }
    SDL_AudioStream* stream =
        SDL_NewAudioStream(AUDIO_S16SYS, static_cast<Uint8>(channels), rate, AUDIO_S16SYS, 2,
                           static_cast<int>(outRate));
    if (!stream) return false;
    // Fed in pieces: the converter counts bytes in int.
    const size_t piece = static_cast<size_t>(kChunkFrames) * channels;
    bool ok = true;
    for (size_t at = 0; ok && at < in.size(); at += piece) {
        const size_t n = std::min(piece, in.size() - at);
        ok = SDL_AudioStreamPut(stream, in.data() + at, static_cast<int>(n * 2)) == 0 &&
             drain(stream, out);
    }
    ok = ok && SDL_AudioStreamFlush(stream) == 0 && drain(stream, out);
    SDL_FreeAudioStream(stream);
    return ok;
}

std::shared_ptr<DecodedAudio> decode(const char* path, std::uint32_t outputRate) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path, SFM_READ, &info);
    if (!file) return nullptr;
    std::shared_ptr<DecodedAudio> audio;
    if (info.channels >= 1 && info.channels <= 8 && info.samplerate > 0) {
        sf_command(file, SFC_SET_SCALE_FLOAT_INT_READ, nullptr, SF_TRUE);
        std::vector<std::int16_t> samples;
        if (readSamples(file, info.channels, samples) && !samples.empty()) {
            audio = std::make_shared<DecodedAudio>();
            audio->sourceRate = static_cast<std::uint32_t>(info.samplerate);
            audio->sourceChannels = info.channels == 1 ? 1 : 2;
            audio->sourceFrames = samples.size() / info.channels;
            audio->outputRate = outputRate;
            if (audio->sourceBytes() > kMaxSourceBytes ||
                !convert(std::move(samples), info.channels, info.samplerate, outputRate, audio->output) ||
                audio->output.empty())
                audio.reset();
        }
    }
    sf_close(file);
    return audio;
}

}  // namespace

std::shared_ptr<const DecodedAudio> decodeAudioFile(const char* path, std::uint32_t outputRate) {
    struct stat st {};
    if (!path || stat(path, &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;
    auto key = std::make_pair(
#ifdef _WIN32
        FileKey{path, st.st_size, std::int64_t(st.st_mtime) * 1000000000ll},
#else
        FileKey{path, st.st_size, st.st_mtim.tv_sec * 1000000000ll + st.st_mtim.tv_nsec},
#endif
        outputRate);
    if (auto cached = g_cache[key].lock()) return cached;
    std::erase_if(g_cache, [](const auto& entry) { return entry.second.expired(); });
    std::shared_ptr<const DecodedAudio> audio = decode(path, outputRate);
    if (audio)
        g_cache[key] = audio;
    else
        g_cache.erase(key);
    return audio;
}
