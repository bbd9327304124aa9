// Rules of the frame, the states, state blocks and drawing.
#include "platform/d3d/device_rules.h"

#include <cstring>

#include "platform/d3d/device_formats.h"
#include "platform/d3d/device_state.h"

namespace d3d {

// The texts are string literals, so callers may keep the pointer and must not free it.
const char* ruleName(Rule rule) {
    switch (rule) {
        case Rule::DrawOutsideScene: return "draw outside BeginScene/EndScene";
        case Rule::NestedBeginScene: return "BeginScene inside a scene";
        case Rule::EndSceneWithoutBegin: return "EndScene without BeginScene";
        case Rule::PresentInsideScene: return "Present inside a scene";
        case Rule::ResetWithDefaultPoolObjects: return "Reset while default-pool objects live";
        case Rule::ReleasePastZero: return "reference count used past zero";
        case Rule::LeakedObject: return "object leaked";
        case Rule::LockWhileLocked: return "lock of a locked resource";
        case Rule::UnlockWithoutLock: return "unlock of a resource not locked";
        case Rule::LockNotAllowed: return "lock of a resource that cannot be locked";
        case Rule::DrawWithoutVertexShader: return "draw without a vertex format";
        case Rule::DrawWithoutStream: return "draw without a stream or index buffer";
        case Rule::DrawOutOfBounds: return "draw beyond the bound buffers";
        case Rule::InvalidArgument: return "invalid argument";
        case Rule::StateBlockMisuse: return "state block misuse";
        case Rule::DepthSmallerThanTarget: return "depth buffer smaller than render target";
    }
    // Reached only by a value that is none of the enumerators; a new rule needs its own case above
    // or it ends up with this text.
    return "unknown rule";
}

// ---- frame ----

Check checkBeginScene(bool inScene) {
    return inScene ? refuse(Rule::NestedBeginScene) : allow();
}

Check checkEndScene(bool inScene) {
    return inScene ? allow() : refuse(Rule::EndSceneWithoutBegin);
}

Check checkPresent(bool inScene) {
    return inScene ? refuse(Rule::PresentInsideScene, "in scene") : allow();
}

Check checkClear(DWORD count, const D3DRECT* rects, DWORD flags, bool depthBound,
                 bool depthHasStencil) {
    // A count of 0 passes with or without a rectangle pointer, as Clear then covers the whole
    // viewport.
    if (count > 0 && !rects) return refuse(Rule::InvalidArgument, "rect count without rects");
    if (flags & ~DWORD(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL))
        return refuse(Rule::InvalidArgument, "unknown clear flags");
    // Tested before the stencil rule, so a stencil clear with no depth buffer is refused for the
    // missing buffer, and `depthHasStencil` matters only when one is bound.
    if ((flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) && !depthBound)
        return refuse(Rule::InvalidArgument, "no depth buffer bound");
    if ((flags & D3DCLEAR_STENCIL) && !depthHasStencil)
        return refuse(Rule::InvalidArgument, "the depth buffer has no stencil");
    return allow();
}

Check checkReadBack(const DWORD* pixels, UINT width, UINT height,
                    const D3DPRESENT_PARAMETERS& params) {
    // The size must match exactly; a smaller area is refused as well, so a read-back is never
    // partial.
    if (!pixels || width != params.BackBufferWidth || height != params.BackBufferHeight)
        return refuse(Rule::InvalidArgument, "not the back buffer's size");
    return allow();
}

// ---- states ----

Check checkRenderState(D3DRENDERSTATETYPE state) {
    // Only the upper bound is tested. It is what keeps SetRenderState inside its array, so the
    // count and the array's size must agree.
    return state < D3D_RENDERSTATE_COUNT ? allow() : refuse(Rule::InvalidArgument, "unknown state");
}

Check checkStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type) {
    if (stage >= D3D_MAX_TEXTURE_STAGES || type >= D3D_TEXTURESTAGESTATE_COUNT)
        return refuse(Rule::InvalidArgument, "bad stage");
    return allow();
}

