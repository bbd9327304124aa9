// The page the browser's player runs in (platform/web/index.html): what the player shows
// there besides its canvas, and what the page tells the player.
#pragma once

class ClockSource;

namespace web {

// A message box's caption and text, in the page (and the console).
void showMessage(const char* caption, const char* text);
// The show is over (Esc, its end, or a failed start): the page says so; `code` is the
// program's exit code.
void showEnded(int code);
// The show time the page's address holds (?at=SECONDS), negative when it has none: the
// player then draws that time alone.
float heldShowTime();
// The page's clock: the audio output's clock while sound plays, else the page's own, with no
// jump where one takes over from the other.
ClockSource& pageClock();

}  // namespace web
