/*
 * Takes both its module headers and its function body from .inc files.
 */
#include "script/modules/show_modules.h"

#include "script/effect.h"
#include "show_module_headers.inc"

void appendShowEffectModules(Show& show) {
#include "show_module_calls.inc"
}
