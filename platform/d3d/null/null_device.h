// The null device. Its operations are spread over null_device*.cpp by group: life and frame,
// states and state blocks, resources and drawing.
#pragma once
#include <memory>
#include <vector>

#include "platform/d3d/device_state.h"
#include "platform/d3d/null/null_resources.h"

class NullDirect3D8;

struct NullStateBlock {
    D3DStateMask mask;
    D3DDeviceState values;  // holds a reference on every masked texture
};

class NullDevice final : public NullObject<IDirect3DDevice8>, public NullDeviceControl {
public:
    NullDevice(NullDirect3D8* d3d, UINT adapter, D3DDEVTYPE type, HWND focus, DWORD behavior,
               const D3DPRESENT_PARAMETERS& params, const NullAdapterConfig& config);

    // device life
    HRESULT TestCooperativeLevel() override;
    HRESULT Reset(D3DPRESENT_PARAMETERS* params) override;
    HRESULT Present(const RECT* src, const RECT* dst, HWND overrideWindow,
                    const void* dirtyRegion) override;
    HRESULT GetBackBuffer(UINT index, D3DBACKBUFFER_TYPE type,
                          IDirect3DSurface8** surface) override;
    HRESULT GetDirect3D(IDirect3D8** d3d) override;
    HRESULT GetDeviceCaps(D3DCAPS8* caps) override;
    HRESULT GetDisplayMode(D3DDISPLAYMODE* mode) override;
    HRESULT GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* params) override;
    void SetCursorPosition(UINT x, UINT y, DWORD flags) override;

    // frame
    HRESULT BeginScene() override;
    HRESULT EndScene() override;
    HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR colour, float z,
                  DWORD stencil) override;

    // states
    HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override;
    HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) override;
    HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type,
                                 DWORD value) override;
    HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type,
                                 DWORD* value) override;
    HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture8* texture) override;
    HRESULT GetTexture(DWORD stage, IDirect3DBaseTexture8** texture) override;
    HRESULT BeginStateBlock() override;
    HRESULT EndStateBlock(DWORD* token) override;
    HRESULT CaptureStateBlock(DWORD token) override;
    HRESULT ApplyStateBlock(DWORD token) override;
    HRESULT DeleteStateBlock(DWORD token) override;
    HRESULT SetViewport(const D3DVIEWPORT8* viewport) override;
    HRESULT GetViewport(D3DVIEWPORT8* viewport) override;

    // fixed function
    HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override;
    HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) override;
    HRESULT SetMaterial(const D3DMATERIAL8* material) override;
    HRESULT GetMaterial(D3DMATERIAL8* material) override;
    HRESULT SetLight(DWORD index, const D3DLIGHT8* light) override;
    HRESULT GetLight(DWORD index, D3DLIGHT8* light) override;
    HRESULT LightEnable(DWORD index, BOOL enable) override;
    HRESULT GetLightEnable(DWORD index, BOOL* enable) override;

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
    HRESULT GetDepthStencilSurface(IDirect3DSurface8** surface) override;
    HRESULT GetRenderTarget(IDirect3DSurface8** surface) override;
    HRESULT SetRenderTarget(IDirect3DSurface8* target, IDirect3DSurface8* depth) override;

    // drawing
    HRESULT SetVertexShader(DWORD fvf) override;
    HRESULT GetVertexShader(DWORD* fvf) override;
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
    void setRecording(bool on) override { recordingCalls_ = on; }
    int findCall(std::string_view name, size_t from) const override;
    const D3DMATRIX* callMatrix(const NullCall& call) const override;
    const D3DMATERIAL8* callMaterial(const NullCall& call) const override;
    const D3DLIGHT8* callLight(const NullCall& call) const override;
    const NullCounters& counters() const override { return counters_; }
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
    IDirect3DSurface8* renderTarget() const override { return renderTarget_; }
    IDirect3DSurface8* depthStencil() const override { return depth_; }
    IDirect3DSurface8* backBuffer() const override { return backBuffer_; }
    bool inScene() const override { return inScene_; }
    bool recordingStateBlock() const override { return recording_ != nullptr; }
    UINT stateBlockCount() const override;
    D3DCOLOR lastClearColour(IDirect3DSurface8* target) const override;
    const D3DPRESENT_PARAMETERS& presentParameters() const override { return params_; }
    UINT defaultPoolObjects() const override;
    void loseDevice(UINT lostPolls) override;
    void failNext(std::string_view call, HRESULT code) override;

    NullLiveObject liveInfo() const override;