Check checkSetTexture(DWORD stage, bool given, bool own, D3DPOOL pool) {
    // The stage is tested first because SetTexture indexes with it even when it clears a stage
    // with null.
    if (stage >= D3D_MAX_TEXTURE_STAGES) return refuse(Rule::InvalidArgument, "bad stage");
    if (!given) return allow();
    if (!own) return refuse(Rule::InvalidArgument, "not a live texture");
    // The device does not texture from system memory (it reports no such capability).
    if (pool == D3DPOOL_SYSTEMMEM) return refuse(Rule::InvalidArgument, "system-memory texture");
    return allow();
}

Check checkTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) {
    // A negative slot means the state has no place in the stored transforms; SetTransform relies
    // on this test before it indexes with the slot.
    if (transformSlot(state) < 0 || !matrix)
        return refuse(Rule::InvalidArgument, "unknown transform");
    return allow();
}

Check checkMaterial(const D3DMATERIAL8* material) {
    return material ? allow() : refuse(Rule::InvalidArgument, "no material");
}

Check checkLight(DWORD index, const D3DLIGHT8* light) {
    // The type is read only after the null test. The range relies on point, spot and directional
    // being consecutive values.
    if (index >= D3D_LIGHT_SLOTS || !light || light->Type < D3DLIGHT_POINT ||
        light->Type > D3DLIGHT_DIRECTIONAL)
        return refuse(Rule::InvalidArgument, "bad light index or type");
    return allow();
}

Check checkLightIndex(DWORD index) {
    return index < D3D_LIGHT_SLOTS ? allow() : refuse(Rule::InvalidArgument, "bad light index");
}

Check checkViewport(const D3DVIEWPORT8* v, UINT targetWidth, UINT targetHeight) {
    // The sums are made in 64 bits because X = 0xFFFFFFFF with a width of 2 would wrap to 1 in 32
    // bits and pass. Touching the edge is allowed: X = 320 with a width of 320 fits a 640-wide
    // target.
    if (!v || v->Width == 0 || v->Height == 0 ||
        std::uint64_t{v->X} + v->Width > targetWidth ||
        std::uint64_t{v->Y} + v->Height > targetHeight)
        return refuse(Rule::InvalidArgument, "viewport outside the render target");
    return allow();
}

Check checkVertexShader(DWORD fvf) {
    return vertexFormatSupported(fvf) ? allow()
                                      : refuse(Rule::InvalidArgument, "vertex format not drawn");
}

// ---- state blocks ----

Check checkBeginStateBlock(bool recording) {
    return recording ? refuse(Rule::StateBlockMisuse, "already recording") : allow();
}

Check checkEndStateBlock(bool recording, const DWORD* token) {
    // A missing BeginStateBlock is reported before a null token, so the token is judged only when
    // there is a recording to end.
    if (!recording) return refuse(Rule::StateBlockMisuse, "not recording");
    return token ? allow() : refuse(Rule::InvalidArgument, "no token");
}

Check checkStateBlockToken(bool recording, DWORD token, bool live) {
    if (recording) return refuse(Rule::StateBlockMisuse, "while recording");
    // Tokens are positions plus one, so 0 names no block and is refused whatever `live` says.
    return live && token != 0 ? allow() : refuse(Rule::StateBlockMisuse, "unknown token");
}

// ---- drawing ----

Check checkDraw(bool inScene, bool recording, DWORD fvf) {
    // The order decides which rule is reported when several are broken: the scene first, then
    // recording, then the format. A format of 0 means none has been set.
    if (!inScene) return refuse(Rule::DrawOutsideScene);
    if (recording) return refuse(Rule::StateBlockMisuse, "draw while recording");
    if (fvf == 0) return refuse(Rule::DrawWithoutVertexShader);
    return allow();
}

