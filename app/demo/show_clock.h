// The show time of the player in development mode: application time turned into show time
// with an offset and a speed kept here, so the author can seek, pause, loop and slow the
// show down without touching the frame timer. Keys come in as virtual-key codes of
// WM_KEYDOWN; every change that moves the show time or starts or stops the sound asks the
// caller (through the key's return value or loop()) to set the music again.
//
// The music plays from music start time + show time and is silent while paused and at any
// speed other than 1.
#pragma once
#include <cstdint>

class ShowClock {
public:
    static constexpr float kMinSpeed = 0.125f;

    // At a (re)start of the show: show time `startTime` at application time 0, running at
    // speed 1. The loop's ends are kept, so an author's loop survives a reload.
    void restart(float startTime, float endTime, float musicStartTime);
    // A reload that keeps the time: the new times, and show time `showTime` (within the start
    // and end times) at application time 0, paused and at the speed the clock had; the music
    // must follow.
    void restartAt(float startTime, float endTime, float musicStartTime, float showTime);

    // The show time for application time `appTime`.
    float showTime(float appTime) const {
        return paused_ ? base_ : base_ + (appTime - anchor_) * speed_;
    }

    // Handles one key press at application time `appTime`; true when the key is one of the
    // clock's (Left, Right, Page Up, Page Down, Home, P, [, ], L, -, =). A seek to the end
    // time or past it stops there, paused.
    bool key(std::uint32_t virtualKey, float appTime);
    // A seek from elsewhere (a beat key, a sync editor): as a key's seek, to `showTime`.
    void seek(float showTime, float appTime) { seekTo(showTime, appTime, true); }
    // Pauses or resumes at application time `appTime` (nothing when it already is so).
    void setPaused(bool paused, float appTime);
    void setLoopStart(float showTime) { loopStart_ = showTime; }
    void setLoopEnd(float showTime) { loopEnd_ = showTime; }
    // Once a frame, before its show time is read: with the loop on, a show time at or past
    // the loop's end goes back to its start. True when it did.
    bool loop(float appTime);

    // True once after every change the music must follow (then read musicAudible and
    // musicPosition).
    bool takeMusicChange() {
        const bool c = musicChanged_;
        musicChanged_ = false;
        return c;
    }
    bool musicAudible() const { return !paused_ && speed_ == 1.0f; }
    // Where the music plays from at application time `appTime`.
    float musicPosition(float appTime) const { return musicStartTime_ + showTime(appTime); }

    bool paused() const { return paused_; }
    float speed() const { return speed_; }
    bool loopOn() const { return loopOn_; }
    float loopStart() const { return loopStart_; }
    float loopEnd() const { return loopEnd_; }

private:
    void seekTo(float showTime, float appTime, bool holdAtEnd = false);
    void rebase(float appTime);

    float base_ = 0.0f, anchor_ = 0.0f, speed_ = 1.0f;
    float startTime_ = 0.0f, endTime_ = 0.0f, musicStartTime_ = 0.0f;
    bool paused_ = false;
    float loopStart_ = 0.0f, loopEnd_ = 0.0f;
    bool loopOn_ = false;
    bool musicChanged_ = false;
};
