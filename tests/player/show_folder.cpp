/*
 * Runs programs as child processes and builds the temporary folders they run in. A Process sends
 * its child's output to two temporary files, so the output can be read while the child runs and
 * after it ends. Collecting the child goes through running() or kill(), which record its status
 * once; result() relies on that having happened. ShowFolder fills a directory with scripts, images
 * and an archive, then hands it to runProgram as the working directory.
 */
#include "tests/player/show_folder.h"

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "tests/archive/rar_writer.h"

extern char** environ;

namespace player {

namespace {

// Changes apply in order, so a later one wins: "A=1" then "A=2" leaves only A=2, and "A=1" then a
// bare "A" leaves none. The "=" in the comparison keeps "DISPLAY" from also removing a variable
// such as "DISPLAY_X".
std::vector<std::string> environmentWith(const EnvChanges& changes) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    for (const std::string& change : changes) {
        const std::string name = change.substr(0, change.find('='));
        std::erase_if(env, [&](const std::string& v) { return v.compare(0, name.size() + 1, name + "=") == 0; });
        if (change.find('=') != std::string::npos) env.push_back(change);
    }
    return env;
}

// The result points into the given strings, so they must outlive it and stay unchanged. The null
// at the end is how execve finds the end of the list.
std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> p;
    for (std::string& s : strings) p.push_back(s.data());
    p.push_back(nullptr);
    return p;
}

std::vector<std::string> splitWords(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

int uniqueNumber() {
    static int n = 0;
    return ++n;
}

}  // namespace

Process::Process(const fs::path& dir, const std::vector<std::string>& argv, const EnvChanges& env) {
    // The pid separates test programs running at once, the counter the processes within one of
    // them.
    const std::string tag = std::to_string(getpid()) + "-" + std::to_string(uniqueNumber());
    outFile_ = fs::temp_directory_path() / ("player-test-" + tag + ".out");
    errFile_ = fs::temp_directory_path() / ("player-test-" + tag + ".err");
    // After a fork in a program with several threads, the child may hold locks no thread will
    // release, so it must not allocate.
    std::vector<std::string> envStrings = environmentWith(env);
    std::vector<std::string> args = argv;
    std::vector<char*> envp = pointers(envStrings), argp = pointers(args);
    // Everything the child needs is prepared before the fork.
    const std::string dirText = dir.string(), out = outFile_.string(), err = errFile_.string();
    pid_ = fork();
    if (pid_ == 0) {
        const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int in = open("/dev/null", O_RDONLY);
        // Exit status 126 means the child's set-up failed, 127 that execve did; both reach the
        // test as ordinary exit codes.
        if (o < 0 || e < 0 || in < 0 || chdir(dirText.c_str()) != 0) _exit(126);
        // The program gets the signals a program started from a terminal gets, however the
        // tests were started (a shell's background job ignores SIGINT, and that is inherited).
        signal(SIGINT, SIG_DFL);
        signal(SIGTERM, SIG_DFL);
        // Blocked signals are inherited through execve as well, apart from ignored ones.
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        dup2(in, 0);
        dup2(o, 1);
        dup2(e, 2);
        execve(argp[0], argp.data(), envp.data());
        _exit(127);
    }
}

Process::~Process() {
    kill();
    std::error_code ec;
    fs::remove(outFile_, ec);
    fs::remove(errFile_, ec);
}

// Once waitpid has collected the child its pid may be given to another process, so done_ keeps it
// from being waited for or signalled again.
bool Process::running() {
    if (pid_ <= 0 || done_) return false;
    if (waitpid(pid_, &status_, WNOHANG) == pid_) done_ = true;
    return !done_;
}