UINT primitiveVertices(D3DPRIMITIVETYPE type, UINT primitives) {
    // The result 0 is kept for refusals, which is how checkPrimitive reads it. The upper limit
    // keeps the products below far from overflow: 0xFFFFF triangles in a list need 3145725
    // vertices.
    if (primitives == 0 || primitives > 0xFFFFFu) return 0;
    switch (type) {
        case D3DPT_POINTLIST: return primitives;
        case D3DPT_LINELIST: return primitives * 2;
        // In a strip or fan each primitive after the first adds one vertex: 4 lines take 5
        // vertices as a strip against 8 as a list, and 4 triangles take 6 against 12.
        case D3DPT_LINESTRIP: return primitives + 1;
        case D3DPT_TRIANGLELIST: return primitives * 3;
        case D3DPT_TRIANGLESTRIP:
        case D3DPT_TRIANGLEFAN: return primitives + 2;
    }
    return 0;
}

Check checkPrimitive(D3DPRIMITIVETYPE type, UINT primitives) {
    return primitiveVertices(type, primitives) ? allow()
                                               : refuse(Rule::InvalidArgument, "bad primitive");
}

Check checkStream(bool bound, UINT bytes, UINT stride, DWORD fvf, UINT first, UINT count) {
    // A stride of 0 counts as no stream, even with a buffer bound.
    if (!bound || stride == 0) return refuse(Rule::DrawWithoutStream);
    if (stride < vertexStride(fvf))
        return refuse(Rule::InvalidArgument, "stride smaller than the vertex format");
    // The last vertex needs its full stride too, even if its format is shorter: 4 vertices from 2
    // at stride 32 need 192 bytes. Widening `first` keeps the sum from wrapping.
    if ((std::uint64_t{first} + count) * stride > bytes)
        return refuse(Rule::DrawOutOfBounds, "vertices beyond the stream");
    return allow();
}

Check checkUserVertices(const void* vertices, UINT stride, DWORD fvf) {
    // The length of the caller's memory is not known here, so only the pointer and the stride can
    // be judged; the caller must supply enough vertices.
    if (!vertices || stride < vertexStride(fvf))
        return refuse(Rule::InvalidArgument, "no vertices or stride smaller than the format");
    return allow();
}

Check checkIndexRange(bool bound, UINT bytes, UINT indexSize, UINT start, UINT count) {
    if (!bound) return refuse(Rule::DrawWithoutStream, "no index buffer");
    // Bounds where the indices are stored, not their values, so it belongs before indexBounds
    // reads them. For example, 30 two-byte indices from 6 need 72 bytes.
    if ((std::uint64_t{start} + count) * indexSize > bytes)
        return refuse(Rule::DrawOutOfBounds, "indices beyond the index buffer");
    return allow();
}

Check checkIndexValues(UINT lowest, UINT highest, UINT minIndex, UINT numVertices) {
    // The upper end is exclusive: a minIndex of 10 with 4 vertices admits 10 to 13. The 64-bit sum
    // keeps a large minIndex from wrapping to a small limit.
    if (lowest < minIndex || std::uint64_t{highest} >= std::uint64_t{minIndex} + numVertices)
        return refuse(Rule::DrawOutOfBounds, "index outside minIndex+numVertices");
    return allow();
}

void indexBounds(const BYTE* data, UINT indexSize, UINT count, UINT* lowest, UINT* highest) {
    // `lo` starts at the largest value so that the first index replaces it. With a count of 0 no
    // data is read and both results are 0.
    UINT lo = 0xFFFFFFFFu, hi = 0;
    for (UINT i = 0; i < count; ++i) {
        UINT index = 0;
        // Copied with memcpy because `data` need not be aligned for the index type. An index size
        // other than 2 is read as four bytes.
        if (indexSize == 2) {
            std::uint16_t v;
            std::memcpy(&v, data + size_t(i) * 2, 2);
            index = v;
        } else {
            std::memcpy(&index, data + size_t(i) * 4, 4);
        }
        lo = index < lo ? index : lo;
        hi = index > hi ? index : hi;
    }
    *lowest = count ? lo : 0;
    *highest = hi;
}

}  // namespace d3d
