// The null device's life (creation, loss, reset, destruction), frame and recording.
#include "platform/d3d/null/null_device.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "platform/d3d/null/null_direct3d.h"

// The type must be one the adapter lists, since the result of deviceType is dereferenced
// unchecked. No defaults are filled into params here, unlike in Reset.
NullDevice::NullDevice(NullDirect3D8* d3d, UINT adapter, D3DDEVTYPE type, HWND focus,
                       DWORD behavior, const D3DPRESENT_PARAMETERS& params,
                       const NullAdapterConfig& config)
    : NullObject(std::make_shared<NullDiagnostics>()), d3d_(d3d) {
    // Given back by the last line of destroy().
    d3d_->AddRef();
    direct3d_ = d3d;
    adapter_ = adapter;
    type_ = type;
    focus_ = focus;
    behavior_ = behavior;
    caps_ = d3d_->caps(adapter, *d3d_->deviceType(adapter, type));
    desktopMode_ = config.desktopMode;
    calls_.reserve(callCapacity_);
    // Only some calls carry a payload, so a quarter of the call capacity is set aside: 4096 copies
    // for the default 16384 calls.
    payloads_.reserve(callCapacity_ / 4);
    applyPresentParameters(params);
}

// Shared by the constructor and Reset. It expects the parameters to be checked already, and the
// old bindings to be released, because it sets the default states and binds the default targets
// without looking at what was bound before.
void NullDevice::applyPresentParameters(const D3DPRESENT_PARAMETERS& params) {
    params_ = params;
    const UINT w = params_.BackBufferWidth, h = params_.BackBufferHeight;
    // The device's own surfaces are made the first time and re-sized at every reset.
    const auto provide = [this](NullSurface*& slot, const D3DSURFACE_DESC& desc) {
        // The reference that comes with a new surface is the device's own; destroy() releases it.
        // Resizing keeps the same object over a reset.
        if (!slot) slot = new NullSurface(this, desc, true);
        else slot->resize(desc.Width, desc.Height, desc.Format);
    };
    provide(targets_.back, d3d::surfaceDescOf(params_.BackBufferFormat, D3DUSAGE_RENDERTARGET, w, h));
    if (params_.EnableAutoDepthStencil)
        provide(targets_.autoDepth,
                d3d::surfaceDescOf(params_.AutoDepthStencilFormat, D3DUSAGE_DEPTHSTENCIL, w, h));
    else
        safeRelease(targets_.autoDepth);
    setDefaultDeviceState(state_, params_.EnableAutoDepthStencil != 0, w, h);
    bindDefaultTargets();
}

void NullDevice::bindDefaultTargets() {
    bindTargets(targets_, targets_.back, targets_.autoDepth);
}

// Gives back the references held by bindings, as opposed to the device's own on its implicit
// surfaces. Reset and destroy() both need this before they go on.
void NullDevice::releaseBindings() {
    for (auto*& texture : state_.textures) safeRelease(texture);
    for (auto& stream : streams_) {
        safeRelease(stream.buffer);
        stream.stride = 0;
    }
    safeRelease(indices_);
    targets_.unbind();
}

// References on the implicit surfaces beyond the device's own and its bindings: someone
// still holds the back buffer or the automatic depth buffer.
UINT NullDevice::implicitExtraRefs() const {
    return targets_.extraRefs([](const NullSurface* s) { return s->refs(); });
}

UINT NullDevice::defaultPoolObjects() const {
    UINT count = 0;
    for (const NullLifetime* object : nullLiveObjectsOf(this, diagnosticsRecord())) {
        const NullLiveObject info = object->liveInfo();
        // The implicit surfaces do not count, because Reset resizes them itself; what is counted
        // must be released by the program first.
        if (!info.implicit && info.pool == D3DPOOL_DEFAULT) ++count;
    }
    return count;
}

