// The music module: one looping music stream, opened by the script's `loadmusic` and started
// at the show's music offset. Free operations on process-wide state; every one does nothing
// while the audio library is not ready, so a machine without sound runs the show silently.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/audio/decode.h"
#include "platform/wintypes.h"

struct ScriptFunction;

// BASS_Init(-1, 44100, 0, window); library ready when it succeeds.
void initMusic(HWND window);
// Releases every stream the library holds (ready flag stays as it was). `programEnds`: the
// device is paused and left for the process's end to close (audioFreeForExit).
void freeMusic(bool programEnds = false);
// Opens `path` straight from the file system; the new handle (0 on failure, with "Failed to
// load music PATH" on standard error and in the overlay's error lines) replaces the current
// stream. The previous one is not stopped: the library frees it at once when it does not
// play, else once it stops.
void loadMusic(const char* path);
// Positions the current stream at `seconds` (see musicStartPosition) and plays it looping.
void playMusicFrom(float seconds);
void stopMusic();
// The script function `loadmusic` (exactly one argument, the file name).
std::span<const ScriptFunction> musicFunctions();
// The file names the script handed to `loadmusic`, in order, also while the library is not
// ready (the release step copies them beside the archive).
const std::vector<std::string>& scriptMusicFiles();

// The byte position playMusicFrom hands to the library for a stream of `length` bytes at
// `frequency` Hz with the library's sample `flags`: the byte rate is the length divided by
// the stream's whole seconds, so it runs slightly fast for streams that are not a whole
// number of seconds long. A stream shorter than a second uses the exact byte rate; a
// negative time gives 0.
DWORD musicStartPosition(DWORD length, DWORD frequency, DWORD flags, float seconds);

// Offline capture: the output samples (44100 Hz, interleaved stereo, 16-bit) that
// playMusicFrom(seconds) plays once `elapsed` seconds have passed, `frames` of them, looping
// like playback (the elapsed time runs at the stream's own rate and wraps at its end).
// Returns the frames written: 0 without a library or a stream.
DWORD renderMusicFrom(float seconds, double elapsed, std::int16_t* out, DWORD frames);

// The same a piece at a time, for spans of any length: a decoder of its own over the
// current stream's file, reading on from where renderMusicFrom(seconds, elapsed, ...) starts.
class MusicRender {
public:
    MusicRender() = default;  // no music
    explicit MusicRender(std::unique_ptr<AudioDecoder> decoder) : decoder_(std::move(decoder)) {}
    explicit operator bool() const { return decoder_ != nullptr; }
    // The next `frames` frames into `out`; nothing without music.
    void read(std::int16_t* out, std::size_t frames) {
        if (decoder_) decoder_->read(out, frames);
    }

private:
    std::unique_ptr<AudioDecoder> decoder_;
};
// Empty without a library or a stream.
MusicRender openMusicRender(float seconds, double elapsed);

// Inspection for tools and tests: whether BASS_Init succeeded, and the current stream.
bool musicLibraryReady();
DWORD currentMusicStream();
