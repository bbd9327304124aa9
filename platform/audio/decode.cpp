#include "platform/audio/decode.h"

#include <SDL.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

constexpr std::uint64_t kMaxSourceBytes = 0xFFFFFFFFull;
constexpr sf_count_t kChunkFrames = 4096;  // source frames decoded at a time

// libsndfile's view of an AudioReader.
struct VirtualFile {
    std::unique_ptr<AudioReader> reader;
    sf_count_t at = 0;
};

sf_count_t vLength(void* user) { return static_cast<VirtualFile*>(user)->reader->size(); }
sf_count_t vSeek(sf_count_t offset, int whence, void* user) {
    auto* f = static_cast<VirtualFile*>(user);
    const sf_count_t base = whence == SEEK_CUR ? f->at : whence == SEEK_END ? f->reader->size() : 0;
    if (offset < 0 ? base < -offset : offset > INT64_MAX - base) return -1;
    f->at = base + offset;
    return f->at;
}
sf_count_t vRead(void* out, sf_count_t count, void* user) {
    auto* f = static_cast<VirtualFile*>(user);
    const std::int64_t got = f->reader->readAt(f->at, out, count);
    if (got <= 0) return 0;
    f->at += got;
    return got;
}
sf_count_t vWrite(const void*, sf_count_t, void*) { return 0; }
sf_count_t vTell(void* user) { return static_cast<VirtualFile*>(user)->at; }

SF_VIRTUAL_IO g_io = {vLength, vSeek, vRead, vWrite, vTell};

}  // namespace

std::uint64_t AudioFormat::outputFrameOf(std::uint64_t sourceFrame) const {
    const std::uint64_t out = sourceFrame * outputRate / sourceRate;
    return outputFrames ? std::min(out, outputFrames - 1) : 0;
}

struct AudioDecoder::Impl {
    VirtualFile file;
    SNDFILE* sndfile = nullptr;
    int fileChannels = 0;
    // Mono doubled by hand, 44100 Hz stereo passed as it is: those keep their exact sample
    // values. Everything else goes through SDL's converter.
    SDL_AudioStream* converter = nullptr;
    std::vector<std::int16_t> fileSamples;    // one chunk as the file has it
    // Sound coded as floating point (float WAV, Vorbis, Opus, MP3) is read as such and
    // clipped to 16 bits here: libsndfile's own conversion wraps values past full scale,
    // and its scaling option reads the whole file at open for the peak.
    bool floatData = false;
    std::vector<float> floatSamples;
    std::vector<std::int16_t> stereoSamples;  // the same chunk in stereo, for the converter
    std::vector<std::int16_t> pending;        // output frames not handed out yet
    std::size_t pendingAt = 0, pendingCount = 0;
    std::uint64_t sourceAt = 0;
    bool sourceEnded = false, flushed = false;
    // Frames decoded and dropped before a seek's frame: libsndfile's MPEG decoder gives
    // silence for a few thousand frames after a seek (the coder's bit reservoir), and exact
    // samples when it starts eight of its frames (9216) earlier.
    std::uint64_t preroll = 0;

    ~Impl() {
        if (sndfile) sf_close(sndfile);
        if (converter) SDL_FreeAudioStream(converter);
    }
    // Up to a chunk of source frames, in stereo into `stereo` when the file has one or two
    // channels (more stay in fileSamples for the converter): how many.
    sf_count_t readSource(std::uint64_t totalFrames, std::int16_t* stereo);
    // `frames` frames as 16-bit samples into fileSamples: how many came.
    sf_count_t readFile(sf_count_t frames);
};

sf_count_t AudioDecoder::Impl::readFile(sf_count_t frames) {
    if (!floatData) return sf_readf_short(sndfile, fileSamples.data(), frames);
    const sf_count_t got = sf_readf_float(sndfile, floatSamples.data(), frames);
    for (sf_count_t i = 0; i < std::max<sf_count_t>(got, 0) * fileChannels; ++i)
        fileSamples[i] = static_cast<std::int16_t>(std::clamp(std::lrintf(floatSamples[i] * 32768.0f), -32768L, 32767L));
    return got;
}

