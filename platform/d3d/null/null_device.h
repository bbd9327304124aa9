// The null device. Its operations are spread over null_device*.cpp by group: life and frame,
// states and state blocks, resources and drawing.
#pragma once
#include <memory>
#include <vector>

#include "platform/d3d/device_core.h"
#include "platform/d3d/null/null_resources.h"

class NullDirect3D8;

// One object serves as the device that programs call and as the control that tests inspect. An
// operation typically looks for an injected fault, lets a d3d::check function judge the call,
// reports a refusal through refuse(), changes its state and ends in record(). States, parameters
// and the scene flag live in the device core; bindings, the call record, faults and loss live
// here.
class NullDevice final : public NullObject<d3d::DeviceCore>, public NullDeviceControl {
public:
    NullDevice(NullDirect3D8* d3d, UINT adapter, D3DDEVTYPE type, HWND focus, DWORD behavior,
               const D3DPRESENT_PARAMETERS& params, const NullAdapterConfig& config);

    // device life
    HRESULT TestCooperativeLevel() override;
    HRESULT Reset(D3DPRESENT_PARAMETERS* params) override;
    HRESULT Present(const RECT* src, const RECT* dst, HWND overrideWindow,
                    const void* dirtyRegion) override;
    void SetCursorPosition(UINT x, UINT y, DWORD flags) override;

    // frame
    HRESULT BeginScene() override;
    HRESULT EndScene() override;
    HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR colour, float z,
                  DWORD stencil) override;

    // states (the others are the device core's)
    HRESULT ApplyStateBlock(DWORD token) override;

    // resources
    HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                          D3DPOOL pool, IDirect3DTexture8** texture) override;
    HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                               IDirect3DVertexBuffer8** buffer) override;
    HRESULT CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                              IDirect3DIndexBuffer8** buffer) override;
    HRESULT CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format,
                                      D3DMULTISAMPLE_TYPE multiSample,
                                      IDirect3DSurface8** surface) override;
    HRESULT SetRenderTarget(IDirect3DSurface8* target, IDirect3DSurface8* depth) override;

    // drawing
    HRESULT SetStreamSource(UINT stream, IDirect3DVertexBuffer8* buffer, UINT stride) override;
    HRESULT SetIndices(IDirect3DIndexBuffer8* indices, UINT baseVertexIndex) override;
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) override;
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, UINT minIndex, UINT numVertices,
                                 UINT startIndex, UINT primitiveCount) override;
    HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertices,
                            UINT stride) override;
    HRESULT ReadBackBuffer(DWORD* pixels, UINT width, UINT height) override;

    // NullDeviceControl
    const std::vector<NullCall>& calls() const override { return calls_; }
    UINT droppedCalls() const override { return dropped_; }
    void clearCalls() override;
    void setCallCapacity(size_t capacity) override;
    // Switched off, calls are neither kept nor counted as dropped, while counters_ goes on
    // counting. This has nothing to do with recording(), which is about state blocks.
    void setRecording(bool on) override { recordingCalls_ = on; }
    // The handle is shared, so a test can take it before the last Release and read afterwards the
    // leaks that destroy() reported.
    std::shared_ptr<const NullDiagnostics> diagnostics() const override { return diagnosticsHandle(); }
    int findCall(std::string_view name, size_t from) const override;
    const D3DMATRIX* callMatrix(const NullCall& call) const override;
    const D3DMATERIAL8* callMaterial(const NullCall& call) const override;
    const D3DLIGHT8* callLight(const NullCall& call) const override;
    const NullCounters& counters() const override { return counters_; }
    // Separate from clearCalls(): a test that wants a fresh start for both must call both.
    void clearCounters() override { counters_ = NullCounters{}; }
    DWORD renderState(D3DRENDERSTATETYPE state) const override;
    DWORD stageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type) const override;
    IDirect3DBaseTexture8* texture(DWORD stage) const override;
    D3DMATRIX transform(D3DTRANSFORMSTATETYPE state) const override;
    D3DLIGHT8 light(DWORD index) const override;
    bool lightEnabled(DWORD index) const override;
    D3DMATERIAL8 material() const override { return state_.material; }
    D3DVIEWPORT8 viewport() const override { return state_.viewport; }
    DWORD vertexShader() const override { return state_.vertexShader; }
    IDirect3DVertexBuffer8* streamSource(UINT stream, UINT* stride) const override;
    IDirect3DIndexBuffer8* indices(UINT* baseVertexIndex) const override;
    IDirect3DSurface8* renderTarget() const override { return targets_.target; }
    IDirect3DSurface8* depthStencil() const override { return targets_.depth; }
    IDirect3DSurface8* backBuffer() const override { return targets_.back; }
    bool inScene() const override { return inScene_; }
    bool recordingStateBlock() const override { return recording(); }
    UINT stateBlockCount() const override { return blockCount(); }
    D3DCOLOR lastClearColour(IDirect3DSurface8* target) const override;
    const D3DPRESENT_PARAMETERS& presentParameters() const override { return params_; }
    UINT defaultPoolObjects() const override;
    void loseDevice(UINT lostPolls) override;
    void failNext(std::string_view call, HRESULT code) override;

    NullLiveObject liveInfo() const override;

