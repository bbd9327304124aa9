#include "app/runner/show_runner.h"

#include "music/music.h"
#include "platform/lua4/lua4.h"
#include "resources/buffers/buffer_registry.h"
#include "resources/buffers/render_states.h"
#include "resources/textures/texture_library.h"
#include "scene/scene_list.h"
#include "script/clear.h"
#include "script/effect.h"
#include "script/effect_family.h"
#include "script/host.h"
#include "script/layers.h"
#include "script/modules/show_modules.h"
#include "script/call_sites.h"
#include "script/script_load.h"

ShowRunner::~ShowRunner() {
    if (show_.device) detach();
    finish();
}

bool ShowRunner::start(const ShowRunnerOptions& options) {
    clearEffectModules(show_);
    if (options.showModules) appendShowEffectModules(show_);
    for (EffectModule* module : options.extraModules) addEffectModule(show_, module);
    show_.data = DataSource(options.data);
    show_.data.setHooks(options.dataHooks);
    if (options.callSites && show_.data.folder()) recordCallSites(show_);
    createScriptHost(show_);
    show_.startTime = 0.0f;
    show_.endTime = 100.0f;
    show_.musicStartTime = 0.0f;
    if (options.music) show_.music.init(options.musicWindow);
    return show_.L != nullptr;
}

void ShowRunner::attach(IDirect3DDevice8* device) {
    show_.device = device;
    setDefaultTextureFilters(device);
    show_.scenes.restoreDeviceObjects(show_.buffers, show_.textures, device);  // scenes loaded before an earlier detach
}

void ShowRunner::restore() {
    if (show_.device) show_.device->SetRenderState(D3DRS_ZENABLE, 1);
    show_.textures.restoreCaptureTextures(show_.device);
    restoreEffectDeviceObjects(show_);
}

void ShowRunner::invalidate() {
    // An open capture goes back to the screen and the capture depth surface is released.
    invalidateEffectDeviceObjects(show_);
    show_.textures.releaseCaptureTextures();
    // The device's own bindings hold references too: a vertex buffer stays bound after
    // drawing, a capture texture may be bound to a stage. Until they are dropped the
    // default-pool objects live on and the device refuses to reset.
    if (IDirect3DDevice8* device = show_.device) {
        device->SetStreamSource(0, nullptr, 0);
        device->SetIndices(nullptr, 0);
        for (DWORD stage = 0; stage < 8; ++stage) device->SetTexture(stage, nullptr);
    }
}

void ShowRunner::detach() {
    stopMusic();
    destroyAllLayers(show_);
    show_.buffers.releaseAll();
    show_.textures.deleteAllTextures();
    show_.scenes.forgetDeviceObjects();  // the scenes stay loaded; their buffers are gone
    // The owner releases the device next; nothing may draw through a stale copy.
    show_.device = nullptr;
}

void ShowRunner::finish(bool programEnds) {
    show_.music.free(programEnds);
    destroyAllLayers(show_);
    if (show_.L) {
        lua_close(show_.L);
        show_.L = nullptr;
    }
    clearEffectModules(show_);
    scriptLoaded_ = false;
    show_.data = DataSource();  // the archive closed
}

bool ShowRunner::open(IDirect3DDevice8* device, const ShowRunnerOptions& options) {
    if (!start(options)) return false;
    attach(device);
    restore();
    return true;
}

void ShowRunner::close() {
    if (show_.device) detach();
    finish();
}

bool ShowRunner::loadScript() {
    scriptLoaded_ = false;
    scriptLoaded_ = loadShowScript(show_.L, &scriptProblem_);
    return scriptLoaded_;
}

bool ShowRunner::startMusic() { return show_.music.playFrom(show_.musicStartTime + show_.startTime); }

bool ShowRunner::startMusicAt(float showTime, float speed) {
    return show_.music.playFrom(show_.musicStartTime + showTime, speed);
}

bool ShowRunner::musicHeard(double& showTime, double& rate) const {
    double seconds = 0;
    if (!show_.music.heard(seconds, rate)) return false;
    showTime = seconds - show_.musicStartTime;
    return true;
}

void ShowRunner::stopMusic() { show_.music.stop(); }

std::uint32_t ShowRunner::renderMusic(double from, std::int16_t* out,
                                      std::uint32_t frames) const {
    return show_.music.renderFrom(show_.musicStartTime + show_.startTime, from - show_.startTime,
                                  out, frames);
}

MusicRender ShowRunner::openMusic(double from) const {
    return show_.music.openRender(show_.musicStartTime + show_.startTime, from - show_.startTime);
}

bool ShowRunner::beginFrame(float showTime) {
    clearTarget(show_, 0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 1.0f, 0);
    if (!show_.device || FAILED(show_.device->BeginScene())) return false;
    if (scriptLoaded_) renderAllLayers(show_, showTime);
    return true;
}

void ShowRunner::endFrame() {
    if (show_.device) show_.device->EndScene();
}
