// The music module: one show's looping music stream, opened by the script's `loadmusic`
// through the show's data source and started at the show's music offset. Each show holds a
// Music of its own (script/show_state.h), so two shows in one process never share a stream;
// what they share is the audio library and its one output device, the platform seam
// (platform/audio/bass.h). Every operation does nothing while this show has no library, so a
// machine without sound runs the show silently.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/audio/decode.h"
#include "platform/wintypes.h"

class DataSource;
struct ScriptFunction;

// The samples a Music plays from a given place, for offline capture: a decoder of its own
// over the current stream's file.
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

class Music {
public:
    Music() = default;
    ~Music();  // frees the library (see free)
    Music(const Music&) = delete;
    Music& operator=(const Music&) = delete;

    // BASS_Init(-1, 44100, 0, window); this show has a library when it succeeds (the shows
    // of one process share its device).
    void init(HWND window);
    // Stops and gives up this show's stream and releases this show's hold on the library;
    // from then on the show has none until init. `programEnds`: when this is the last hold,
    // the device is paused and left for the process's end to close (audioFreeForExit).
    void free(bool programEnds = false);
    // Opens the show file `path` through `data` as a stream (both kinds read it from the
    // show's folder); the new handle (0 on failure, with "Failed to load music PATH" on
    // standard error and in the overlay's error lines) replaces the current stream. The
    // previous one is not stopped: the library frees it at once when it does not play, else
    // once it stops.
    void load(const DataSource& data, const char* path);
    // Positions the current stream at `seconds` (see musicStartPosition) and plays it looping
    // at `speed` (1, or slower down to 1/8: stretched at the same pitch; silent where the
    // build has no time stretching). True when its sound is one to follow (see heard): the
    // position taken, on a device someone listens to.
    bool playFrom(float seconds, float speed = 1.0f);
    void stop();

    // Where the sound of the last playFrom is heard now, for a show clock that follows it:
    // `seconds` of music time (playFrom's seconds plus the output played since, at the
    // output's nominal rate, times the speed) and `rate`, the device's rate over the steady
    // clock's (1 when it keeps time). False when there is nothing to follow: no stream playing, a positioning
    // the stream refused, none of it heard yet, or a device no one listens to.
    bool heard(double& seconds, double& rate) const;

    // Scrubbing: a grain of the music at `seconds` (the same place playFrom(seconds) starts
    // at), kGrainSeconds long and windowed, played once over whatever plays; nothing without
    // a library or a stream.
    void grainAt(float seconds) const;
    static constexpr float kGrainSeconds = 0.06f;

    // Offline capture: the output samples (44100 Hz, interleaved stereo, 16-bit) that
    // playFrom(seconds) plays once `elapsed` seconds have passed, `frames` of them, looping
    // like playback (the elapsed time runs at the stream's own rate and wraps at its end).
    // Returns the frames written: 0 without a library or a stream.
    DWORD renderFrom(float seconds, double elapsed, std::int16_t* out, DWORD frames) const;
    // The same a piece at a time, for spans of any length; empty without a library or a
    // stream.
    MusicRender openRender(float seconds, double elapsed) const;

    // Whether BASS_Init succeeded for this show, and its current stream.
    bool ready() const { return ready_; }
    DWORD stream() const { return stream_; }
    // The file names the script handed to `loadmusic`, in order, also while the library is
    // not ready (the release step copies them beside the archive).
    const std::vector<std::string>& scriptFiles() const { return scriptFiles_; }
    void noteScriptFile(const char* name) { scriptFiles_.push_back(name); }

private:
    bool ready_ = false;
    DWORD stream_ = 0;
    // What the last playFrom started: the stream's positioning (0: none to follow) and its
    // music time.
    DWORD epoch_ = 0;
    double from_ = 0;
    float speed_ = 1.0f;
    std::vector<std::string> scriptFiles_;
};

struct Show;
// The sound of the playhead while it is dragged or a seek key is held: a grain of the show's
// music where show time `showTime` puts it (music start time + show time). Call it as the
// playhead moves; each grain replaces the last.
void scrubMusicAt(Show& show, float showTime);

// The script function `loadmusic` (exactly one argument, the file name), for the music of
// the show its script state belongs to.
std::span<const ScriptFunction> musicFunctions();

// The byte position playFrom hands to the library for a stream of `length` bytes at
// `frequency` Hz with the library's sample `flags`: the byte rate is the length divided by
// the stream's whole seconds, so it runs slightly fast for streams that are not a whole
// number of seconds long. A stream shorter than a second uses the exact byte rate; a
// negative time gives 0.
DWORD musicStartPosition(DWORD length, DWORD frequency, DWORD flags, float seconds);
