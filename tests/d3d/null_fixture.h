// A null device for a test: created windowed at 640 x 480 with a D16 depth buffer, released
// at the end, and checked for rule violations and live objects left behind.
#pragma once
#include <gtest/gtest.h>

#include "platform/d3d/null/null_d3d.h"
#include "tests/d3d/null_report.h"

class NullDeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        d3d = createNullDirect3D8();
        ASSERT_NE(d3d, nullptr);
        params = windowedParams(640, 480);
        ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr,
                                    D3DCREATE_HARDWARE_VERTEXPROCESSING, &params, &device),
                  S_OK);
        control = asNullDevice(device);
        ASSERT_NE(control, nullptr);
        record = control->diagnostics();
        d3dRecord = nullDiagnosticsOf(d3d);
    }
    void TearDown() override {
        safeRelease(device);
        safeRelease(d3d);
        if (expectClean) {
            EXPECT_TRUE(liveObjects().empty());
            EXPECT_EQ(describeNew(), "");
        }
    }
    static D3DPRESENT_PARAMETERS windowedParams(UINT width, UINT height) {
        return windowedPresentParameters(width, height, D3DFMT_X8R8G8B8, D3DFMT_D16);
    }
    // The violations the test has not accepted yet, and those of one rule among them.
    std::vector<NullViolation> newViolations() const {
        const auto& all = record->violations();
        return {all.begin() + static_cast<std::ptrdiff_t>(accepted), all.end()};
    }
    int violations(NullRule rule) const {
        int n = 0;
        for (const auto& v : newViolations()) n += v.rule == rule;
        return n;
    }
    std::string describeNew() const { return describeViolations(newViolations()); }
    // The violations so far were the test's purpose: the clean check looks at later ones.
    void accept() { accepted = record->violations().size(); }
    // Every live object of the Direct3D object and of the device (the device included).
    std::vector<NullLiveObject> liveObjects() const {
        std::vector<NullLiveObject> live = d3dRecord->liveObjects();
        for (const NullLiveObject& o : record->liveObjects()) live.push_back(o);
        return live;
    }

    IDirect3D8* d3d = nullptr;
    IDirect3DDevice8* device = nullptr;
    NullDeviceControl* control = nullptr;
    D3DPRESENT_PARAMETERS params{};
    bool expectClean = true;  // tests that break rules on purpose clear this
    // The device's and the Direct3D object's reports, read also after they are released.
    std::shared_ptr<const NullDiagnostics> record, d3dRecord;
    std::size_t accepted = 0;
};
