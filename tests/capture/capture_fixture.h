// A script host with the image and capture modules on a null device, and what the capture
// tests compare: the device's target and depth buffer and the reference count of every live
// device object.
#pragma once
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "app/runner/show_runner.h"
#include "effects/capture/capture_effect.h"
#include "effects/capture/capture_module.h"
#include "effects/capture/capture_slots.h"
#include "effects/image/image_module.h"
#include "platform/d3d/null/null_d3d.h"
#include "platform/lua4/lua4.h"
#include "resources/textures/texture_library.h"
#include "script/effect_family.h"
#include "script/host.h"
#include "script/layers.h"
#include "script/show_state.h"
#include "tests/script/null_device_fixture.h"

// Target, depth buffer and every object's count at one moment.
struct DeviceSnapshot {
    IDirect3DSurface8* target;
    IDirect3DSurface8* depth;
    std::map<const void*, ULONG> refs;

    static DeviceSnapshot of(const NullDeviceControl& null) {
        DeviceSnapshot s{null.renderTarget(), null.depthStencil(), {}};
        for (const NullLiveObject& o : null.diagnostics()->liveObjects()) s.refs[o.object] = o.refs;
        return s;
    }
};

inline void expectSameDevice(const DeviceSnapshot& before, const DeviceSnapshot& after,
                             const std::string& what) {
    EXPECT_EQ(after.target, before.target) << what << ": render target";
    EXPECT_EQ(after.depth, before.depth) << what << ": depth buffer";
    EXPECT_EQ(after.refs, before.refs) << what << ": live objects and their counts";
}

class CaptureFixture : public ::testing::Test {
protected:
    void SetUp() override {
        EffectModule* const modules[] = {imageEffectModule(), captureEffectModule()};
        ASSERT_TRUE(runner_.start({.showModules = false, .extraModules = modules}));
        runner_.attach(holder_.device());
    }
    void TearDown() override {
        runner_.detach();
        runner_.finish();
        EXPECT_TRUE(holder_.record().violations().empty()) << holder_.record().describeViolations();
    }

    // Runs `script` on the fixture's host (stdout captured into `out`); 0: no error.
    int run(const std::string& script, std::string* out = nullptr) {
        testing::internal::CaptureStdout();
        const int r = lua_dostring(show_.L, script.c_str());
        std::fflush(stdout);
        const std::string text = testing::internal::GetCapturedStdout();
        if (out) *out = text;
        return r;
    }
    CaptureSlots& slots() { return *CaptureSlots::of(show_); }
    CaptureEffect* capture(int layer) {
        return static_cast<CaptureEffect*>(findLayer(show_, layer)->effectOfKind(EFFECT_CAPTURE));
    }
    // One frame as the show draws it: the layers inside a scene.
    void frame(float t) {
        ASSERT_EQ(device_->BeginScene(), S_OK);
        renderAllLayers(show_, t);
        ASSERT_EQ(device_->EndScene(), S_OK);
    }
    // A device reset the way the show goes through one.
    HRESULT reset() {
        invalidateEffectDeviceObjects(show_);
        show_.textures.releaseCaptureTextures();
        for (DWORD stage = 0; stage < 8; ++stage) device_->SetTexture(stage, nullptr);
        D3DPRESENT_PARAMETERS params = null().presentParameters();
        const HRESULT hr = device_->Reset(&params);
        show_.textures.restoreCaptureTextures(show_.device);
        restoreEffectDeviceObjects(show_);
        return hr;
    }
    NullDeviceControl& null() { return holder_.control(); }
    // The snapshot with no texture bound: image layers leave theirs bound on purpose, and
    // a binding is the device's reference, not a capture's.
    DeviceSnapshot snapshot(IDirect3DDevice8* device = nullptr) {
        if (!device) device = device_;
        for (DWORD stage = 0; stage < 8; ++stage) device->SetTexture(stage, nullptr);
        return DeviceSnapshot::of(*asNullDevice(device));
    }

    NullDeviceHolder holder_;
    IDirect3DDevice8* device_ = holder_.device();
    ShowRunner runner_;
    Show& show_ = runner_.show();
};
