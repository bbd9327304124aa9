// An application that records the framework's calls of its steps and can be told to fail
// one of them, on the null backend.
#pragma once
#include <string>
#include <vector>

#include "framework/app/app_framework.h"
#include "platform/d3d/null/null_d3d.h"

class RecordingApp : public AppFramework {
public:
    RecordingApp() {
        creationWidth = 640;
        creationHeight = 480;
        useDepthBuffer = true;
    }
    ~RecordingApp() override {
        if (device_ || d3d_) cleanup();
    }

    HRESULT oneTimeInit() override { return step("oneTimeInit"); }
    HRESULT initDeviceObjects() override { return step("initDeviceObjects"); }
    HRESULT restoreDeviceObjects() override { return step("restoreDeviceObjects"); }
    HRESULT frameMove() override { return step("frameMove"); }
    HRESULT render() override {
        if (framesLeft-- == 0) return E_FAIL;
        return step("render");
    }
    HRESULT invalidateDeviceObjects() override { return step("invalidateDeviceObjects"); }
    HRESULT deleteDeviceObjects() override { return step("deleteDeviceObjects"); }
    HRESULT finalCleanup() override { return step("finalCleanup"); }

    NullDeviceControl* null() const { return asNullDevice(device()); }
    using AppFramework::resetDevice;

    std::vector<std::string> steps;
    std::string failingStep;
    HRESULT failure = E_FAIL;
    int framesLeft = -1;  // render fails once this reaches 0; negative: never

private:
    HRESULT step(const char* name) {
        steps.push_back(name);
        return failingStep == name ? failure : S_OK;
    }
};
