#include "script/effect.h"
#include "script/show_state.h"

void addEffectModule(Show& show, EffectModule* module) {
    if (!module) return;
    show.modules.push_back(module);
    show.families.push_back(module->createFamily());
}

void clearEffectModules(Show& show) {
    show.families.clear();
    show.modules.clear();
}

EffectFamily* familyOf(const Show& show, const EffectModule* module) {
    for (std::size_t i = 0; i < show.modules.size(); ++i)
        if (show.modules[i] == module) return show.families[i].get();
    return nullptr;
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

const char* effectKindName(const Show& show, int kindId) {
    EffectModule* module = nullptr;
    int kindNumber = 0;
    if (!findEffectKind(show, kindId, &module, &kindNumber)) return "other";
    const char* name = module->kindRule(kindNumber).name;
    return name && *name ? name : "other";
}