private:
    static constexpr UINT kStreams = 8;
    static constexpr size_t kDefaultCallCapacity = 16384;
    // Limits the faults pending at one time; taking one frees its slot.
    static constexpr int kFaultSlots = 8;
    // loseDevice leads to Lost, or straight to NotReset when given 0 polls. Polling moves Lost to
    // NotReset, a failing Reset can also end in NotReset, and only a successful Reset returns to
    // None.
    enum class Loss { None, Lost, NotReset };
    // A buffer that is set carries a reference, which releaseBindings() gives back.
    struct Stream {
        NullVertexBuffer* buffer = nullptr;
        UINT stride = 0;
    };
    enum class PayloadKind : char { Matrix, Material, Light };
    // A tagged copy of one argument. Whoever fills it must set the kind to match the member
    // written, since payloadOf trusts it. Every entry is as large as the largest member, whichever
    // kind it holds.
    struct Payload {
        PayloadKind kind;
        union {
            D3DMATRIX matrix;
            D3DMATERIAL8 material;
            D3DLIGHT8 light;
        };
    };
    struct Fault {
        // Holds the name and its terminator, so the text is copied and the caller's string need
        // not live on.
        char call[32] = {};
        HRESULT code = S_OK;
    };

    void destroy() override;
    // Recording and fault injection.
    HRESULT record(const char* name, HRESULT result, std::uint64_t a0 = 0, std::uint64_t a1 = 0,
                   std::uint64_t a2 = 0, std::uint64_t a3 = 0, std::uint64_t a4 = 0,
                   std::uint64_t a5 = 0);
    // Keeps a copy of the value passed by the call recorded last, if it was recorded.
    void attach(const Payload& payload);
    // Points into payloads_, so the result holds only until clearCalls(), a larger
    // setCallCapacity() or the end of the device.
    const Payload* payloadOf(const NullCall& call, PayloadKind kind) const;
    // Must come before the operation changes anything, because a call that is made to fail should
    // have no effect of its own.
    bool takeFault(const char* call, HRESULT* code);
    HRESULT invalid(NullRule rule, const char* call, const char* detail);
    // Reports the rule a call breaks and gives the code it returns.
    HRESULT refuse(const d3d::Check& check, const char* call);

    // Life.
    void applyPresentParameters(const D3DPRESENT_PARAMETERS& params);
    void bindDefaultTargets();
    void releaseBindings();
    UINT implicitExtraRefs() const;
    // Meant for the end of destroy(); called earlier it would also list objects that the device
    // itself still holds.
    void reportLeaks();

    // The device core's hooks.
    void changed(Change, DWORD, DWORD) override {}
    HRESULT finish(const d3d::CoreCall& call, const d3d::Check& check, std::uint64_t a0,
                   std::uint64_t a1, std::uint64_t a2, std::uint64_t a3) override;
    bool ownTexture(IDirect3DBaseTexture8* texture, D3DPOOL* pool) const override;
    IDirect3DSurface8* surfaceOf(d3d::Binding binding) const override;

    // The object as one of ours, or null when it belongs to another device or backend.
    template <class T, class I>
    T* ours(I* object) const {
        // The cast gives null for a null pointer as well as for an object of another backend, so
        // callers need no test before it.
        T* cast = dynamic_cast<T*>(object);
        // The type alone is not enough: a second null device makes objects of the same classes,
        // and mixing them must be noticed.
        return cast && cast->owner() == this ? cast : nullptr;
    }

    template <class Buffer, class Interface, class Desc>
    HRESULT createBuffer(const char* call, const d3d::Check& check, const Desc& desc, DWORD detail,
                         Interface** out);

    // Drawing.
    HRESULT checkDraw(const char* call, D3DPRIMITIVETYPE type, UINT primitives);
    HRESULT checkStreamRange(const char* call, UINT firstVertex, UINT vertexCount);
    HRESULT checkIndexedDraw(UINT minIndex, UINT numVertices, UINT startIndex, UINT indexCount);
    void countDraw(UINT primitives);

    // Referenced from the constructor to destroy(), because Reset still asks it about the adapter
    // and its modes.
    NullDirect3D8* d3d_;
    // Copied at creation. Reset takes the format from it when it fills in defaults.
    D3DDISPLAYMODE desktopMode_{};

    Stream streams_[kStreams];
    // Holds a reference while set, like the stream buffers.
    NullIndexBuffer* indices_ = nullptr;
    UINT baseVertexIndex_ = 0;
    // Holds two sorts of references: the device's own on back and autoDepth, and those of the
    // bindings, target and depth. unbind() concerns the second sort, so the implicit surfaces
    // survive releaseBindings().
    d3d::TargetSet<NullSurface> targets_;

    std::vector<NullCall> calls_;
    // The limit that record() obeys. It is kept apart from the vector's own capacity, which may be
    // larger and does not shrink.
    size_t callCapacity_ = kDefaultCallCapacity;
    // Calls that found the record full; a test that searches calls() should see 0 here before it
    // trusts a missing call.
    UINT dropped_ = 0;
    bool recordingCalls_ = true;
    // Tells attach() whether calls_.back() is the call just made. It holds only until the next
    // record(), so attach() must follow at once.
    bool lastRecorded_ = false;
    // Filled up to its reserved capacity and no further; later calls are still recorded but keep
    // the payload index -1.
    std::vector<Payload> payloads_;
    NullCounters counters_;
    Fault faults_[kFaultSlots];
    // The first faultCount_ entries of faults_ are pending, oldest first and without gaps.
    int faultCount_ = 0;

    Loss loss_ = Loss::None;
    // Lost answers still to give; it has a meaning only while loss_ is Lost.
    UINT lostPolls_ = 0;
};
