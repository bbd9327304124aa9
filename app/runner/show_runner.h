// The show runner: a show's whole life in one object, for the player, the tools, the
// benchmarks and the tests. It owns the show (script/show_state.h: script state, times,
// layers, textures, scenes, buffers, modules and their families), gives it its device
// (texture defaults, depth test), releases and restores the device objects around a reset,
// runs the script, draws a show time and tears all of it down again (the show's destructor
// does the rest).
//
// Order of use, as the player's framework steps call it:
//   start            once, before any device (script state, modules, music library)
//   attach, restore  when the device is there
//   loadScript       at every (re)start of the show; startMusic once it runs
//   beginFrame / endFrame, each frame (the caller may draw between them)
//   invalidate, restore   around a device reset
//   detach           before the device goes; finish (or the destructor) at the end
// open() and close() are the short forms for tools that have their device already.
//
// The device-reset path, in this order and nowhere else:
//   invalidate  1. each effect family's invalidate, in module order (an open capture is
//                  closed, so the screen's target and depth buffer are bound again)
//               2. the capture textures and their depth surfaces released
//               3. the device's own bindings dropped (stream, indices, texture stages)
//   (the framework resets the device)
//   restore     1. depth test on
//               2. the capture textures and their depth surfaces made again
//               3. each effect family's restore, in module order (the grid warp's positions
//                  rewritten when the viewport's size changed)
#pragma once
#include <cstdint>
#include <span>
#include <string>

#include "music/music.h"
#include "platform/d3d/d3d8.h"
#include "script/show_state.h"

class EffectModule;

struct ShowRunnerOptions {
    // The modules the script sees: the show's own (image, scene, capture, muglu) followed
    // by `extraModules`; with `showModules` false, only `extraModules`.
    bool showModules = true;
    std::span<EffectModule* const> extraModules = {};
    // Opens the music library (its output owned by `musicWindow`); without it `loadmusic`
    // loads nothing and the show is silent.
    bool music = false;
    HWND musicWindow = nullptr;
    // How the show reads its data (folder or archive, the password), as the program chose
    // at start-up, and what the host hears of the reads.
    DataSettings data{};
    DataHooks dataHooks{};
    // Records where every layer, interval and key came from (script/call_sites.h), for the
    // studio; development mode only.
    bool callSites = false;
};

class ShowRunner {
public:
    ShowRunner() = default;
    ~ShowRunner();
    ShowRunner(const ShowRunner&) = delete;
    ShowRunner& operator=(const ShowRunner&) = delete;

    // The module list, the data source the options' data settings name (with their hooks), a
    // new script state bound to the show with every script function registered, the
    // default times, the music library when asked for. False when the
    // script state could not be created (the show then stays empty).
    bool start(const ShowRunnerOptions& options);
    // `device` becomes the show's device, with the default texture filters; the scenes'
    // buffers and textures are made again on it.
    void attach(IDirect3DDevice8* device);
    // Depth test on; capture textures and the effects' device objects made again.
    void restore();
    // The effects' device objects and the capture textures released and the device's own
    // bindings dropped, so that no default-pool object is left and the device can be reset.
    void invalidate();
    // Music stopped; layers, registered buffers and textures deleted; the show has no device.
    void detach();
    // Music library freed; script state closed; module list emptied; data source closed.
    // `programEnds`: the audio device is left for the process's end to close (Music::free).
    void finish(bool programEnds = false);

    // start, attach and restore; close is detach and finish. For tools with a device.
    bool open(IDirect3DDevice8* device, const ShowRunnerOptions& options);
    void close();

    // Runs the show's script (see loadShowScript); scriptLoaded() tells whether it ran.
    bool loadScript();
    bool scriptLoaded() const { return scriptLoaded_; }
    // Why the last load could not read the script at all ("" when it could): see
    // scriptReadProblem.
    const std::string& scriptProblem() const { return scriptProblem_; }

    // Plays the music from the show's start (music start time + start time); stops it. True
    // when the sound started is one the show can follow (see musicHeard).
    bool startMusic();
    // Plays the music from where show time `showTime` puts it (music start time + show time),
    // at `speed` (Music::playFrom).
    bool startMusicAt(float showTime, float speed = 1.0f);
    void stopMusic();
    // The show time the music's sound has reached, and the sound device's rate (Music::heard).
    bool musicHeard(double& showTime, double& rate) const;
    // The samples the music plays from show time `from`, as the player started it at the
    // show's start: `frames` of them at the output rate, interleaved stereo. Returns the
    // frames written, 0 without music.
    std::uint32_t renderMusic(double from, std::int16_t* out, std::uint32_t frames) const;
    // The same a piece at a time, for spans of any length; empty without music.
    MusicRender openMusic(double from) const;

    // The show time for an application time (time since the show started).
    float showTime(float appTime) const { return appTime + show_.startTime; }
    // True when `showTime` lies past the script's end time.
    bool over(float showTime) const { return showTime > show_.endTime; }
    // Clears target and depth with the clear colour and begins the scene; inside it draws
    // the layers visible at `showTime` once the script ran. False when the scene could not
    // begin (then nothing more is to be drawn this frame).
    bool beginFrame(float showTime);
    void endFrame();

    Show& show() { return show_; }
    const Show& show() const { return show_; }
    lua_State* script() const { return show_.L; }
    DataSource& data() { return show_.data; }
    const DataSource& data() const { return show_.data; }
    IDirect3DDevice8* device() const { return show_.device; }

private:
    Show show_;
    bool scriptLoaded_ = false;
    std::string scriptProblem_;
};
