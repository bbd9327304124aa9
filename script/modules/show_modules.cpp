#include "script/modules/show_modules.h"

#include "effects/capture/capture_module.h"
#include "effects/image/image_module.h"
#include "effects/muglu/muglu_module.h"
#include "script/effect.h"
#include "script/modules/scene_placeholder.h"

void appendShowEffectModules() {
    addEffectModule(imageEffectModule());
    addEffectModule(&scenePlaceholderModule());
    addEffectModule(captureEffectModule());
    addEffectModule(mugluEffectModule());
}
