/*
 * Rebuilds the effect module list, guarding each optional library by one macro around both its
 * header and its registration, so a build without that library refers to nothing of it.
 */
#include "app/demo/show_modules.h"

#include "script/effect.h"

#ifdef DEMO_HAVE_EFFECTS_IMAGE
#include "effects/image/image_module.h"
#endif
#ifdef DEMO_HAVE_EFFECTS_SCENE
#include "effects/scene/scene_module.h"
#endif
#ifdef DEMO_HAVE_EFFECTS_CAPTURE
#include "effects/capture/capture_module.h"
#endif
#ifdef DEMO_HAVE_EFFECTS_MUGLU
#include "effects/muglu/muglu_module.h"
#endif

void addShowEffectModules() {
    // Clearing first keeps a second call from listing the modules twice.
    clearEffectModules();
#ifdef DEMO_HAVE_EFFECTS_IMAGE
    addEffectModule(imageEffectModule());
#endif
#ifdef DEMO_HAVE_EFFECTS_SCENE
    addEffectModule(sceneEffectModule());
#endif
#ifdef DEMO_HAVE_EFFECTS_CAPTURE
    addEffectModule(captureEffectModule());
#endif
#ifdef DEMO_HAVE_EFFECTS_MUGLU
    addEffectModule(mugluEffectModule());
#endif
}
