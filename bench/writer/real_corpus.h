// Real files for the writer's benchmark, from what a Debian system carries: licence texts
// and packages' copyright files, the PNG images of the installed documentation, two shared
// libraries, the recorded speech WAV of the test archives and a 16-bit stereo WAV of the
// example show's music (made at build time). The baselines' command-line compressors run
// on the same files.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace bench {

using Bytes = std::vector<std::uint8_t>;
using NamedFile = std::pair<std::string, Bytes>;

// Up to about `textBytes` of text and `imageBytes` of PNG files, and the rest in full.
std::vector<NamedFile> realFiles(const std::filesystem::path& exampleData, const Bytes& speechWav,
                                 std::size_t textBytes, std::size_t imageBytes);

// Bytes that `command` (a compressor writing to standard output, such as "zstd -19 -c")
// makes of `file`; 0 when it cannot run.
std::size_t commandOutputSize(const std::string& command, const std::filesystem::path& file);

}  // namespace bench
