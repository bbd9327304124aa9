// Systems whose window manager places every window itself (Windows): nothing to choose or
// to place by hand.
#include "platform/win/win_internal.h"

namespace win {

void preferDrawableScreen() {}
void placeFullScreen(SDL_Window*, bool) {}

}  // namespace win
