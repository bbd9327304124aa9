/*
 * Runs an Xvfb process for the life of one XServer object and lets tests act on it and look at it.
 * The constructor forks the server and learns its display number through a pipe; input and window
 * queries then go through shell commands run on that display. Pictures don't use the X protocol:
 * they are read from the frame buffer file that Xvfb keeps in fbdir_. The destructor ends the
 * process before it deletes that directory.
 */
#include "tests/player/xserver.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

namespace player {

XServer::XServer(int depth) : XServer(std::vector<std::string>{"1024x768x" + std::to_string(depth)}) {}

XServer::XServer(const std::vector<std::string>& screens, const std::string& fontPath) {
    static int servers = 0;
    // The process id separates test processes running at once, and the counter separates servers
    // within one process.
    fbdir_ = std::filesystem::temp_directory_path() /
             ("player-xvfb-" + std::to_string(getpid()) + "-" + std::to_string(++servers));
    std::filesystem::remove_all(fbdir_);
    std::filesystem::create_directories(fbdir_);
    int fds[2];
    if (pipe(fds) != 0) {
        failure_ = "no pipe";
        return;
    }
    // The child inherits the pipe's write end under the same number, since pipe() does not set
    // close-on-exec, so the number still holds after execvp.
    const std::string fd = std::to_string(fds[1]), dir = fbdir_.string();
    std::vector<std::string> args{"Xvfb", "-displayfd", fd};
    for (std::size_t i = 0; i < screens.size(); ++i)
        args.insert(args.end(), {"-screen", std::to_string(i), screens[i]});
    args.insert(args.end(), {"-fbdir", dir, "-nolisten", "tcp", "-noreset"});
    if (!fontPath.empty()) args.insert(args.end(), {"-fp", fontPath + ",built-ins"});
    // These pointers lead into the strings of args, which must not change from here until the
    // exec.
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
        close(fds[0]);
        std::freopen("/dev/null", "w", stdout);
        std::freopen("/dev/null", "w", stderr);
        execvp("Xvfb", argv.data());
        // _exit skips the exit handlers and stdio buffers copied from the parent.
        _exit(127);
    }
    // With the parent's copy closed, a server that dies early ends the read at once instead of
    // using up the 10 s poll.
    close(fds[1]);
    // The server writes its display number once it accepts clients.
    pollfd p{fds[0], POLLIN, 0};
    std::string number;
    char c;
    while (poll(&p, 1, 10000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    // display_ stays -1 here, so ok() is false; a child that was forked is still reaped by the
    // destructor.
    if (number.empty()) {
        failure_ = "Xvfb did not start (is it installed?)";
        return;
    }
    display_ = std::atoi(number.c_str());
    // The pointer is drawn into the screen: out of the way of every window.
    xdotool("mousemove 1023 767");
}

XServer::~XServer() {
    // pid_ is -1 when the pipe or fork failed, and kill(-1) would signal every process the user
    // may signal.
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        int status;
        waitpid(pid_, &status, 0);
    }
    std::error_code ec;
    std::filesystem::remove_all(fbdir_, ec);
}

std::string XServer::xdotool(const std::string& args, int* status) const {
    // The shell parses args, so callers quote whatever it would otherwise interpret.
    const std::string command = "DISPLAY=" + display() + " xdotool " + args + " 2>/dev/null";
    std::string out;
    if (FILE* f = popen(command.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, f)) out += buffer;
        const int s = pclose(f);
        // status is left untouched if popen fails, which is why key() starts its own at -1.
        if (status) *status = WIFEXITED(s) ? WEXITSTATUS(s) : -1;
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
    return out;
}

std::string XServer::waitForWindow(const std::string& name, double seconds) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    do {
        // xdotool matches names as regular expressions; the anchors demand the whole name.
        std::string id = xdotool("search --onlyvisible --name '^" + name + "$'");
        if (!id.empty()) return id.substr(0, id.find('\n'));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    } while (std::chrono::steady_clock::now() < deadline);
    return "";
}

bool XServer::showsWindow(const std::string& name) const {
    const std::string command = "DISPLAY=" + display() + " xwininfo -root -tree 2>/dev/null";
    std::string out;
    if (FILE* f = popen(command.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, f)) out += buffer;
        pclose(f);
    }
    return out.find(" \"" + name + "\": ") != std::string::npos;
}

// X=192, Y=144, WIDTH=640, HEIGHT=480 gives Box{192, 144, 832, 624}; without output every side is
// 0.
Box XServer::windowBox(const std::string& window) const {
    // Lines X=.., Y=.., WIDTH=.., HEIGHT=.. of the shell form.
    std::istringstream in(xdotool("getwindowgeometry --shell " + window));
    int x = 0, y = 0, w = 0, h = 0;
    for (std::string line; std::getline(in, line);) {
        const auto eq = line.find('=');
        if (eq == std::string::npos) continue;
        const int v = std::atoi(line.c_str() + eq + 1);
        const std::string k = line.substr(0, eq);
        if (k == "X") x = v;
        else if (k == "Y") y = v;
        else if (k == "WIDTH") w = v;
        else if (k == "HEIGHT") h = v;
    }
    return Box{x, y, x + w, y + h};
}

bool XServer::key(const std::string& window, const std::string& chord) const {
    int status = -1;
    xdotool("windowfocus --sync " + window + " key --clearmodifiers " + chord, &status);
    return status == 0;
}

Picture XServer::screen(int index) const {
    return loadXwd(fbdir_ / ("Xvfb_screen" + std::to_string(index)));
}

Picture XServer::steadyPicture(const Box& box, const std::function<bool(const Picture&)>& done,
                               double seconds) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    Picture last;
    for (;;) {
        Picture now = screen().crop(box);
        // last starts out empty, so success takes at least two reads. A picture returned at the
        // deadline may not satisfy done, so callers check it again.
        if (now.valid() && done(now) && last.valid() && now.px == last.px) return now;
        if (std::chrono::steady_clock::now() >= deadline) return now;
        last = std::move(now);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

void writeCoreFont(const std::filesystem::path& dir) {
    const std::string name = "-test-box-medium-r-normal--12-120-75-75-c-80-iso8859-1";
    std::filesystem::create_directories(dir);
    std::ofstream bdf(dir / "box.bdf");
    bdf << "STARTFONT 2.1\nFONT " << name << "\nSIZE 12 75 75\nFONTBOUNDINGBOX 8 12 0 -2\n"
        << "STARTPROPERTIES 2\nFONT_ASCENT 10\nFONT_DESCENT 2\nENDPROPERTIES\nCHARS 95\n";
    // Codes 32 to 126 make the 95 glyphs announced by CHARS.
    for (int c = 32; c < 127; ++c) {
        bdf << "STARTCHAR c" << c << "\nENCODING " << c << "\nSWIDTH 480 0\nDWIDTH 8 0\nBBX 8 12 0 -2\nBITMAP\n";
        // FF fills a row's 8 pixels and 81 sets only the outer two, so each glyph but the space is
        // a hollow box.
        for (int row = 0; row < 12; ++row) bdf << (c == ' ' ? "00" : row == 0 || row == 11 ? "FF" : "81") << "\n";
        bdf << "ENDCHAR\n";
    }
    bdf << "ENDFONT\n";
    // The index holds the font count, then file and name; the name repeats the BDF's FONT line.
    std::ofstream(dir / "fonts.dir") << "1\nbox.bdf " << name << "\n";
}

}  // namespace player
