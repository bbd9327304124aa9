#include "tools/demo-check/music_info.h"

#include "music/music.h"
#include "platform/audio/bass.h"
#include "platform/audio/decode.h"

namespace {

constexpr std::uint32_t kOutputRate = 44100;  // the player's device rate

}  // namespace

ShowMusic readShowMusic(const std::vector<std::string>& files, float musicStartTime, float startTime) {
    ShowMusic m;
    m.startSeconds = musicStartTime + startTime;  // as the show runner adds them
    if (files.empty()) return m;
    // Each loadmusic replaces the stream: the last file is the one that plays. The player
    // opens it straight from the file system, from the show's folder.
    m.file = files.back();
    const auto audio = decodeAudioFile(m.file.c_str(), kOutputRate);
    if (!audio || audio->sourceRate == 0 || audio->sourceFrames == 0) return m;
    m.loads = true;
    m.audio = audio;
    m.rate = audio->sourceRate;
    m.channels = audio->sourceChannels;
    m.lengthSeconds = double(audio->sourceFrames) / audio->sourceRate;
    m.lengthBytes = static_cast<std::uint32_t>(audio->sourceBytes());
    const DWORD flags = m.channels == 1 ? BASS_SAMPLE_MONO : 0;
    m.startByte = musicStartPosition(m.lengthBytes, m.rate, flags, m.startSeconds);
    const std::uint32_t frameBytes = m.channels * 2, exactRate = frameBytes * m.rate;
    const std::uint32_t wholeSeconds = m.lengthBytes / exactRate;
    m.byteRate = wholeSeconds ? m.lengthBytes / wholeSeconds : exactRate;
    // A position at or past the last frame is refused and a fresh stream stays at its start.
    m.pastEnd = m.startByte / frameBytes >= audio->sourceFrames;
    m.playsFromSeconds = m.pastEnd ? 0.0 : double(m.startByte / frameBytes) / m.rate;
    return m;
}

void printShowMusic(std::FILE* out, const ShowMusic& m) {
    if (m.file.empty()) return;  // no lines: summaries of silent shows stay as they were
    if (!m.loads) {
        std::fprintf(out, "music: \"%s\" does not load (the show is silent)\n", m.file.c_str());
        return;
    }
    std::fprintf(out, "music: \"%s\" %.3f s, %u Hz, %s\n", m.file.c_str(), m.lengthSeconds, m.rate,
                 m.channels == 1 ? "mono" : "stereo");
    std::fprintf(out, "music start: %g s (music start time + start time): byte %u at %u bytes a second, ",
                 double(m.startSeconds), m.startByte, m.byteRate);
    if (m.pastEnd)
        std::fprintf(out, "past the music's end: it starts at 0 s\n");
    else
        std::fprintf(out, "%.3f s into the music\n", m.playsFromSeconds);
}
