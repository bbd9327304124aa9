// The OpenGL 3.3 backend of the drawing device. The player installs it with
// setDirect3DFactory(createGLDirect3D8); Direct3DCreate8 then hands out its IDirect3D8.
// Adapters are SDL's displays; devices draw into the window given at creation.
#pragma once
#include <cstdint>

#include "platform/d3d/d3d8.h"

IDirect3D8* createGLDirect3D8();

// What a device has sent to OpenGL since it was created (or since the last reset of these
// counters): for benchmarks and for tests that check that redundant state costs nothing.
struct GLDeviceStats {
    std::uint64_t glCalls;         // every GL call the backend made
    std::uint64_t draws;           // GL draw calls
    std::uint64_t programSwitches; // glUseProgram calls
    std::uint64_t programsBuilt;   // distinct pipeline programs compiled
};

// False when `device` is not an OpenGL device.
bool glDeviceStats(IDirect3DDevice8* device, GLDeviceStats* stats);
bool glDeviceResetStats(IDirect3DDevice8* device);

// Test hook: behaves as if the GL context had been lost (a driver reset), so that
// TestCooperativeLevel reports D3DERR_DEVICENOTRESET until Reset builds a new context.
bool glDeviceSimulateContextLoss(IDirect3DDevice8* device);

// Drawn over every picture `device` presents, in the window's own framebuffer after the
// back buffer went there and before the window shows it (the player's studio panel):
// `draw(user, width, height)` with the window's drawable size. It must leave the GL state as
// it found it, apart from the framebuffer binding. Null removes it. False when `device` is
// not an OpenGL device.
using GLPresentOverlay = void (*)(void* user, int width, int height);
bool glDeviceSetPresentOverlay(IDirect3DDevice8* device, GLPresentOverlay draw, void* user);