void NullDevice::reportLeaks() {
    for (const NullLifetime* object : nullLiveObjectsOf(this, diagnosticsRecord())) {
        const NullLiveObject info = object->liveInfo();
        diagnosticsRecord().report(NullRule::LeakedObject, S_OK, "Release", "kind %d at %p with %u references",
                                   static_cast<int>(info.kind), info.object, info.refs);
    }
}

// The order matters: bindings, state blocks and the device's own surface references go first, so
// that reportLeaks finds only what others still hold. Leaked objects are reported, not freed.
void NullDevice::destroy() {
    releaseBindings();
    releaseStateBlocks();
    // The device's own references on its implicit surfaces; anything left after is a leak.
    if (targets_.autoDepth) targets_.autoDepth->Release();
    if (targets_.back) targets_.back->Release();
    targets_.autoDepth = targets_.back = nullptr;
    reportLeaks();
    // Swapping with an empty vector frees the memory; clear() would keep the capacity.
    std::vector<NullCall>().swap(calls_);
    std::vector<Payload>().swap(payloads_);
    d3d_->Release();
}

NullLiveObject NullDevice::liveInfo() const {
    // The device has several bases, so the cast picks the address of the interface, which is the
    // pointer programs hold.
    return {NullObjectKind::Device, static_cast<const IDirect3DDevice8*>(this), refs(),
            D3DPOOL_DEFAULT, false};
}

// ---- recording and faults ----

HRESULT NullDevice::record(const char* name, HRESULT result, std::uint64_t a0, std::uint64_t a1,
                           std::uint64_t a2, std::uint64_t a3, std::uint64_t a4,
                           std::uint64_t a5) {
    // Reset first, so that an attach() after a call that was not kept cannot land on an older
    // call.
    lastRecorded_ = false;
    if (!recordingCalls_) return result;
    if (calls_.size() >= callCapacity_) {
        ++dropped_;
        return result;
    }
    // The name is stored as a pointer, so it must outlive the record; string literals do. The
    // result is handed back to let callers end with "return record(...)".
    calls_.push_back(NullCall{name, {a0, a1, a2, a3, a4, a5}, result});
    lastRecorded_ = true;
    return result;
}

void NullDevice::attach(const Payload& payload) {
    // Stopping at the capacity means push_back never reallocates, so pointers given out by
    // callMatrix and its siblings stay valid while more calls are recorded.
    if (!lastRecorded_ || payloads_.size() >= payloads_.capacity()) return;
    calls_.back().payload = static_cast<int>(payloads_.size());
    payloads_.push_back(payload);
}

const NullDevice::Payload* NullDevice::payloadOf(const NullCall& call, PayloadKind kind) const {
    if (call.payload < 0 || static_cast<size_t>(call.payload) >= payloads_.size()) return nullptr;
    const Payload& p = payloads_[call.payload];
    // The kind says which union member was written; a light asked for as a matrix gives null.
    return p.kind == kind ? &p : nullptr;
}

const D3DMATRIX* NullDevice::callMatrix(const NullCall& call) const {
    const Payload* p = payloadOf(call, PayloadKind::Matrix);
    return p ? &p->matrix : nullptr;
}

const D3DMATERIAL8* NullDevice::callMaterial(const NullCall& call) const {
    const Payload* p = payloadOf(call, PayloadKind::Material);
    return p ? &p->material : nullptr;
}

const D3DLIGHT8* NullDevice::callLight(const NullCall& call) const {
    const Payload* p = payloadOf(call, PayloadKind::Light);
    return p ? &p->light : nullptr;
}

// Calls refer to payloads by index, so both are emptied together. The vectors keep their capacity,
// and counters_ is left alone.
void NullDevice::clearCalls() {
    calls_.clear();
    payloads_.clear();
    dropped_ = 0;
}

