// The music module: one looping music stream, opened by the script's `loadmusic` and started
// at the show's music offset. Free operations on process-wide state; every one does nothing
// while the audio library is not ready, so a machine without sound runs the show silently.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/wintypes.h"

struct ScriptFunction;

// BASS_Init(-1, 44100, 0, window); library ready when it succeeds.
void initMusic(HWND window);
// Releases every stream the library holds (ready flag stays as it was).
void freeMusic();
// Opens `path` straight from the file system; the new handle (0 on failure, with "Failed to
// load music PATH" on standard error and in the overlay's error lines) replaces the current
// stream without stopping or freeing the previous one.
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

// Inspection for tools and tests: whether BASS_Init succeeded, and the current stream.
bool musicLibraryReady();
DWORD currentMusicStream();
