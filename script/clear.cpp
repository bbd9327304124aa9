/*
 * Keeps the choice of clear colour in one place; callers pass only the rest.
 */
#include "script/clear.h"

#include "script/show_state.h"

HRESULT clearTarget(const Show& show, DWORD count, const D3DRECT* rects, DWORD flags, float z,
                    DWORD stencil) {
    if (!show.device) return E_FAIL;
    return show.device->Clear(count, rects, flags, show.clearColour, z, stencil);
}
