// A null device for a test: created windowed at 640 x 480 with a D16 depth buffer, released
// at the end, and checked for rule violations and live objects left behind.
#pragma once
#include <gtest/gtest.h>

#include "platform/d3d/null/null_d3d.h"

class NullDeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        clearNullViolations();
        d3d = createNullDirect3D8();
        ASSERT_NE(d3d, nullptr);
        params = windowedParams(640, 480);
        ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr,
                                    D3DCREATE_HARDWARE_VERTEXPROCESSING, &params, &device),
                  S_OK);
        control = asNullDevice(device);
        ASSERT_NE(control, nullptr);
    }
    void TearDown() override {
        safeRelease(device);
        safeRelease(d3d);
        if (expectClean) {
            EXPECT_TRUE(nullLiveObjects().empty());
            EXPECT_EQ(describeNullViolations(), "");
        }
        clearNullViolations();
    }
    static D3DPRESENT_PARAMETERS windowedParams(UINT width, UINT height) {
        return windowedPresentParameters(width, height, D3DFMT_X8R8G8B8, D3DFMT_D16);
    }
    // Violations of one rule recorded so far.
    static int violations(NullRule rule) {
        int n = 0;
        for (const auto& v : nullViolations()) n += v.rule == rule;
        return n;
    }

    IDirect3D8* d3d = nullptr;
    IDirect3DDevice8* device = nullptr;
    NullDeviceControl* control = nullptr;
    D3DPRESENT_PARAMETERS params{};
    bool expectClean = true;  // tests that break rules on purpose clear this
};
