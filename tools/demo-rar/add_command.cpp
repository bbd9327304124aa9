/*
 * Carries out the command that packs files into an archive. addCommand has parse turn the
 * arguments into AddOptions, and run then settles the password, collects and orders the input
 * files and hands them to writeArchive. While the archive is being written, noteTemporary keeps
 * the name of the temporary file in globals, where the signal handler finds it. A bad command line
 * returns kUsage with the usage text, a failure in run returns kFailed with its message.
 */
#include "tools/demo-rar/add_command.h"

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string.h>  // explicit_bzero
#include <string>
#include <vector>

#include "archive/writer/archive_writer.h"
#include "tools/demo-rar/member_order.h"
#include "tools/demo-rar/password_input.h"
#include "tools/demo-rar/rar_commands.h"

namespace demorar {
namespace {

const char* const kAddUsage =
    "usage: demo-rar a [-m0..-m5] [-s] [-mm] [-p PASSWORD | --password-file FILE] [--order LIST] [--]\n"
    "                  ARCHIVE PATH...\n"
    "  -m0 stores, -m1 to -m5 compress with more effort (default -m3); -s makes a solid\n"
    "  archive; -mm lets members use the multimedia mode where it packs smaller; -p or the\n"
    "  first line of FILE gives the password every member is encrypted with; the members LIST\n"
    "  names (one a line, as demo-check --load-order prints them) go first, in its order\n";

struct AddOptions {
    rarwriter::WriteOptions write;
    PasswordInput password;
    std::string passwordFile;
    std::string orderFile;
    // Points into argv instead of holding a copy, so that the password can be overwritten where
    // the process's arguments lie.
    char* passwordArgument = nullptr;
    std::string archive;
    std::vector<std::string> paths;
};

// Returns null on success, else the problem as text. Reading starts at argv[0], so the caller
// passes only what follows the command's name. Options may also stand after the archive or between
// paths.
const char* parse(int argc, char** argv, AddOptions& o) {
    bool passwordGiven = false, optionsEnded = false;
    for (int i = 0; i < argc; ++i) {
        std::string a = argv[i];
        // A lone "-" counts as a name, and after "--" so does everything else, which lets a path
        // begin with a dash.
        if (optionsEnded || a == "-" || a[0] != '-') {
            if (o.archive.empty()) o.archive = a;
            else o.paths.push_back(a);
        } else if (a == "--") {
            optionsEnded = true;
        } else if (a.size() == 3 && a[0] == '-' && a[1] == 'm' && a[2] >= '0' && a[2] <= '5') {
            o.write.pack.method = static_cast<unsigned>(a[2] - '0');
        } else if (a == "-s") {
            o.write.pack.solid = true;
        } else if (a == "-mm") {
            o.write.pack.multimedia = true;
        } else if (a == "-p" || a == "--password-file") {
            if (i + 1 >= argc) return "option needs a value";
            if (passwordGiven) return "give the password once";
            passwordGiven = true;
            // The next argument is taken whatever it looks like: "-p -s" makes "-s" the password.
            // The pointer is kept before any later argument can fail, so addCommand can still
            // erase it.
            if (a == "-p") o.passwordArgument = argv[++i];
            else o.passwordFile = argv[++i];
            if (!*argv[i]) return a == "-p" ? "-p needs a password" : "--password-file needs a file name";
        } else if (a == "--order") {
            if (i + 1 >= argc) return "option needs a value";
            o.orderFile = argv[++i];
        } else {
            return "unknown option";
        }
    }
    if (o.archive.empty() || o.paths.empty()) return "a needs an archive and at least one path";
    return nullptr;
}

// A line at each tenth of a large archive; `lastTenth` is the last one reported (-1: none).
void reportProgress(std::uint64_t done, std::uint64_t total, int& lastTenth) {
    constexpr std::uint64_t kWorthReporting = 4u << 20;
    // Leaving here for small archives also keeps a total of 0 out of the division below. For 3 of
    // 8 MiB that division gives 30 / 8 = 3, reported as 30%.
    if (total < kWorthReporting) return;
    int tenth = static_cast<int>(done * 10 / total);
    if (tenth == lastTenth) return;
    lastTenth = tenth;
    std::fprintf(stderr, "demo-rar: %3d%% (%.1f of %.1f MiB)\n", tenth * 10, done / 1048576.0, total / 1048576.0);
}

// Each line of the message, prefixed.
int fail(const std::string& message) {
    std::size_t from = 0;
    // With <= an empty message still prints one prefixed line; "a\nb" prints two. The last piece
    // sets from to size + 1, which ends the loop.
    while (from <= message.size()) {
        std::size_t to = message.find('\n', from);
        if (to == std::string::npos) to = message.size();
        std::fprintf(stderr, "demo-rar: %.*s\n", static_cast<int>(to - from), message.c_str() + from);
        from = to + 1;
    }
    return kFailed;
}

// The archive's temporary file, for the signal handlers: a signal that ends the program
// removes it, so that the next run finds no partial archive.
char g_temporary[4096];
volatile sig_atomic_t g_haveTemporary = 0;

// Restoring the default action and raising the signal again makes the program end by that signal,
// so its parent sees the true cause. Only calls allowed inside a signal handler may be used here.
void removeTemporaryAndDie(int signal) {
    if (g_haveTemporary) ::unlink(g_temporary);
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

void noteTemporary(const char* path) {
    // The flag goes down before the path changes and up again after the copy, so it vouches only
    // for a whole name. A null path just clears it, and one too long for the buffer is not noted
    // rather than cut short.
    g_haveTemporary = 0;
    if (!path || std::strlen(path) >= sizeof g_temporary) return;
    std::memcpy(g_temporary, path, std::strlen(path) + 1);
    g_haveTemporary = 1;
}

void removeTemporaryOnSignals() {
    struct sigaction action {};
    action.sa_handler = removeTemporaryAndDie;
    sigemptyset(&action.sa_mask);
    // A signal ignored on entry (nohup, a background job of a script) stays ignored.
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGXFSZ, SIGPIPE}) {
        // With a null new action, sigaction only reports the current one.
        struct sigaction before {};
        if (::sigaction(s, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
        ::sigaction(s, &action, nullptr);
    }
}

int run(AddOptions& o) {
    std::string error;
    if (o.passwordArgument && !o.password.takeArgument(o.passwordArgument, error)) return fail(error);
    if (!o.passwordFile.empty() && !o.password.readFile(o.passwordFile, error)) return fail(error);
    std::vector<rarwriter::InputFile> files;
    rarwriter::SkippedEntries skipped;
    bool collected = rarwriter::collectInputs(o.paths, files, error, &skipped);
    // Printed before the result is tested, so the skipped entries are named even when collecting
    // fails.
    for (const std::string& s : skipped) std::fprintf(stderr, "demo-rar: skipped %s\n", s.c_str());
    if (!collected) return fail(error);
    if (files.empty()) return fail("no files to add");
    if (!o.orderFile.empty() && !orderByList(o.orderFile, files, error)) return fail(error);
    o.write.password = o.password.text();
    int lastTenth = -1;
    // The callback refers to the local lastTenth, so it must not be called once run has returned.
    o.write.progress = [&lastTenth](std::uint64_t done, std::uint64_t total) { reportProgress(done, total, lastTenth); };
    o.write.temporaryFile = noteTemporary;
    // The handlers have to be in place before writeArchive starts, since it may create the
    // temporary file.
    removeTemporaryOnSignals();
    if (!rarwriter::writeArchive(o.archive, files, o.write, error)) return fail(error);
    return kOk;
}

}  // namespace

int addCommand(int argc, char** argv) {
    AddOptions o;
    const char* problem = parse(argc, argv, o);
    if (problem) {
        // run is not reached on this path, so the password is erased here; explicit_bzero is not
        // optimised away as a plain memset could be.
        if (o.passwordArgument) explicit_bzero(o.passwordArgument, std::strlen(o.passwordArgument));
        std::fprintf(stderr, "demo-rar: %s\n", problem);
        std::fputs(kAddUsage, stderr);
        return kUsage;
    }
    return run(o);
}

}  // namespace demorar
