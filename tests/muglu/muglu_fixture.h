// A script host with the image and muglu modules on a null device, and access to the shared
// grid's buffers as the device holds them.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/runner/show_runner.h"
#include "effects/image/image_module.h"
#include "effects/muglu/muglu_effect.h"
#include "effects/muglu/muglu_grid.h"
#include "effects/muglu/muglu_module.h"
#include "platform/lua4/lua4.h"
#include "resources/buffers/buffer_registry.h"
#include "resources/textures/texture_library.h"
#include "script/host.h"
#include "script/layers.h"
#include "script/show_state.h"
#include "tests/script/null_device_fixture.h"

class MugluFixture : public ::testing::Test {
protected:
    void SetUp() override {
        EffectModule* const modules[] = {imageEffectModule(), mugluEffectModule()};
        ASSERT_TRUE(runner_.start({.showModules = false, .extraModules = modules}));
        runner_.attach(null_.device());
    }

    // Runs `script` on the fixture's host; returns lua_dostring's result (0: no error).
    int run(const std::string& script) {
        return lua_dostring(show_.L, script.c_str());
    }
    MugluGrid& grid() { return *MugluGrid::of(show_); }
    MugluEffect* muglu(int layer) {
        return static_cast<MugluEffect*>(findLayer(show_, layer)->effectOfKind(EFFECT_MUGLU));
    }

    // The grid's vertices as they are in the buffer now (copied out under a lock).
    std::vector<MugluVertex> gridVertices() {
        std::vector<MugluVertex> out(MugluGrid::kVertices);
        IDirect3DVertexBuffer8* vb = grid().vertexBuffer();
        BYTE* data = nullptr;
        if (!vb || FAILED(vb->Lock(0, 0, &data, 0))) {
            ADD_FAILURE() << "no grid vertex buffer";
            return {};
        }
        std::memcpy(out.data(), data, MugluGrid::kVertexBytes);
        vb->Unlock();
        return out;
    }

    NullDeviceHolder null_;
    IDirect3DDevice8* device_ = null_.device();
    ShowRunner runner_;
    Show& show_ = runner_.show();
};
