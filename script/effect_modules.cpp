/*
 * Keeps one program-wide list of effect modules and finds an effect kind by walking it in the
 * order the modules were added. The list holds plain pointers, so a module must outlive its place
 * there.
 */
#include <vector>

#include "script/effect.h"

namespace {
std::vector<EffectModule*>& moduleList() {
    static std::vector<EffectModule*> modules;
    return modules;
}
}  // namespace

void addEffectModule(EffectModule* module) {
    if (module) moduleList().push_back(module);
}

std::span<EffectModule* const> effectModules() { return moduleList(); }

void clearEffectModules() { moduleList().clear(); }

// If two modules give the same id, the first added wins; the outputs are written only on success.
bool findEffectKind(int kindId, EffectModule** module, int* kindNumber) {
    for (EffectModule* m : moduleList()) {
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

const char* effectKindName(int kindId) {
    EffectModule* module = nullptr;
    int kindNumber = 0;
    if (!findEffectKind(kindId, &module, &kindNumber)) return "other";
    const char* name = module->kindRule(kindNumber).name;
    return name && *name ? name : "other";
}
