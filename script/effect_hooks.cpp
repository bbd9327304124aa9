#include "script/effect_hooks.h"

#include <array>
#include <cstddef>

namespace {

// A handful of effect families at most; a fixed table keeps the frame free of allocation.
constexpr std::size_t kMaxHooks = 8;
std::array<EffectHooks, kMaxHooks> hooks{};
std::size_t hookCount = 0;

template <class Pick>
void runEach(Pick pick) {
    for (std::size_t i = 0; i < hookCount; ++i)
        if (void (*f)() = pick(hooks[i])) f();
}

}  // namespace

void addEffectHooks(const EffectHooks& h) {
    for (std::size_t i = 0; i < hookCount; ++i) {
        const EffectHooks& e = hooks[i];
        if (e.afterLayers == h.afterLayers && e.invalidate == h.invalidate &&
            e.restore == h.restore)
            return;
    }
    if (hookCount < kMaxHooks) hooks[hookCount++] = h;
}

void runAfterLayersHooks() {
    runEach([](const EffectHooks& h) { return h.afterLayers; });
}
void invalidateEffectDeviceObjects() {
    runEach([](const EffectHooks& h) { return h.invalidate; });
}
void restoreEffectDeviceObjects() {
    runEach([](const EffectHooks& h) { return h.restore; });
}
