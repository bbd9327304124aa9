// A private X server for tests of the player in a real window: Xvfb on a display number it
// picks itself, its screen kept in a file (-fbdir) so the test can look at it, and xdotool
// for key presses.
#pragma once
#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/player/picture.h"

namespace player {

class XServer {
public:
    explicit XServer(int depth = 24);  // starts the server; check ok()
    // A server with these screens, each given as Xvfb's WxHxD, and, when given, this core
    // font path instead of the machine's.
    explicit XServer(const std::vector<std::string>& screens, const std::string& fontPath = "");
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    bool ok() const { return display_ >= 0; }
    std::string display() const { return ":" + std::to_string(display_); }
    std::string displayEnv() const { return "DISPLAY=" + display(); }
    const std::string& failure() const { return failure_; }

    // xdotool with these arguments on this display; its standard output, trimmed. Exit
    // status in `status` when given.
    std::string xdotool(const std::string& args, int* status = nullptr) const;
    // Id of the first visible window with this exact name, waiting up to `seconds`; "" if none.
    std::string waitForWindow(const std::string& name, double seconds) const;
    // Is a window of this exact name on the screen now? Also finds windows xdotool cannot
    // name (SDL's message box gives its name only as UTF-8).
    bool showsWindow(const std::string& name) const;
    // The window's area on the screen (its client area: the server has no window manager).
    Box windowBox(const std::string& window) const;
    // Gives the window the keyboard focus and types a key chord such as "space" or
    // "alt+Return" (press and release).
    bool key(const std::string& window, const std::string& chord) const;

    Picture screen(int index = 0) const;
    // The picture of `box` on screen 0 once `done` holds for it and two reads 50 ms apart
    // are the same (a read of the frame buffer can meet a frame half put on the screen);
    // the last read when that does not happen within `seconds`.
    Picture steadyPicture(const Box& box, const std::function<bool(const Picture&)>& done, double seconds) const;

private:
    pid_t pid_ = -1;
    int display_ = -1;
    std::filesystem::path fbdir_;
    std::string failure_;
};

// Writes into `dir` (made when missing) one 12-point core font in the form a font path
// reads (a BDF file and fonts.dir): a server with that path can show SDL's message box, as
// one with the machine's X core fonts installed can.
void writeCoreFont(const std::filesystem::path& dir);

}  // namespace player