// Raising the capacity may move both vectors, which ends pointers and references into them.
// Lowering it keeps the oldest calls and frees no memory.
void NullDevice::setCallCapacity(size_t capacity) {
    callCapacity_ = capacity;
    calls_.reserve(capacity);
    payloads_.reserve(capacity / 4);
    if (calls_.size() > capacity) calls_.resize(capacity);
}

int NullDevice::findCall(std::string_view name, size_t from) const {
    for (size_t i = from; i < calls_.size(); ++i)
        if (calls_[i].is(name)) return static_cast<int>(i);
    return -1;
}

void NullDevice::failNext(std::string_view call, HRESULT code) {
    // A full table or a name of more than 31 characters is ignored without a sign to the caller,
    // as the 32-byte field also needs its terminator.
    if (faultCount_ >= kFaultSlots || call.size() >= sizeof faults_[0].call) return;
    Fault& f = faults_[faultCount_++];
    std::memcpy(f.call, call.data(), call.size());
    f.call[call.size()] = '\0';
    f.code = code;
}

// Takes the oldest fault with this name and closes the gap, so the others keep their order: of
// Reset, Present, Reset, a call for "Reset" leaves Present, Reset. The code is written only when
// true is returned.
bool NullDevice::takeFault(const char* call, HRESULT* code) {
    for (int i = 0; i < faultCount_; ++i) {
        if (std::strcmp(faults_[i].call, call) != 0) continue;
        *code = faults_[i].code;
        for (int j = i + 1; j < faultCount_; ++j) faults_[j - 1] = faults_[j];
        --faultCount_;
        return true;
    }
    return false;
}

// For rules that the device finds broken itself, without a ready d3d::Check from one of the check
// functions.
HRESULT NullDevice::invalid(NullRule rule, const char* call, const char* detail) {
    return refuse(d3d::refuse(rule, detail), call);
}

HRESULT NullDevice::refuse(const d3d::Check& check, const char* call) {
    return diagnosticsRecord().refuse(check, call);
}

// ---- device life ----

void NullDevice::loseDevice(UINT lostPolls) {
    loss_ = lostPolls > 0 ? Loss::Lost : Loss::NotReset;
    lostPolls_ = lostPolls;
}

HRESULT NullDevice::TestCooperativeLevel() {
    if (loss_ == Loss::Lost) {
        // With 2 polls the first call counts down to 1 and the second to 0, both answering lost;
        // the third finds NotReset. The last lost answer is thus given while the state already
        // moves on.
        if (lostPolls_ > 0 && --lostPolls_ > 0) return D3DERR_DEVICELOST;
        loss_ = Loss::NotReset;
        return D3DERR_DEVICELOST;
    }
    return loss_ == Loss::NotReset ? D3DERR_DEVICENOTRESET : S_OK;
}

HRESULT NullDevice::Reset(D3DPRESENT_PARAMETERS* params) {
    HRESULT hr;
    if (takeFault("Reset", &hr)) {
        // An injected failure leaves the device waiting for another Reset, as a real failed one
        // does.
        loss_ = Loss::NotReset;
        return record("Reset", hr);
    }
    d3d::Check check = d3d::checkResetCall(params, inScene_, recording());
    if (!check.ok()) return record("Reset", refuse(check, "Reset"));
    // Too early rather than wrong: the loss must first be polled away through
    // TestCooperativeLevel, and no rule is reported.
    if (loss_ == Loss::Lost) return record("Reset", D3DERR_DEVICELOST);
    // Work on a copy, so that a refused Reset leaves the caller's structure unchanged.
    D3DPRESENT_PARAMETERS p = *params;
    d3d::fillPresentDefaults(p, desktopMode_.Format, NullDirect3D8::kWindowWidth,
                             NullDirect3D8::kWindowHeight);
    check = d3d::checkPresentParameters(*d3d_, adapter_, type_, p);
    // Counted while everything is still bound; implicitExtraRefs leaves the bindings out, so they
    // do not block the reset.
    if (check.ok()) check = d3d::checkResetObjects(defaultPoolObjects(), implicitExtraRefs());
    if (!check.ok()) {
        loss_ = Loss::NotReset;
        return record("Reset", refuse(check, "Reset"));
    }
    releaseBindings();
    applyPresentParameters(p);
    *params = params_;
    loss_ = Loss::None;
    ++counters_.resets;
    return record("Reset", S_OK, params_.BackBufferWidth, params_.BackBufferHeight,
                  params_.BackBufferFormat, params_.Windowed);
}

