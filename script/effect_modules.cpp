#include "script/effect.h"
#include "script/show_state.h"

void addEffectModule(Show& show, EffectModule* module) {
    if (!module) return;
    show.modules.push_back(module);
    const EffectHooks hooks = module->hooks();
    if (hooks.afterLayers || hooks.invalidate || hooks.restore) show.hooks.push_back(hooks);
}

void clearEffectModules(Show& show) {
    show.modules.clear();
    show.hooks.clear();
}

bool findEffectKind(const Show& show, int kindId, EffectModule** module, int* kindNumber) {
    for (EffectModule* m : show.modules) {
        const int count = m->kindCount();
        for (int j = 0; j < count; ++j) {
            if (m->kindId(j) == kindId) {
                *module = m;
                *kindNumber = j;
                return true;
            }
        }
    }
    return false;
}
