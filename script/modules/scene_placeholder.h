// The scene module's place in the module list until scenes can be loaded: it owns the script
// function loady3d, checks its argument count, and says plainly that nothing was loaded. It
// makes no effect kind, so a scene layer is refused as an unknown kind.
#pragma once
#include "script/effect.h"

class ScenePlaceholderModule final : public EffectModule {
public:
    void registerFunctions(lua_State* L) override;
    int kindCount() const override { return 0; }
    int kindId(int) const override { return -1; }
    std::unique_ptr<Effect> create(int) override { return nullptr; }
};

EffectModule& scenePlaceholderModule();
