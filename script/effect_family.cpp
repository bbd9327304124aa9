/*
 * Runs a show's effect families in list order at each of three moments; a module that shares
 * nothing has a null entry, which is skipped.
 */
#include "script/effect_family.h"

#include "script/show_state.h"

void runAfterLayersHooks(Show& show) {
    for (const auto& family : show.families)
        if (family) family->afterLayers(show);
}

void invalidateEffectDeviceObjects(Show& show) {
    for (const auto& family : show.families)
        if (family) family->invalidate(show);
}

void restoreEffectDeviceObjects(Show& show) {
    for (const auto& family : show.families)
        if (family) family->restore(show);
}