// A timeout leaves the program running. The state is looked at before the deadline, so waiting 0
// seconds still reports a program that has ended.
bool Process::waitFor(double seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (running()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

void Process::kill() {
    if (!running()) return;
    ::kill(pid_, SIGKILL);
    if (waitpid(pid_, &status_, 0) == pid_) done_ = true;
}

void Process::terminate() {
    if (running()) ::kill(pid_, SIGTERM);
}

void Process::interrupt() {
    if (running()) ::kill(pid_, SIGINT);
}

// Only the low eight bits of a status survive: a program that returns -1 shows 255, while an
// exitCode of -1 means it did not exit by itself.
RunResult Process::result() const {
    RunResult r;
    r.exited = done_ && WIFEXITED(status_);
    r.exitCode = r.exited ? WEXITSTATUS(status_) : -1;
    r.out = fileBytes(outFile_);
    r.err = fileBytes(errFile_);
    return r;
}

std::string Process::outputSoFar() const { return fileBytes(outFile_); }
std::string Process::errorSoFar() const { return fileBytes(errFile_); }

RunResult runProgram(const fs::path& dir, const std::vector<std::string>& argv,
                     const EnvChanges& env, double seconds) {
    Process p(dir, argv, env);
    if (!p.waitFor(seconds)) p.kill();
    return p.result();
}

std::string demoProgram() { return DEMO_BIN_DIR "/demo"; }
std::string captureProgram() { return DEMO_BIN_DIR "/demo-capture"; }

// A file that cannot be opened reads as an empty string.
std::string fileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

ShowFolder::ShowFolder() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "-" + info->name();
    // Parameterized tests have slashes in their names, which would otherwise make nested
    // directories.
    for (char& c : name)
        if (c == '/') c = '-';
    dir_ = fs::temp_directory_path() /
           ("player-show-" + std::to_string(getpid()) + "-" + name);
    // Two ShowFolders in one test get the same path, so making the second empties the first.
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "data");
}

ShowFolder::~ShowFolder() {
    std::error_code ec;
    fs::remove_all(dir_, ec);
}

void ShowFolder::write(const std::string& name, const std::string& text) const {
    fs::create_directories((dir_ / name).parent_path());
    std::ofstream(dir_ / name, std::ios::binary) << text;
}

bool ShowFolder::png(const std::string& name, int width, int height, const Shader& shade) const {
    fs::create_directories((dir_ / name).parent_path());
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!s) return false;
    for (int y = 0; y < height; ++y) {
        // The pitch is in bytes and may exceed width * 4, so each row's start is computed from it
        // before the cast to pixels.
        auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(s->pixels) + y * s->pitch);
        for (int x = 0; x < width; ++x) row[x] = shade(x, y);
    }
    const bool ok = IMG_SavePNG(s, (dir_ / name).c_str()) == 0;
    SDL_FreeSurface(s);
    return ok;
}

bool ShowFolder::png(const std::string& name, int width, int height, std::uint32_t argb) const {
    return png(name, width, height, [argb](int, int) { return argb; });
}

bool ShowFolder::archive(const std::vector<std::pair<std::string, std::string>>& files,
                         const std::string& password) const {
    std::vector<std::pair<std::string, rartest::Bytes>> members;
    for (const auto& [name, bytes] : files) members.emplace_back(name, rartest::bytesOf(bytes));
    return rartest::writeFile((dir_ / "data.rar").string(), rartest::storedArchive(members, password));
}

std::string ShowFolder::read(const std::string& name) const { return fileBytes(dir_ / name); }

void ShowFolder::remove(const std::string& name) const {
    std::error_code ec;
    fs::remove_all(dir_ / name, ec);
}

RunResult ShowFolder::capture(const std::string& args, const EnvChanges& env) const {
    std::vector<std::string> argv{captureProgram(), "--out", "out"};
    // Words split at white space only; quotes do not group them.
    for (std::string& w : splitWords(args)) argv.push_back(std::move(w));
    // The tester's own password setting must not reach shows that expect the default.
    EnvChanges all{"DEMO_ARCHIVE_PASSWORD"};
    // The caller's changes come last, so a password given there overrides the removal above.
    all.insert(all.end(), env.begin(), env.end());
    return runProgram(dir_, argv, all, 60);
}

// Nothing is added to env here, so a caller that needs the password variable removed must list it.
RunResult ShowFolder::play(const EnvChanges& env, double seconds) const {
    return runProgram(dir_, {demoProgram()}, env, seconds);
}

}  // namespace player
