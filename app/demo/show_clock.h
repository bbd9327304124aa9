// The show time of the player in development mode: application time turned into show time
// with an offset and a speed kept here, so the author can seek, pause, loop and slow the
// show down without touching the frame timer. Keys come in as virtual-key codes of
// WM_KEYDOWN; every change that moves the show time or starts or stops the sound asks the
// caller (through the key's return value or loop()) to set the music again.
//
// The music plays from music start time + show time at the show's speed (slower at the same
// pitch below 1) and is silent while paused.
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
        return paused_ || awaiting_ ? base_ : base_ + (appTime - anchor_) * speed_ * rate_;
    }

    // Following the sound. The caller started the music at application time `appTime`: the
    // show stands at its time until the first of that sound is heard (at most kAwaitLimit).
    void awaitSound(float appTime);
    // Once a frame while the music plays: `heard` is the show time the sound played has
    // reached at `appTime`, `rate` the sound device's rate over the application clock. The
    // show runs at that rate (times its speed) and its time is drawn towards the sound's
    // without a jump in the picture: by at most kSlew of what the frame moved, so it never
    // runs backwards. Awaited sound starts the show there; a sound more than kSnap away (the
    // device stalled) is met at once.
    void follow(float appTime, double heard, double rate);
    // Once a frame while the music plays and nothing of it is heard yet: ends the wait after
    // kAwaitLimit, the show running on by the application clock.
    void noSound(float appTime);
    static constexpr float kAwaitLimit = 0.5f, kSlew = 0.1f, kSnap = 0.5f;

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
    bool musicAudible() const { return !paused_; }
    // Where the music plays from at application time `appTime`.
    float musicPosition(float appTime) const { return musicStartTime_ + showTime(appTime); }

    bool paused() const { return paused_; }
    // How many times a key, a loop or a restart changed what plays.
    std::uint32_t changes() const { return changes_; }
    float speed() const { return speed_; }
    bool loopOn() const { return loopOn_; }
    float loopStart() const { return loopStart_; }
    float loopEnd() const { return loopEnd_; }

private:
    void seekTo(float showTime, float appTime, bool holdAtEnd = false);
    void rebase(float appTime);
    void changed(float appTime);

    float base_ = 0.0f, anchor_ = 0.0f, speed_ = 1.0f;
    // Following the sound: the device's rate, the wait for a start's first sound, and the
    // application time of the last follow (negative: none since the music started).
    float rate_ = 1.0f;
    bool awaiting_ = false;
    float awaitSince_ = 0.0f, lastFollow_ = -1.0f;
    float startTime_ = 0.0f, endTime_ = 0.0f, musicStartTime_ = 0.0f;
    bool paused_ = false;
    float loopStart_ = 0.0f, loopEnd_ = 0.0f;
    bool loopOn_ = false;
    bool musicChanged_ = false;
    std::uint32_t changes_ = 0;
};
