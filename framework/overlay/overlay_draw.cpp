// OverlayFont::drawText: the per-frame half of the overlay font. Nothing here allocates.
#include "framework/overlay/overlay_font.h"

namespace {

// Flushed once the next character might not fit: every 50 characters.
constexpr UINT kFlushVertices = OverlayFont::kVertexCount - 6;

}  // namespace

// Ends one batch inside drawText's loop: the buffer must be unlocked before the draw, and the
// discarding lock then gives fresh memory while the device may still read the old batch. A failed
// lock hands back null, which stops the caller's loop.
void OverlayFont::flush(FontVertex*& vertices, UINT& triangles) {
    vertexBuffer_->Unlock();
    if (triangles) device_->DrawPrimitive(D3DPT_TRIANGLELIST, 0, triangles);
    triangles = 0;
    BYTE* data = nullptr;
    vertices = SUCCEEDED(vertexBuffer_->Lock(0, 0, &data, D3DLOCK_DISCARD))
                   ? reinterpret_cast<FontVertex*>(data)
                   : nullptr;
}

HRESULT OverlayFont::drawText(float x, float y, D3DCOLOR colour, const char* text, DWORD flags) {
    if (!device_) return E_FAIL;
    // Without restoreDeviceObjects there is nothing to draw with.
    if (!vertexBuffer_ || !savedStateBlock_ || !drawStateBlock_) return E_FAIL;
    // The capture must come before the drawing block is applied, or it would store the drawing
    // values as the caller's.
    device_->CaptureStateBlock(savedStateBlock_);
    device_->ApplyStateBlock(drawStateBlock_);
    device_->SetVertexShader(D3DFVF_FONTVERTEX);
    device_->SetStreamSource(0, vertexBuffer_, sizeof(FontVertex));
    // Overrides the point filters of the drawing block for this call only. Both filters are
    // recorded in the saved block too, so the last ApplyStateBlock undoes them.
    if (flags & OVERLAYFONT_FILTERED) {
        device_->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
        device_->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
    }
    const float startX = x;
    const float* space = glyph(' ');
    // One drawn line: the space glyph at its drawn size, so that lines of a font rasterised
    // smaller (a device with small textures) do not overlap.
    const float lineHeight = (space[3] - space[1]) * static_cast<float>(texHeight_) / textScale_;
    BYTE* data = nullptr;
    HRESULT hr = vertexBuffer_->Lock(0, 0, &data, D3DLOCK_DISCARD);
    auto* v = SUCCEEDED(hr) ? reinterpret_cast<FontVertex*>(data) : nullptr;
    UINT triangles = 0;
    for (const char* p = text ? text : ""; *p && v; ++p) {
        // Signed on purpose: bytes from 128 up turn negative and fail the kFirstChar test below,
        // so they cannot index past the glyph tables.
        const signed char c = static_cast<signed char>(*p);
        if (c == '\n') {
            x = startX;
            y += lineHeight;
            continue;
        }
        if (c < kFirstChar || c == 127 || !glyphPlaced(c)) continue;
        const float* t = glyph(c);
        // Texture coordinates go back to texels, then to screen size. With textScale_ 0.5, a glyph
        // 10 texels wide is drawn 20 pixels wide.
        const float w = (t[2] - t[0]) * static_cast<float>(texWidth_) / textScale_;
        const float h = (t[3] - t[1]) * static_cast<float>(texHeight_) / textScale_;
        // The half-pixel shift lines texels up with pixel centres: x = 10 and w = 8 give 9.5 to
        // 17.5, covering pixels 10 to 17. Both triangles run clockwise, as D3DCULL_CCW drops the
        // other winding.
        const float l = x - 0.5f, r = x + w - 0.5f, top = y - 0.5f, bottom = y + h - 0.5f;
        *v++ = {l, bottom, 0.9f, 1.0f, colour, t[0], t[3]};
        *v++ = {l, top, 0.9f, 1.0f, colour, t[0], t[1]};
        *v++ = {r, bottom, 0.9f, 1.0f, colour, t[2], t[3]};
        *v++ = {r, top, 0.9f, 1.0f, colour, t[2], t[1]};
        *v++ = {r, bottom, 0.9f, 1.0f, colour, t[2], t[3]};
        *v++ = {l, top, 0.9f, 1.0f, colour, t[0], t[1]};
        triangles += 2;
        // After 49 characters the count is 294, which still leaves room for one more; after 50 it
        // is 300 and the buffer is full.
        if (triangles * 3 > kFlushVertices) {
            flush(v, triangles);
            if (!v) hr = E_FAIL;
        }
        x += w;
    }
    // A null pointer means the last lock failed, so there is nothing to unlock. No triangles
    // remain when the text ended exactly on a flush.
    if (v) {
        vertexBuffer_->Unlock();
        if (triangles) device_->DrawPrimitive(D3DPT_TRIANGLELIST, 0, triangles);
    }
    // Reached after a failed lock as well, so the caller's states return on that path too.
    device_->ApplyStateBlock(savedStateBlock_);
    return FAILED(hr) ? hr : S_OK;
}

// Must skip the same characters and use the same width formula as drawText, or backdrops and
// alignment drift from the text. Stops at the first line feed; null gives 0.
float OverlayFont::textWidth(const char* text) const {
    float width = 0.0f;
    for (const char* p = text ? text : ""; *p && *p != '\n'; ++p) {
        const signed char c = static_cast<signed char>(*p);
        if (c < kFirstChar || c == 127 || !glyphPlaced(c)) continue;
        const float* t = glyph(c);
        width += (t[2] - t[0]) * static_cast<float>(texWidth_) / textScale_;
    }
    return width;
}

// Borrows the text path's buffer and state blocks for one quad. The corners must be ordered x0 <
// x1 and y0 < y1: swapping one pair reverses the winding and the quad is culled. The alpha test
// stays on, so a colour with alpha below 8 draws nothing.
HRESULT OverlayFont::drawBox(float x0, float y0, float x1, float y1, D3DCOLOR colour) {
    if (!device_) return E_FAIL;
    if (!vertexBuffer_ || !savedStateBlock_ || !drawStateBlock_) return E_FAIL;
    device_->CaptureStateBlock(savedStateBlock_);
    device_->ApplyStateBlock(drawStateBlock_);
    // The vertex colour alone: both are in the blocks, so the caller's values come back.
    device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
    device_->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
    device_->SetVertexShader(D3DFVF_FONTVERTEX);
    device_->SetStreamSource(0, vertexBuffer_, sizeof(FontVertex));
    BYTE* data = nullptr;
    const HRESULT hr = vertexBuffer_->Lock(0, 0, &data, D3DLOCK_DISCARD);
    if (SUCCEEDED(hr)) {
        auto* v = reinterpret_cast<FontVertex*>(data);
        const float l = x0 - 0.5f, r = x1 - 0.5f, top = y0 - 0.5f, bottom = y1 - 0.5f;
        v[0] = {l, bottom, 0.9f, 1.0f, colour, 0, 0};
        v[1] = {l, top, 0.9f, 1.0f, colour, 0, 0};
        v[2] = {r, bottom, 0.9f, 1.0f, colour, 0, 0};
        v[3] = {r, top, 0.9f, 1.0f, colour, 0, 0};
        v[4] = {r, bottom, 0.9f, 1.0f, colour, 0, 0};
        v[5] = {l, top, 0.9f, 1.0f, colour, 0, 0};
        vertexBuffer_->Unlock();
        device_->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2);
    }
    device_->ApplyStateBlock(savedStateBlock_);
    return hr;
}
