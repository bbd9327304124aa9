// The null drawing device: keeps every state and resource in memory (locks return real
// memory), draws nothing, records the calls made on it and enforces the platform's rules,
// reporting each broken rule as a code that tests can assert. Programs select it with
// setDirect3DFactory(createNullDirect3D8).
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/d3d/d3d8.h"
#include "platform/d3d/device_formats.h"
#include "platform/d3d/device_rules.h"

// ---- adapters ----

struct NullDeviceTypeConfig {
    D3DDEVTYPE type = D3DDEVTYPE_HAL;
    DWORD devCaps = D3DDEVCAPS_HWTRANSFORMANDLIGHT | D3DDEVCAPS_PUREDEVICE;
    DWORD caps2 = D3DCAPS2_CANRENDERWINDOWED;
};

// What one adapter of the null Direct3D object reports. The defaults describe the adapter
// most tests want; enumeration tests change lists to get the cases they need.
struct NullAdapterConfig {
    std::string description = "Null device";
    D3DDISPLAYMODE desktopMode{1024, 768, 60, D3DFMT_X8R8G8B8};
    std::vector<D3DDISPLAYMODE> modes = defaultModes();
    std::vector<NullDeviceTypeConfig> deviceTypes{NullDeviceTypeConfig{}};
    // Display formats the device can run at (the back buffer has the same format, or
    // A8R8G8B8 over an X8R8G8B8 display): two of the device's display formats.
    std::vector<D3DFORMAT> displayFormats{D3DFMT_X8R8G8B8, D3DFMT_R5G6B5};
    // What CheckDeviceFormat answers; by default every format the device's table allows.
    std::vector<D3DFORMAT> depthFormats = tableFormats(d3d::kUseDepth);
    std::vector<D3DFORMAT> renderTargetFormats = tableFormats(d3d::kUseRenderTarget);
    std::vector<D3DFORMAT> textureFormats = tableFormats(d3d::kUseTexture);
    DWORD maxTextureWidth = 2048, maxTextureHeight = 2048;
    // Result of CreateDevice when everything else is acceptable (to test failing opens).
    HRESULT createDeviceResult = S_OK;

    static std::vector<D3DDISPLAYMODE> defaultModes();
    static std::vector<D3DFORMAT> tableFormats(DWORD use);
};

// The adapters that createNullDirect3D8 reports from now on (one default adapter until set).
void setNullAdapters(std::vector<NullAdapterConfig> adapters);
void resetNullAdapters();

IDirect3D8* createNullDirect3D8();
IDirect3D8* createNullDirect3D8With(std::vector<NullAdapterConfig> adapters);

// ---- rule violations and live objects (each device's own) ----

// The device's rule codes; the null device reports every rule a call breaks.
using NullRule = d3d::Rule;

struct NullViolation {
    NullRule rule;
    HRESULT code;        // what the call returned (S_OK where the platform carries on)
    const char* call;    // the operation, e.g. "DrawPrimitive"
    char detail[96];
};

enum class NullObjectKind { Direct3D, Device, Texture, Surface, VertexBuffer, IndexBuffer };

struct NullLiveObject {
    NullObjectKind kind;
    const void* object;
    ULONG refs;
    D3DPOOL pool;
    bool implicit;  // back buffer and automatic depth buffer, owned by the device
};

class NullLifetime;

// What one device (with the objects it made) or one Direct3D object has to say: the rules
// its calls broke and the objects that still live. It outlives its device as long as
// someone holds it, so that the leaks reported when the device goes can be read after.
class NullDiagnostics {
public:
    // Violations beyond this many are dropped: a runaway loop must not grow memory without end.
    static constexpr std::size_t kViolationCapacity = 4096;

    const std::vector<NullViolation>& violations() const { return violations_; }
    bool hasViolation(NullRule rule) const;
    // One line a violation: "call: rule (detail)".
    std::string describeViolations() const;
    // The live objects: the device itself while it lives, and every object it made.
    std::vector<NullLiveObject> liveObjects() const;

    // The backend's side.
    void report(NullRule rule, HRESULT code, const char* call, const char* format = "", ...)
        __attribute__((format(printf, 5, 6)));
    // Reports the rule a refused call (on `object`, if given) breaks; gives the code it returns.
    HRESULT refuse(const d3d::Check& check, const char* call, const void* object = nullptr);
    void addLive(NullLifetime* object) { live_.push_back(object); }
    void removeLive(NullLifetime* object);
    const std::vector<NullLifetime*>& live() const { return live_; }

private:
    std::vector<NullViolation> violations_;
    std::vector<NullLifetime*> live_;
};

// ---- call record ----

// One recorded call: name and up to six arguments. Floats are stored as their bit
// pattern, pointers as addresses.
struct NullCall {
    const char* name;
    std::uint64_t args[6];
    HRESULT result;
    int payload = -1;  // SetTransform, SetMaterial, SetLight: the value passed (see callMatrix)