private:
    static constexpr UINT kStreams = 8;
    static constexpr size_t kDefaultCallCapacity = 16384;
    static constexpr int kFaultSlots = 8;
    enum class Loss { None, Lost, NotReset };
    struct Stream {
        NullVertexBuffer* buffer = nullptr;
        UINT stride = 0;
    };
    enum class PayloadKind : char { Matrix, Material, Light };
    struct Payload {
        PayloadKind kind;
        union {
            D3DMATRIX matrix;
            D3DMATERIAL8 material;
            D3DLIGHT8 light;
        };
    };
    struct Fault {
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
    const Payload* payloadOf(const NullCall& call, PayloadKind kind) const;
    bool takeFault(const char* call, HRESULT* code);
    HRESULT invalid(NullRule rule, const char* call, const char* detail);
    // Reports the rule a call breaks and gives the code it returns.
    HRESULT refuse(const d3d::Check& check, const char* call);

    // Life.
    void applyPresentParameters(const D3DPRESENT_PARAMETERS& params);
    void bindDefaultTargets();
    void releaseBindings();
    void releaseStateBlocks();
    UINT implicitExtraRefs() const;
    void reportLeaks();

    // States.
    D3DDeviceState& target();  // the recording block's values while recording
    D3DStateMask* recordingMask();
    void retainTexture(IDirect3DBaseTexture8*& slot, IDirect3DBaseTexture8* texture);
    NullStateBlock* block(DWORD token, const char* call);

    // The object as one of ours, or null when it belongs to another device or backend.
    template <class T, class I>
    T* ours(I* object) const {
        T* cast = dynamic_cast<T*>(object);
        return cast && cast->owner() == this ? cast : nullptr;
    }

    // Drawing.
    HRESULT checkDraw(const char* call, D3DPRIMITIVETYPE type, UINT primitives);
    HRESULT checkStreamRange(const char* call, UINT firstVertex, UINT vertexCount);
    HRESULT checkIndexedDraw(UINT minIndex, UINT numVertices, UINT startIndex, UINT indexCount);
    void countDraw(UINT primitives);
    D3DSURFACE_DESC surfaceDesc(IDirect3DSurface8* surface) const;

    NullDirect3D8* d3d_;
    UINT adapter_;
    D3DDEVTYPE type_;
    HWND focus_;
    DWORD behavior_;
    D3DPRESENT_PARAMETERS params_{};
    D3DCAPS8 caps_{};
    D3DDISPLAYMODE desktopMode_{};

    D3DDeviceState state_{};
    Stream streams_[kStreams];
    NullIndexBuffer* indices_ = nullptr;
    UINT baseVertexIndex_ = 0;
    NullSurface* backBuffer_ = nullptr;
    NullSurface* autoDepth_ = nullptr;
    NullSurface* renderTarget_ = nullptr;
    NullSurface* depth_ = nullptr;

    std::vector<std::unique_ptr<NullStateBlock>> blocks_;  // token = position + 1
    std::unique_ptr<NullStateBlock> recording_;

    std::vector<NullCall> calls_;
    size_t callCapacity_ = kDefaultCallCapacity;
    UINT dropped_ = 0;
    bool recordingCalls_ = true;
    bool lastRecorded_ = false;
    std::vector<Payload> payloads_;
    NullCounters counters_;
    Fault faults_[kFaultSlots];
    int faultCount_ = 0;

    bool inScene_ = false;
    Loss loss_ = Loss::None;
    UINT lostPolls_ = 0;
};
