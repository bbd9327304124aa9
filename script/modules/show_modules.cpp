#include "script/modules/show_modules.h"

#include "effects/capture/capture_module.h"
#include "effects/image/image_module.h"
#include "effects/muglu/muglu_module.h"
#include "effects/scene/scene_module.h"
#include "script/effect.h"

void appendShowEffectModules(Show& show) {
    addEffectModule(show, imageEffectModule());
    addEffectModule(show, sceneEffectModule());
    addEffectModule(show, captureEffectModule());
    addEffectModule(show, mugluEffectModule());
}
