#include "script/modules/show_modules.h"

#include "effects/capture/capture_module.h"
#include "effects/image/image_module.h"
#include "effects/muglu/muglu_module.h"
#include "effects/scene/scene_module.h"
#include "script/effect.h"

void appendShowEffectModules() {
    addEffectModule(imageEffectModule());
    addEffectModule(sceneEffectModule());
    addEffectModule(captureEffectModule());
    addEffectModule(mugluEffectModule());
}
