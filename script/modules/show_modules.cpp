#include "script/modules/show_modules.h"

#include "script/effect.h"

#if __has_include("effects/image/image_module.h")
#include "effects/image/image_module.h"
#define DEMO_HAS_IMAGE_MODULE 1
#endif
#if __has_include("effects/scene/scene_module.h")
#include "effects/scene/scene_module.h"
#define DEMO_HAS_SCENE_MODULE 1
#endif
#if __has_include("effects/capture/capture_module.h")
#include "effects/capture/capture_module.h"
#define DEMO_HAS_CAPTURE_MODULE 1
#endif
#if __has_include("effects/muglu/muglu_module.h")
#include "effects/muglu/muglu_module.h"
#define DEMO_HAS_MUGLU_MODULE 1
#endif

void appendShowEffectModules() {
#ifdef DEMO_HAS_IMAGE_MODULE
    addEffectModule(imageEffectModule());
#endif
#ifdef DEMO_HAS_SCENE_MODULE
    addEffectModule(sceneEffectModule());
#endif
#ifdef DEMO_HAS_CAPTURE_MODULE
    addEffectModule(captureEffectModule());
#endif
#ifdef DEMO_HAS_MUGLU_MODULE
    addEffectModule(mugluEffectModule());
#endif
}
