// The audio library the music module plays through: the BASS-shaped operations it calls,
// over SDL2 audio (44100 Hz, 16-bit, stereo output) and libsndfile decoding.
//
// A stream decodes to 16-bit samples at the file's own rate and channel count (files with
// more than two channels are mixed down to stereo), so its length in bytes is frames x
// channels x 2 and mono files carry BASS_SAMPLE_MONO. Byte positions count in that decoded
// format. Each stream decodes its file a piece at a time on a thread of its own, a little
// ahead of where it plays, into a buffer of fixed size (platform/audio/stream_buffer.h): the
// audio callback only copies samples and never waits for a decoder, and a stream's memory
// does not grow with the length of its music. Positioning a stream seeks in the file.
#pragma once
#include <memory>

#include "platform/audio/decode.h"
#include "platform/wintypes.h"

using QWORD = std::uint64_t;
using HSTREAM = DWORD;
using HSYNC = DWORD;

constexpr DWORD BASS_SAMPLE_8BITS = 1;
constexpr DWORD BASS_SAMPLE_MONO = 2;
constexpr DWORD BASS_SAMPLE_LOOP = 4;
constexpr DWORD BASS_SYNC_END = 2;
constexpr DWORD BASS_MP3_SETPOS = 0x20000;

// The output rate the device runs at.
constexpr DWORD BASS_OUTPUT_FREQUENCY = 44100;

// Called on the audio thread when a looping stream passes its end (and wraps to byte 0).
using SYNCPROC = void (*)(HSYNC handle, DWORD channel, DWORD data, DWORD user);

// device: -1 for the default output device. Fails (FALSE) when no audio device opens. The
// process has one output device: an Init while it is open succeeds and shares it (each show
// of a process holds it once).
BOOL BASS_Init(int device, DWORD freq, DWORD flags, HWND window);
// Gives one Init's hold up; the last one closes the device and releases every stream.
BOOL BASS_Free();
// Output runs from BASS_Init on; BASS_Start resumes it after BASS_Stop.
BOOL BASS_Start();
BOOL BASS_Stop();

// mem FALSE: `file` is a zero-terminated path, and `length` bytes from `offset` on are
// the sound (0: to the end of the file). mem TRUE: `file` points at `length` bytes in
// memory (from `offset` on) that the caller keeps as long as the stream lives. Returns 0 on
// failure (no device, unreadable or undecodable data).
HSTREAM BASS_StreamCreateFile(BOOL mem, const void* file, DWORD offset, DWORD length,
                              DWORD flags);
DWORD BASS_StreamGetLength(HSTREAM stream);
BOOL BASS_StreamPlay(HSTREAM stream, BOOL flush, DWORD flags);

HSYNC BASS_ChannelSetSync(DWORD channel, DWORD type, QWORD param, SYNCPROC proc, DWORD user);
// Any pointer may be null; volume is 0 to 100, pan -100 to 100.
BOOL BASS_ChannelGetAttributes(DWORD channel, DWORD* freq, DWORD* volume, int* pan);
DWORD BASS_ChannelGetFlags(DWORD channel);
// pos in bytes of the decoded format, rounded down to a whole frame. A position at or past
// the end fails and leaves the position unchanged.
BOOL BASS_ChannelSetPosition(DWORD channel, QWORD pos);
BOOL BASS_ChannelStop(DWORD channel);
BOOL BASS_ChannelIsPlaying(DWORD channel);

// Our own additions.
// BASS_ChannelSetPosition, the stream playing on from there at `speed` (above 0, at most 1;
// anything else is 1): slower at the same pitch, each output frame `speed` of a frame of the
// stream, where the build stretches (audioStretches), else silent. A stream is at speed 1
// after BASS_ChannelSetPosition.
BOOL audioChannelSetPositionAt(DWORD channel, QWORD pos, float speed);
BOOL audioStretches();
// Plays `frames` frames (at most 4096) of the stream's music from byte position `pos` once,
// shaped by a window that rises from silence and falls back to it, over whatever plays: a
// grain, as scrubbing sounds. A grain replaces the one before. FALSE for an unknown stream or
// a position past the end.
BOOL audioStreamGrain(HSTREAM stream, QWORD pos, DWORD frames);
// A stream over `reader`'s bytes, as BASS_StreamCreateFile makes one (0 on failure).
HSTREAM audioStreamCreate(std::unique_ptr<AudioReader> reader, DWORD flags);
// BASS_Free for a program about to end: the streams are released and the device is paused
// but left open, for the process's end (or the next BASS_Init) to close. Closing it waits
// for the thread SDL feeds it from, which sleeps two device periods after its last period
// so the sound can drain: 46 to 70 ms at 1024 frames and 44.1 kHz, time the program would
// spend after its window has gone.
BOOL audioFreeForExit();
// The caller gives `stream` up: it is freed at once when it does not play, else once it
// stops (BASS_ChannelStop, or its end without a loop); from then on its handle names nothing.
BOOL audioReleaseStream(HSTREAM stream);
// The streams the library holds (released ones that still play included).
DWORD audioStreamCount();

// How far the sound of a stream has got since it was last positioned, for a clock that
// follows the samples actually played rather than its own.
struct AudioPlayback {
    DWORD epoch = 0;          // which positioning (audioStreamEpoch)
    double heardFrames = 0;   // output frames of it heard by now; negative: not heard yet
                              // (at a speed below 1 each is that much of a stream frame)
    double rate = 0;          // output frames a second the device takes, on the steady clock
    DWORD outputRate = 0;     // its nominal rate
};
// Counts the successful BASS_ChannelSetPosition calls of the stream (0 for none or an
// unknown stream).
DWORD audioStreamEpoch(HSTREAM stream);
// FALSE for an unknown stream, one that does not play, before the device's first buffer, and
// on SDL's dummy driver (which plays to no one: a show has nothing to follow there). The
// frames heard are those the device took minus what its driver queues (none for the disk
// driver, whose file has each buffer once it is filled; taken as one buffer otherwise, about
// what a sound card's driver holds), the last buffer counted as it plays at the device's
// measured rate.
BOOL audioStreamPlayback(HSTREAM stream, AudioPlayback& out);
// Whether the open device plays to someone (not SDL's dummy driver).
BOOL audioDeviceListened();

// For offline capture: a decoder of its own over the stream's bytes, at byte position `pos`
// of the decoded format, whose reads give the output samples (BASS_OUTPUT_FREQUENCY Hz,
// interleaved stereo, 16-bit) the stream plays from there, looping at the end, a piece at a
// time. Null for an unknown stream or a position past the end.
std::unique_ptr<AudioDecoder> audioRenderFrom(HSTREAM stream, QWORD pos);
// The same in one go: `frames` frames into `out`. Returns the frames written (0 for an
// unknown stream or a position past the end).
DWORD audioRenderStream(HSTREAM stream, QWORD pos, std::int16_t* out, DWORD frames);
