#include "app/demo/show_clock.h"

#include "platform/win/win.h"

void ShowClock::restart(float startTime, float endTime, float musicStartTime) {
    startTime_ = startTime;
    endTime_ = endTime;
    musicStartTime_ = musicStartTime;
    base_ = startTime;
    anchor_ = 0.0f;
    speed_ = 1.0f;
    paused_ = false;
    // The caller starts the music itself after a restart, so no change is left pending.
    musicChanged_ = false;
}

void ShowClock::restartAt(float startTime, float endTime, float musicStartTime, float showTime) {
    startTime_ = startTime;
    endTime_ = endTime;
    musicStartTime_ = musicStartTime;
    seekTo(showTime, 0.0f);
}

// Must run before paused_ or speed_ changes, or the show time would jump: from base 0, halving the
// speed at 10 s gives 12 at 14 s, not 7. base_ comes first because showTime still needs the old
// anchor_.
void ShowClock::rebase(float appTime) {
    base_ = showTime(appTime);
    anchor_ = appTime;
}

// Seeks stay within the show: before the start time is the start time, and the furthest
// forward is the end time. A key's seek that reaches the end pauses there, so that only the
// show playing past its end closes the player.
void ShowClock::seekTo(float showTime, float appTime, bool holdAtEnd) {
    if (showTime >= endTime_) {
        showTime = endTime_;
        if (holdAtEnd) paused_ = true;
    }
    if (showTime < startTime_) showTime = startTime_;
    base_ = showTime;
    anchor_ = appTime;
    musicChanged_ = true;
}

bool ShowClock::key(std::uint32_t vk, float appTime) {
    const float now = showTime(appTime);
    switch (vk) {
        case VK_LEFT: seekTo(now - 1.0f, appTime, true); break;
        case VK_RIGHT: seekTo(now + 1.0f, appTime, true); break;
        case VK_PRIOR: seekTo(now - 10.0f, appTime, true); break;
        case VK_NEXT: seekTo(now + 10.0f, appTime, true); break;
        case VK_HOME: seekTo(startTime_, appTime); break;
        case 'P': setPaused(!paused_, appTime); break;
        case VK_OEM_4: loopStart_ = now; break;
        case VK_OEM_6: loopEnd_ = now; break;
        case 'L': loopOn_ = !loopOn_; break;
        case VK_OEM_MINUS:
        case VK_OEM_PLUS: {
            const float speed = vk == VK_OEM_MINUS ? speed_ * 0.5f : speed_ * 2.0f;
            if (speed < kMinSpeed || speed > 1.0f) break;
            rebase(appTime);
            speed_ = speed;
            musicChanged_ = true;  // muted below 1, back at 1 where the show is now
            break;
        }
        default: return false;
    }
    return true;
}

void ShowClock::setPaused(bool paused, float appTime) {
    if (paused == paused_) return;
    rebase(appTime);
    paused_ = paused;
    musicChanged_ = true;
}

bool ShowClock::loop(float appTime) {
    // Equal or reversed ends, such as the initial 0 and 0, disable the loop instead of seeking
    // back over and over.
    if (!loopOn_ || loopEnd_ <= loopStart_) return false;
    if (showTime(appTime) < loopEnd_) return false;
    seekTo(loopStart_, appTime);
    return true;
}
