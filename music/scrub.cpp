// Scrubbing's sound, for the player's seek keys and the studio's timeline.
#include "music/music.h"
#include "script/show_state.h"

void scrubMusicAt(Show& show, float showTime) { show.music.grainAt(show.musicStartTime + showTime); }