    bool is(std::string_view n) const { return n == name; }
    DWORD arg(int i) const { return static_cast<DWORD>(args[i]); }
    float argFloat(int i) const;
    const void* argPointer(int i) const {
        return reinterpret_cast<const void*>(static_cast<std::uintptr_t>(args[i]));
    }
};

struct NullCounters {
    UINT drawCalls = 0;        // DrawPrimitive, DrawIndexedPrimitive, DrawPrimitiveUP
    UINT primitives = 0;
    UINT clears = 0;
    UINT scenes = 0;           // completed BeginScene/EndScene pairs
    UINT presents = 0;
    UINT resets = 0;
    UINT stateChanges = 0;     // render, stage, texture, transform, light and material sets
};

// Inspection and control of a null device. Obtain it with asNullDevice.
class NullDeviceControl {
public:
    // Recorded calls (every operation except the Get* queries), oldest first. The record
    // has a fixed capacity reserved up front; calls beyond it are counted, not kept.
    virtual const std::vector<NullCall>& calls() const = 0;
    virtual UINT droppedCalls() const = 0;
    virtual void clearCalls() = 0;
    virtual void setCallCapacity(size_t capacity) = 0;
    virtual void setRecording(bool on) = 0;
    // Index of the first recorded call with this name at or after `from`, or -1.
    virtual int findCall(std::string_view name, size_t from = 0) const = 0;
    // The matrix, material or light that a recorded SetTransform, SetMaterial or SetLight
    // passed, copied at the call; null for other calls and once the store of copies is full.
    virtual const D3DMATRIX* callMatrix(const NullCall& call) const = 0;
    virtual const D3DMATERIAL8* callMaterial(const NullCall& call) const = 0;
    virtual const D3DLIGHT8* callLight(const NullCall& call) const = 0;

    virtual const NullCounters& counters() const = 0;
    virtual void clearCounters() = 0;

    // Current states, readable without going through the interface (no references added).
    virtual DWORD renderState(D3DRENDERSTATETYPE state) const = 0;
    virtual DWORD stageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type) const = 0;
    virtual IDirect3DBaseTexture8* texture(DWORD stage) const = 0;
    virtual D3DMATRIX transform(D3DTRANSFORMSTATETYPE state) const = 0;
    virtual D3DLIGHT8 light(DWORD index) const = 0;
    virtual bool lightEnabled(DWORD index) const = 0;
    virtual D3DMATERIAL8 material() const = 0;
    virtual D3DVIEWPORT8 viewport() const = 0;
    virtual DWORD vertexShader() const = 0;
    virtual IDirect3DVertexBuffer8* streamSource(UINT stream, UINT* stride = nullptr) const = 0;
    virtual IDirect3DIndexBuffer8* indices(UINT* baseVertexIndex = nullptr) const = 0;
    virtual IDirect3DSurface8* renderTarget() const = 0;
    virtual IDirect3DSurface8* depthStencil() const = 0;
    virtual IDirect3DSurface8* backBuffer() const = 0;
    virtual bool inScene() const = 0;
    virtual bool recordingStateBlock() const = 0;
    virtual UINT stateBlockCount() const = 0;
    virtual D3DCOLOR lastClearColour(IDirect3DSurface8* target) const = 0;
    virtual const D3DPRESENT_PARAMETERS& presentParameters() const = 0;
    // Default-pool objects of this device that the application created and that still
    // live (Reset refuses to run while there are any).
    virtual UINT defaultPoolObjects() const = 0;
    // The rules this device and its objects broke and what of them lives; kept by whoever
    // holds it, also once the device is gone (its leaks are reported when it goes).
    virtual std::shared_ptr<const NullDiagnostics> diagnostics() const = 0;

    // Device loss: TestCooperativeLevel answers D3DERR_DEVICELOST for `lostPolls` calls,
    // then D3DERR_DEVICENOTRESET until a successful Reset. Present fails while lost.
    virtual void loseDevice(UINT lostPolls = 1) = 0;
    // The next call of the named operation (e.g. "CreateTexture", "Reset") fails with
    // `code` without doing anything. Several may be pending.
    virtual void failNext(std::string_view call, HRESULT code) = 0;

protected:
    ~NullDeviceControl() = default;
};

// The control of a null device, or null when `device` belongs to another backend.
NullDeviceControl* asNullDevice(IDirect3DDevice8* device);
// What a null Direct3D object reports of itself (its own misuse, its liveness); null for
// another backend's.
std::shared_ptr<const NullDiagnostics> nullDiagnosticsOf(IDirect3D8* d3d);

// ---- devices for tools, tests and benchmarks ----

// A HAL device of the default adapter with windowedPresentParameters (an X8R8G8B8 back
// buffer of that size, an automatic depth buffer of `depthFormat`) and software vertex
// processing; null when the adapter refuses it.
IDirect3DDevice8* createNullWindowedDevice(IDirect3D8* d3d, UINT width = 640,
                                           UINT height = 480,
                                           D3DFORMAT depthFormat = D3DFMT_D16);