sf_count_t AudioDecoder::Impl::readSource(std::uint64_t totalFrames, std::int16_t* stereo) {
    if (sourceEnded || sourceAt >= totalFrames) return 0;
    const sf_count_t want =
        static_cast<sf_count_t>(std::min<std::uint64_t>(kChunkFrames, totalFrames - sourceAt));
    const sf_count_t got = readFile(want);
    if (fileChannels == 2 && got > 0)
        std::copy_n(fileSamples.data(), 2 * got, stereo);
    else if (fileChannels == 1)
        for (sf_count_t i = 0; i < got; ++i) stereo[2 * i] = stereo[2 * i + 1] = fileSamples[i];
    if (got <= 0) {
        sourceEnded = true;  // cut short or damaged: the rest of the pass is silent
        return 0;
    }
    sourceAt += static_cast<std::uint64_t>(got);
    return got;
}

AudioDecoder::AudioDecoder(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
AudioDecoder::~AudioDecoder() = default;

std::unique_ptr<AudioDecoder> AudioDecoder::open(std::unique_ptr<AudioReader> reader,
                                                 std::uint32_t outputRate) {
    if (!reader || outputRate == 0) return nullptr;
    auto impl = std::make_unique<Impl>();
    impl->file.reader = std::move(reader);
    SF_INFO info{};
    impl->sndfile = sf_open_virtual(&g_io, SFM_READ, &info, &impl->file);
    if (!impl->sndfile || info.channels < 1 || info.channels > 8 || info.samplerate <= 0 ||
        info.frames <= 0)
        return nullptr;
    AudioFormat format;
    format.sourceRate = static_cast<std::uint32_t>(info.samplerate);
    format.sourceChannels = info.channels == 1 ? 1 : 2;
    format.sourceFrames = static_cast<std::uint64_t>(info.frames);
    format.outputRate = outputRate;
    if (format.sourceFrames > kMaxSourceBytes / 2 || format.sourceBytes() > kMaxSourceBytes)
        return nullptr;
    format.outputFrames = format.sourceFrames * outputRate / format.sourceRate;
    if (format.outputFrames == 0) return nullptr;
    impl->fileChannels = info.channels;
    if ((info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_MPEG) impl->preroll = 9216;
    impl->fileSamples.resize(static_cast<size_t>(kChunkFrames) * info.channels);
    switch (info.format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_FLOAT:
    case SF_FORMAT_DOUBLE:
    case SF_FORMAT_VORBIS:
    case SF_FORMAT_OPUS:
    case SF_FORMAT_MPEG_LAYER_I:
    case SF_FORMAT_MPEG_LAYER_II:
    case SF_FORMAT_MPEG_LAYER_III:
        impl->floatData = true;
        impl->floatSamples.resize(impl->fileSamples.size());
        break;
    default: break;
    }
    const bool converted = info.channels > 2 || format.sourceRate != outputRate;
    if (converted) {
        const int inChannels = info.channels > 2 ? info.channels : 2;
        impl->converter = SDL_NewAudioStream(AUDIO_S16SYS, static_cast<Uint8>(inChannels),
                                             info.samplerate, AUDIO_S16SYS, 2,
                                             static_cast<int>(outputRate));
        if (!impl->converter) return nullptr;
        impl->stereoSamples.resize(static_cast<size_t>(kChunkFrames) * 2);
    }
    // Room for what one chunk becomes at the output rate, and more.
    const std::uint64_t pendingFrames =
        static_cast<std::uint64_t>(kChunkFrames) * outputRate / format.sourceRate + kChunkFrames;
    impl->pending.resize(static_cast<size_t>(pendingFrames) * 2);
    auto decoder = std::unique_ptr<AudioDecoder>(new AudioDecoder(std::move(impl)));
    decoder->format_ = format;
    return decoder;
}

void AudioDecoder::seek(std::uint64_t sourceFrame) {
    Impl& m = *impl_;
    sourceFrame = std::min(sourceFrame, format_.sourceFrames - 1);
    m.pendingAt = m.pendingCount = 0;
    m.flushed = false;
    if (m.converter) SDL_AudioStreamClear(m.converter);
    std::uint64_t from = sourceFrame > m.preroll ? sourceFrame - m.preroll : 0;
    m.sourceEnded = sf_seek(m.sndfile, static_cast<sf_count_t>(from), SEEK_SET) < 0;
    while (!m.sourceEnded && from < sourceFrame) {
        const auto n = static_cast<sf_count_t>(std::min<std::uint64_t>(kChunkFrames, sourceFrame - from));
        const sf_count_t got = m.readFile(n);
        if (got <= 0) m.sourceEnded = true;
        from += static_cast<std::uint64_t>(std::max<sf_count_t>(got, 0));
    }
    m.sourceAt = sourceFrame;
    outPos_ = format_.outputFrameOf(sourceFrame);
}

void AudioDecoder::silence() {
    Impl& m = *impl_;
    const std::size_t n = static_cast<std::size_t>(
        std::min<std::uint64_t>(m.pending.size() / 2, format_.outputFrames - outPos_));
    std::fill(m.pending.begin(), m.pending.begin() + static_cast<std::ptrdiff_t>(2 * n), 0);
    m.pendingAt = 0;
    m.pendingCount = n;
}

void AudioDecoder::refill() {
    Impl& m = *impl_;
    m.pendingAt = m.pendingCount = 0;
    if (!m.converter) {
        const sf_count_t got = m.readSource(format_.sourceFrames, m.pending.data());
        if (got > 0)
            m.pendingCount = static_cast<std::size_t>(got);
        else
            silence();
        return;
    }
    const int room = static_cast<int>(m.pending.size() * 2);
    while (m.pendingCount == 0) {
        const int available = SDL_AudioStreamAvailable(m.converter);
        if (available > 0) {
            const int got = SDL_AudioStreamGet(m.converter, m.pending.data(), std::min(available, room));
            if (got < 4) return silence();
            m.pendingCount = static_cast<std::size_t>(got) / 4;
            continue;
        }
        if (m.flushed) return silence();
        const sf_count_t got = m.fileChannels > 2
                                   ? m.readSource(format_.sourceFrames, nullptr)
                                   : m.readSource(format_.sourceFrames, m.stereoSamples.data());
        const int channels = m.fileChannels > 2 ? m.fileChannels : 2;
        const std::int16_t* in = m.fileChannels > 2 ? m.fileSamples.data() : m.stereoSamples.data();
        if (got > 0) {
            if (SDL_AudioStreamPut(m.converter, in, static_cast<int>(got * channels * 2)) != 0)
                return silence();
        } else {
            m.flushed = true;
            if (SDL_AudioStreamFlush(m.converter) != 0) return silence();
        }
    }
}

void AudioDecoder::read(std::int16_t* out, std::size_t frames) {
    Impl& m = *impl_;
    while (frames > 0) {
        if (outPos_ >= format_.outputFrames) seek(0);  // the loop's jump to the start
        if (m.pendingAt == m.pendingCount) refill();
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(
            {frames, m.pendingCount - m.pendingAt, format_.outputFrames - outPos_}));
        std::memcpy(out, m.pending.data() + 2 * m.pendingAt, n * 4);
        out += 2 * n;
        frames -= n;
        m.pendingAt += n;
        outPos_ += n;
        if (outPos_ >= format_.outputFrames) m.pendingAt = m.pendingCount;  // the rest is past the end
    }
}

std::shared_ptr<const DecodedAudio> decodeAudioFile(const char* path, std::uint32_t outputRate) {
    auto decoder = AudioDecoder::open(openFileReader(path, 0, 0), outputRate);
    if (!decoder) return nullptr;
    const AudioFormat& f = decoder->format();
    auto audio = std::make_shared<DecodedAudio>();
    audio->sourceRate = f.sourceRate;
    audio->sourceChannels = f.sourceChannels;
    audio->sourceFrames = f.sourceFrames;
    audio->outputRate = f.outputRate;
    audio->output.resize(static_cast<size_t>(f.outputFrames) * 2);
    decoder->read(audio->output.data(), static_cast<size_t>(f.outputFrames));
    return audio;
}
