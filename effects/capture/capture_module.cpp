#include "effects/capture/capture_module.h"

#include "effects/capture/capture_effect.h"
#include "effects/capture/capture_slots.h"
#include "script/effect_hooks.h"

namespace {

class CaptureModule : public EffectModule {
public:
    int kindCount() const override { return 1; }
    int kindId(int) const override { return EFFECT_CAPTURE; }
    KindRule kindRule(int) const override { return {"capture", nullptr, LayerNames::Texture}; }
    std::unique_ptr<Effect> create(int j) override {
        if (j != 0) return nullptr;
        EffectHooks hooks;
        hooks.afterLayers = CaptureSlots::closeOpen;
        hooks.invalidate = CaptureSlots::invalidate;
        hooks.restore = CaptureSlots::restore;
        addEffectHooks(hooks);
        return std::make_unique<CaptureEffect>();
    }
};

}  // namespace

EffectModule* captureEffectModule() {
    static CaptureModule module;
    return &module;
}
