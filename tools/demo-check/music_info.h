// The show's music as the player would play it: the last file the script handed to
// `loadmusic`, decoded without an audio device, and where the player's start arithmetic
// (musicStartPosition, with the byte rate of the stream's whole seconds) puts the show's start.
#pragma once
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

struct DecodedAudio;

struct ShowMusic {
    std::string file;           // "" when the script loads no music
    bool loads = false;         // the file decodes
    double lengthSeconds = 0;   // frames / the file's rate
    std::uint32_t rate = 0, channels = 0;
    std::uint32_t lengthBytes = 0;   // the stream's length as the player sees it
    float startSeconds = 0;          // music start time + start time, in single precision
    std::uint32_t startByte = 0;     // musicStartPosition's byte
    std::uint32_t byteRate = 0;      // bytes a second it used
    bool pastEnd = false;            // the byte lies at or past the end: the position is refused
    double playsFromSeconds = 0;     // where the music then starts, in seconds of the file
    std::shared_ptr<const DecodedAudio> audio;  // the decoded file (for its waveform)
};

// `files`: the names the script handed to loadmusic, in order.
ShowMusic readShowMusic(const std::vector<std::string>& files, float musicStartTime, float startTime);

// The summary's lines about the music ("music: ...", "music start: ..."); none for a show
// without music.
void printShowMusic(std::FILE* out, const ShowMusic& music);
