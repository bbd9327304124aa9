// The device's rules, written once for every backend: each check takes the facts a backend
// knows (its state, the object's description) and says whether the call may go on, and if
// not, which rule it breaks and what the call returns. A backend calls the check before it
// acts; the null device also reports the broken rule, the OpenGL one returns the code.
#pragma once
#include <cstddef>

#include "platform/d3d/d3d8.h"

namespace d3d {

// The rules a call can break.
enum class Rule {
    DrawOutsideScene,
    NestedBeginScene,
    EndSceneWithoutBegin,
    PresentInsideScene,
    ResetWithDefaultPoolObjects,
    ReleasePastZero,       // Release or AddRef on an object whose count already reached zero
    LeakedObject,          // alive when its device (or the Direct3D object) was destroyed
    LockWhileLocked,
    UnlockWithoutLock,
    LockNotAllowed,        // e.g. a render-target texture
    DrawWithoutVertexShader,
    DrawWithoutStream,
    DrawOutOfBounds,       // vertices or indices beyond the bound buffers
    InvalidArgument,
    StateBlockMisuse,      // unknown token, nested or missing BeginStateBlock
    DepthSmallerThanTarget,
};
const char* ruleName(Rule rule);

// The verdict of a check: S_OK, or the code the call returns with the rule it breaks.
struct Check {
    HRESULT code = S_OK;
    Rule rule = Rule::InvalidArgument;
    const char* detail = "";

    bool ok() const { return code == S_OK; }
};
inline Check allow() { return Check{}; }
inline Check refuse(Rule rule, const char* detail = "", HRESULT code = D3DERR_INVALIDCALL) {
    return Check{code, rule, detail};
}

// ---- device creation and reset ----

// Exactly one vertex-processing mode; a pure device only with hardware processing.
Check checkBehaviorFlags(DWORD flags);
// The defaults the platform fills in: one back buffer; in a window, a back buffer of the
// window's client size and the desktop's format where the parameters give 0.
void fillPresentDefaults(D3DPRESENT_PARAMETERS& params, D3DFORMAT desktopFormat,
                         UINT windowWidth, UINT windowHeight);
// Whether an adapter of `d3d` can run a device with these parameters (creation and every
// reset), asked through the Direct3D object's own queries. Defaults (sizes and format of 0)
// are filled in by the backend before.
Check checkPresentParameters(IDirect3D8& d3d, UINT adapter, D3DDEVTYPE type,
                             const D3DPRESENT_PARAMETERS& params);
// What a device may not be doing when Reset is called.
Check checkResetCall(const D3DPRESENT_PARAMETERS* params, bool inScene, bool recording);
// Reset needs every default-pool object released and no extra reference on the back buffer
// or the automatic depth buffer.
Check checkResetObjects(UINT defaultPoolObjects, UINT implicitExtraRefs);
// The display mode of a device: the desktop's in a window; in full screen the listed mode
// the device runs at (its refresh rate, or the one the parameters asked for).
HRESULT displayModeOf(IDirect3D8& d3d, UINT adapter, const D3DPRESENT_PARAMETERS& params,
                      D3DDISPLAYMODE* mode);

// ---- frame ----

Check checkBeginScene(bool inScene);
Check checkEndScene(bool inScene);
Check checkPresent(bool inScene);
// `depthBound`, `depthHasStencil`: the bound depth-stencil surface.
Check checkClear(DWORD count, const D3DRECT* rects, DWORD flags, bool depthBound,
                 bool depthHasStencil);

// ReadBackBuffer: the whole back buffer of the parameters' size.
Check checkReadBack(const DWORD* pixels, UINT width, UINT height,
                    const D3DPRESENT_PARAMETERS& params);

// ---- resources ----

Check checkCreateTexture(const D3DCAPS8& caps, UINT width, UINT height, DWORD usage,
                         D3DFORMAT format, D3DPOOL pool);
// Levels a texture of that size gets for `levels` (0: the whole chain).
UINT textureLevels(UINT width, UINT height, UINT levels);
Check checkCreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool);
Check checkCreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool);
Check checkCreateDepthStencil(UINT width, UINT height, D3DFORMAT format,
                              D3DMULTISAMPLE_TYPE multiSample);
// `target`, `depth`: descriptions of the surfaces asked for (depth null for none).
Check checkSetRenderTarget(const D3DSURFACE_DESC& target, const D3DSURFACE_DESC* depth);

// ---- locks ----

// A surface or texture level described by `desc`, locked now or not.
Check checkLockRect(const D3DSURFACE_DESC& desc, bool locked, const D3DLOCKED_RECT* out,
                    const RECT* rect);
Check checkUnlock(bool locked);
// A buffer of `length` bytes; a size of 0 locks from `offset` to the end.
Check checkLockBuffer(UINT length, bool locked, UINT offset, UINT size, BYTE** data);
// Byte offset of `rect` (or 0) in a surface of `desc` with rows of `pitch` bytes.
std::size_t lockOffset(const D3DSURFACE_DESC& desc, INT pitch, const RECT* rect);

// ---- states ----

Check checkRenderState(D3DRENDERSTATETYPE state);
Check checkStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type);
// `texture` is null, or a live texture of this device in `pool` (`own` false: someone
// else's or released).
Check checkSetTexture(DWORD stage, bool given, bool own, D3DPOOL pool);
Check checkTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix);
Check checkMaterial(const D3DMATERIAL8* material);
Check checkLight(DWORD index, const D3DLIGHT8* light);
Check checkLightIndex(DWORD index);
Check checkViewport(const D3DVIEWPORT8* viewport, UINT targetWidth, UINT targetHeight);
Check checkVertexShader(DWORD fvf);

// ---- state blocks ----

Check checkBeginStateBlock(bool recording);
Check checkEndStateBlock(bool recording, const DWORD* token);
// Capture, apply and delete: a token of a live block, not while recording.
Check checkStateBlockToken(bool recording, DWORD token, bool live);

// ---- drawing ----

// Common to every draw: inside a scene, not recording a state block, a vertex format set.
Check checkDraw(bool inScene, bool recording, DWORD fvf);
// The primitive and its vertex count; 0 for an unknown type or count.
UINT primitiveVertices(D3DPRIMITIVETYPE type, UINT primitives);
Check checkPrimitive(D3DPRIMITIVETYPE type, UINT primitives);
// Vertices [first, first + count) of a stream of `bytes` bytes read with `stride`.
Check checkStream(bool bound, UINT bytes, UINT stride, DWORD fvf, UINT first, UINT count);
Check checkUserVertices(const void* vertices, UINT stride, DWORD fvf);
// Indices [start, start + count) of an index buffer of `bytes` bytes and `indexSize`.
Check checkIndexRange(bool bound, UINT bytes, UINT indexSize, UINT start, UINT count);
// Every index read must lie in [minIndex, minIndex + numVertices); `lowest` and `highest`
// are the smallest and largest of them.
Check checkIndexValues(UINT lowest, UINT highest, UINT minIndex, UINT numVertices);
// The smallest and largest of `count` indices of `indexSize` bytes from `data`.
void indexBounds(const BYTE* data, UINT indexSize, UINT count, UINT* lowest, UINT* highest);

}  // namespace d3d