HRESULT NullDevice::Present(const RECT*, const RECT*, HWND, const void*) {
    HRESULT hr;
    if (takeFault("Present", &hr)) return record("Present", hr);
    // Checked before the loss, so a Present inside a scene is reported on a lost device too.
    const d3d::Check check = d3d::checkPresent(inScene_);
    if (!check.ok()) return record("Present", refuse(check, "Present"));
    if (loss_ != Loss::None) return record("Present", D3DERR_DEVICELOST);
    ++counters_.presents;
    return record("Present", S_OK);
}

void NullDevice::SetCursorPosition(UINT x, UINT y, DWORD flags) {
    record("SetCursorPosition", S_OK, x, y, flags);
}

// ---- frame ----

HRESULT NullDevice::BeginScene() {
    HRESULT hr;
    if (takeFault("BeginScene", &hr)) return record("BeginScene", hr);
    const d3d::Check check = d3d::checkBeginScene(inScene_);
    if (!check.ok()) return record("BeginScene", refuse(check, "BeginScene"));
    inScene_ = true;
    return record("BeginScene", S_OK);
}

HRESULT NullDevice::EndScene() {
    const d3d::Check check = d3d::checkEndScene(inScene_);
    if (!check.ok()) return record("EndScene", refuse(check, "EndScene"));
    inScene_ = false;
    // Counted here and not in BeginScene, so an unfinished scene does not count.
    ++counters_.scenes;
    return record("EndScene", S_OK);
}

HRESULT NullDevice::Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR colour,
                          float z, DWORD stencil) {
    // Stencil can be cleared only if a depth buffer is bound and its format has stencil bits.
    const bool stencilBits = (flags & D3DCLEAR_STENCIL) && targets_.depth &&
                             d3d::formatAllows(targets_.depth->desc().Format, d3d::kUseStencil);
    const d3d::Check check =
        d3d::checkClear(count, rects, flags, targets_.depth != nullptr, stencilBits);
    const HRESULT hr = check.ok() ? S_OK : refuse(check, "Clear");
    // Tests the code and not the check, because a broken rule may still give S_OK where the
    // platform carries on.
    if (SUCCEEDED(hr)) {
        if ((flags & D3DCLEAR_TARGET) && targets_.target) targets_.target->lastClearColour = colour;
        ++counters_.clears;
    }
    // The depth is kept as its bit pattern: 1.0f is stored as 0x3F800000, which argFloat can turn
    // back.
    return record("Clear", hr, count, flags, colour, std::bit_cast<DWORD>(z), stencil);
}

D3DCOLOR NullDevice::lastClearColour(IDirect3DSurface8* target) const {
    // Null means the current render target. A surface of another device or backend gives 0.
    const NullSurface* surface = target ? ours<NullSurface>(target) : targets_.target;
    return surface ? surface->lastClearColour : 0;
}

HRESULT NullDevice::ReadBackBuffer(DWORD* pixels, UINT width, UINT height) {
    const d3d::Check check = d3d::checkReadBack(pixels, width, height, params_);
    if (!check.ok()) return refuse(check, "ReadBackBuffer");
    // Nothing is ever drawn, so the colour of the last clear stands for every pixel. The back
    // buffer is read even when another target is bound.
    std::fill(pixels, pixels + static_cast<size_t>(width) * height,
              targets_.back->lastClearColour);
    return S_OK;
}
