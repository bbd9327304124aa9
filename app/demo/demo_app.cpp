#include "app/demo/demo_app.h"

#include <cstdio>

#include "framework/overlay/overlay_font.h"
#include "framework/timer/frame_timer.h"
#include "music/music.h"
#include "platform/lua4/lua4.h"
#include "resources/buffers/buffer_registry.h"
#include "resources/buffers/current_device.h"
#include "resources/buffers/render_states.h"
#include "resources/data/data_access.h"
#include "resources/textures/texture_library.h"
#include "script/clear.h"
#include "script/host.h"
#include "script/effect.h"
#include "script/layers.h"
#include "script/modules/show_modules.h"
#include "script/script_load.h"

DemoApp* DemoApp::s_demo = nullptr;

DemoApp::DemoApp() {
    creationWidth = 640;
    creationHeight = 480;
    useDepthBuffer = true;
    s_demo = this;
}

DemoApp::~DemoApp() {
    stopWatcher_ = true;
    if (watcher_.joinable()) watcher_.join();
    delete font_;
    if (s_demo == this) s_demo = nullptr;
    setShowState(nullptr);
    // The state serves the whole run; it goes only with the application object itself.
    if (show_.L) lua_close(show_.L);
}

HRESULT DemoApp::confirmDevice(D3DCAPS8*, DWORD behavior, D3DFORMAT) {
    return (behavior & D3DCREATE_PUREDEVICE) ? E_FAIL : S_OK;
}

HRESULT DemoApp::oneTimeInit() {
    // The same module list as every tool that runs the show's script.
    clearEffectModules();
    appendShowEffectModules();
    createScriptHost(show_);
    font_ = new OverlayFont("Arial", 12, OVERLAYFONT_BOLD);
    show_.startTime = 0.0f;
    show_.endTime = 100.0f;
    show_.musicStartTime = 0.0f;
    initMusic(window());
    if (DataSource::developmentMode()) startWatcher();
    reloadRequested_ = true;
    return S_OK;
}

HRESULT DemoApp::initDeviceObjects() {
    setCurrentDevice(device());
    setDefaultTextureFilters();
    font_->initDeviceObjects(device());
    return S_OK;
}

HRESULT DemoApp::restoreDeviceObjects() {
    device()->SetRenderState(D3DRS_ZENABLE, 1);
    font_->restoreDeviceObjects();
    TextureLibrary::restoreCaptureTextures();
    return S_OK;
}

HRESULT DemoApp::invalidateDeviceObjects() {
    if (font_) font_->invalidateDeviceObjects();
    TextureLibrary::releaseCaptureTextures();
    // The device's own bindings hold references too: the overlay's vertex buffer stays bound
    // after drawing, a capture texture may be bound to a stage. Until they are dropped the
    // default-pool objects live on and the device refuses to reset.
    if (IDirect3DDevice8* dev = device()) {
        dev->SetStreamSource(0, nullptr, 0);
        dev->SetIndices(nullptr, 0);
        for (DWORD stage = 0; stage < 8; ++stage) dev->SetTexture(stage, nullptr);
    }
    return S_OK;
}

HRESULT DemoApp::deleteDeviceObjects() {
    if (font_) font_->deleteDeviceObjects();
    stopMusic();
    destroyAllLayers();
    BufferRegistry::releaseAll();
    TextureLibrary::deleteAllTextures();
    // The framework releases the device next; nothing may draw through a stale copy.
    setCurrentDevice(nullptr);
    return S_OK;
}

HRESULT DemoApp::finalCleanup() {
    freeMusic();
    delete font_;
    font_ = nullptr;
    return S_OK;
}

HRESULT DemoApp::frameMove() {
    if (restartCounter_ != RESTART_PENDING && restartCounter_ != RESTART_INITIAL) return S_OK;
    timerCommand(TIMER_STOP);
    timerCommand(TIMER_RESET);
    if (reloadRequested_) {
        // Recorded before the run, so that an edit made while the script loads is still
        // seen by the watcher and picked up at the next restart.
        recordedScriptTime_ = fileModificationTime(kScriptFile);
        reloadRequested_ = false;
        loadScript();
    }
    if (scriptLoaded_) {
        timerCommand(TIMER_START);
        playMusicFrom(show_.musicStartTime + show_.startTime);
    }
    restartCounter_ = RESTART_RUNNING;
    return S_OK;
}

void DemoApp::loadScript() {
    scriptLoaded_ = false;
    scriptLoaded_ = loadShowScript(show_.L);
}

HRESULT DemoApp::render() {
    const float time = showTime();
    if (time > show_.endTime) return E_FAIL;
    clearTarget(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 1.0f, 0);
    IDirect3DDevice8* dev = device();
    if (FAILED(dev->BeginScene())) return S_OK;
    if (scriptLoaded_) renderAllLayers(time);
    if (DataSource::developmentMode() && drawOverlay && font_) {
        constexpr D3DCOLOR green = 0xff00ff00;
        std::snprintf(timeLine_, sizeof timeLine_, "Total time: %f", time);
        std::snprintf(fpsLine_, sizeof fpsLine_, "fps: %f", frameRate());
        font_->drawText(2, 0, green, timeLine_, 0);
        font_->drawText(2, 14, green, fpsLine_, 0);
        font_->drawText(2, 28, green, frameStats(), 0);
    }
    dev->EndScene();
    return S_OK;
}

LRESULT DemoApp::msgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Releases while a restart is pending are ignored, so the counter never leaves its table.
    if (DataSource::developmentMode() && message == WM_KEYUP && wParam == VK_SPACE) {
        if (restartCounter_ == RESTART_RUNNING) {
            pause(true);
            stopMusic();
            restartCounter_ = RESTART_PAUSED;
        } else if (restartCounter_ == RESTART_PAUSED) {
            pause(false);
            restartCounter_ = RESTART_PENDING;
        }
    }
    return AppFramework::msgProc(window, message, wParam, lParam);
}
