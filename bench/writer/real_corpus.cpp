#include "bench/writer/real_corpus.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/audio/decode.h"

namespace fs = std::filesystem;

namespace bench {

namespace {

Bytes readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Regular files (no symbolic links, which repeat other files) under `dir` whose names
// `pick` accepts, in name order, until `budget` bytes.
void addFiles(std::vector<NamedFile>& out, const fs::path& dir, const std::string& prefix, std::size_t budget,
              bool (*pick)(const fs::path&)) {
    std::error_code ec;
    std::vector<fs::path> found;
    for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        if (!it->is_symlink() && it->is_regular_file() && pick(it->path())) found.push_back(it->path());
    std::sort(found.begin(), found.end());
    std::size_t used = 0;
    for (const fs::path& p : found) {
        if (used >= budget) break;
        Bytes b = readFile(p);
        used += b.size();
        std::string name = prefix + fs::relative(p, dir).string();
        std::replace(name.begin(), name.end(), '/', '_');
        out.emplace_back(name, std::move(b));
    }
}

void putLe(Bytes& b, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// A canonical 16-bit stereo WAV file of the decoded samples.
Bytes stereoWav(const DecodedAudio& audio) {
    std::uint32_t data = static_cast<std::uint32_t>(audio.output.size() * 2), rate = audio.outputRate;
    Bytes b;
    auto tag = [&](const char* t) { b.insert(b.end(), t, t + 4); };
    tag("RIFF"), putLe(b, 36 + data, 4), tag("WAVE"), tag("fmt "), putLe(b, 16, 4), putLe(b, 1, 2), putLe(b, 2, 2);
    putLe(b, rate, 4), putLe(b, rate * 4, 4), putLe(b, 4, 2), putLe(b, 16, 2), tag("data"), putLe(b, data, 4);
    for (std::int16_t s : audio.output) putLe(b, static_cast<std::uint16_t>(s), 2);
    return b;
}

}  // namespace

std::vector<NamedFile> realFiles(const fs::path& exampleData, const Bytes& speechWav, std::size_t textBytes,
                                 std::size_t imageBytes) {
    std::vector<NamedFile> out;
    addFiles(out, "/usr/share/common-licenses", "licenses/", textBytes / 4, [](const fs::path&) { return true; });
    addFiles(out, "/usr/share/doc", "copyright/", textBytes - textBytes / 4,
             [](const fs::path& p) { return p.filename() == "copyright"; });
    addFiles(out, "/usr/share/doc", "images/", imageBytes, [](const fs::path& p) { return p.extension() == ".png"; });
    for (const char* lib : {"/usr/lib/x86_64-linux-gnu/libz.so.1", "/usr/lib/x86_64-linux-gnu/libsndfile.so.1"}) {
        std::error_code ec;
        fs::path real = fs::canonical(lib, ec);
        if (!ec) out.emplace_back("lib/" + real.filename().string(), readFile(real));
    }
    out.emplace_back("sound/speech.wav", speechWav);
    if (auto music = decodeAudioFile((exampleData / "music.ogg").c_str(), 44100))
        out.emplace_back("sound/music.wav", stereoWav(*music));
    return out;
}

std::size_t commandOutputSize(const std::string& command, const fs::path& file) {
    std::string line = command + " '" + file.string() + "' 2>/dev/null";
    std::FILE* pipe = ::popen(line.c_str(), "r");
    if (!pipe) return 0;
    std::size_t total = 0, n;
    char buffer[65536];
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) total += n;
    return ::pclose(pipe) == 0 ? total : 0;
}

}  // namespace bench
