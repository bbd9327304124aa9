#include "app/runner/show_runner.h"

#include "music/music.h"
#include "platform/lua4/lua4.h"
#include "resources/buffers/buffer_registry.h"
#include "resources/buffers/current_device.h"
#include "resources/buffers/render_states.h"
#include "resources/textures/texture_library.h"
#include "scene/scene_list.h"
#include "script/clear.h"
#include "script/effect.h"
#include "script/effect_hooks.h"
#include "script/host.h"
#include "script/layers.h"
#include "script/modules/show_modules.h"
#include "script/script_load.h"

ShowRunner::~ShowRunner() {
    if (device_) detach();
    finish();
}

bool ShowRunner::start(const ShowRunnerOptions& options) {
    clearEffectModules();
    if (options.showModules) appendShowEffectModules();
    for (EffectModule* module : options.extraModules) addEffectModule(module);
    show_.data = DataSource::openedSource();
    createScriptHost(show_);
    show_.startTime = 0.0f;
    show_.endTime = 100.0f;
    show_.musicStartTime = 0.0f;
    if (options.music) {
        initMusic(options.musicWindow);
        musicOpen_ = true;
    }
    return show_.L != nullptr;
}

void ShowRunner::attach(IDirect3DDevice8* device) {
    device_ = device;
    setCurrentDevice(device);
    setDefaultTextureFilters();
    SceneList::restoreDeviceObjects();  // scenes loaded before an earlier detach
}

void ShowRunner::restore() {
    if (device_) device_->SetRenderState(D3DRS_ZENABLE, 1);
    TextureLibrary::restoreCaptureTextures();
    restoreEffectDeviceObjects();
}

void ShowRunner::invalidate() {
    // An open capture goes back to the screen and the capture depth surface is released.
    invalidateEffectDeviceObjects();
    TextureLibrary::releaseCaptureTextures();
    // The device's own bindings hold references too: a vertex buffer stays bound after
    // drawing, a capture texture may be bound to a stage. Until they are dropped the
    // default-pool objects live on and the device refuses to reset.
    if (device_) {
        device_->SetStreamSource(0, nullptr, 0);
        device_->SetIndices(nullptr, 0);
        for (DWORD stage = 0; stage < 8; ++stage) device_->SetTexture(stage, nullptr);
    }
}

void ShowRunner::detach() {
    stopMusic();
    destroyAllLayers();
    BufferRegistry::releaseAll();
    TextureLibrary::deleteAllTextures();
    SceneList::forgetDeviceObjects();  // the scenes stay loaded; their buffers are gone
    // The owner releases the device next; nothing may draw through a stale copy.
    setCurrentDevice(nullptr);
    device_ = nullptr;
}

void ShowRunner::finish() {
    if (musicOpen_) freeMusic();
    musicOpen_ = false;
    destroyAllLayers();
    if (show_.L) {
        setShowState(nullptr);
        lua_close(show_.L);
        show_.L = nullptr;
    }
    clearEffectModules();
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
    if (device_) detach();
    finish();
}

bool ShowRunner::loadScript() {
    scriptLoaded_ = false;
    scriptLoaded_ = loadShowScript(show_.L, &scriptProblem_);
    return scriptLoaded_;
}

void ShowRunner::startMusic() { playMusicFrom(show_.musicStartTime + show_.startTime); }

void ShowRunner::startMusicAt(float showTime) { playMusicFrom(show_.musicStartTime + showTime); }

void ShowRunner::stopMusic() { ::stopMusic(); }

std::uint32_t ShowRunner::renderMusic(double from, std::int16_t* out,
                                      std::uint32_t frames) const {
    return renderMusicFrom(show_.musicStartTime + show_.startTime, from - show_.startTime, out,
                           frames);
}

MusicRender ShowRunner::openMusic(double from) const {
    return openMusicRender(show_.musicStartTime + show_.startTime, from - show_.startTime);
}

bool ShowRunner::beginFrame(float showTime) {
    clearTarget(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 1.0f, 0);
    if (!device_ || FAILED(device_->BeginScene())) return false;
    if (scriptLoaded_) renderAllLayers(showTime);
    return true;
}

void ShowRunner::endFrame() {
    if (device_) device_->EndScene();
}
