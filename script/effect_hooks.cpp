/*
 * Calls the hooks that a show's modules named, through one loop that is told which hook to pick.
 */
#include "script/effect_hooks.h"

#include "script/show_state.h"

namespace {

template <class Pick>
void runEach(Show& show, Pick pick) {
    // A module may leave a hook null, so it is tested before the call.
    for (const EffectHooks& hooks : show.hooks)
        if (void (*f)(Show&) = pick(hooks)) f(show);
}

}  // namespace

void runAfterLayersHooks(Show& show) {
    runEach(show, [](const EffectHooks& h) { return h.afterLayers; });
}
void invalidateEffectDeviceObjects(Show& show) {
    runEach(show, [](const EffectHooks& h) { return h.invalidate; });
}
void restoreEffectDeviceObjects(Show& show) {
    runEach(show, [](const EffectHooks& h) { return h.restore; });
}
