// demo-rar: lists, tests and extracts members of the show's archives with the player's own
// reader. Exit 0 on success, 1 on failure, 2 on a usage error.
#include <cstdio>
#include <cstring>
#include <string>
#include <string.h>  // explicit_bzero
#include <vector>

#include "tools/demo-rar/add_command.h"
#include "tools/demo-rar/password_input.h"
#include "tools/demo-rar/rar_commands.h"

namespace {

const char* const kUsage =
    "usage: demo-rar l ARCHIVE\n"
    "       demo-rar t ARCHIVE [-p PASSWORD | --password-file FILE]\n"
    "       demo-rar x ARCHIVE MEMBER [-p PASSWORD | --password-file FILE] [-o FILE]\n"
    "       demo-rar a [-m0..-m5] [-s] [-mm] [-p PASSWORD | --password-file FILE] [--order LIST]\n"
    "                  ARCHIVE PATH...\n"
    "  l  list every block: unpacked and packed size, method, version needed, flags, name\n"
    "  t  test every member and print OK or the failure for each\n"
    "  x  extract one member to its base name in the current folder, to FILE, or with\n"
    "     -o - to standard output\n"
    "  a  add files (folders recursively) to a new archive\n"
    "  -- ends the options: every later argument is a name (a member named -x)\n";

struct Options {
    std::string command;
    std::vector<std::string> positional;
    char* password = nullptr;  // points into argv, wiped once taken
    std::string passwordFile;
    std::string output;
    // Tells an explicit empty -o, which parse refuses, from no -o at all, which extractOne reads
    // as the member's base name.
    bool outputGiven = false;
};

int usage(const char* problem) {
    if (problem) std::fprintf(stderr, "demo-rar: %s\n", problem);
    std::fputs(kUsage, stderr);
    // The qualified name is the exit code 2; the unqualified kUsage printed above is the help
    // text.
    return demorar::kUsage;
}

// Returns a usage problem, or null.
const char* parse(int argc, char** argv, Options& o) {
    // Options and names may be mixed, because the first bare word becomes the command and later
    // ones are positional: "-p x t show.rar" parses like "t show.rar -p x". Whether the options
    // suit the command can be judged only after the loop.
    bool optionsEnded = false, passwordGiven = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (!optionsEnded && a == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && (a == "-p" || a == "--password-file" || a == "-o")) {
            // The next argument is the value whatever it looks like, so "-o -" stores "-" and "-o
            // --" does not end the options.
            if (i + 1 >= argc) return "option needs a value";
            if (a == "-o") {
                o.output = argv[++i], o.outputGiven = true;
                continue;
            }
            if (passwordGiven) return "give the password once";
            passwordGiven = true;
            if (a == "-p") {
                // Keeps a pointer instead of a std::string copy, which the wipe in main would not
                // reach.
                if (!*(o.password = argv[++i])) return "-p needs a password";
            } else if ((o.passwordFile = argv[++i]).empty()) return "--password-file needs a file name";
        } else if (!optionsEnded && a.size() > 1 && a[0] == '-') {
            // A lone "-" does not get here: it is too short for the size test and counts as a
            // name.
            return "unknown option";
        } else if (o.command.empty()) {
            o.command = a;
        } else {
            o.positional.push_back(a);
        }
    }
    if (o.command != "l" && o.command != "t" && o.command != "x") return "unknown command";
    std::size_t wanted = o.command == "x" ? 2 : 1;
    if (o.positional.size() != wanted) return "wrong number of arguments";
    if (o.command == "l" && passwordGiven) return "l takes no password";
    if (o.command != "x" && o.outputGiven) return "-o belongs to x";
    if (o.outputGiven && o.output.empty()) return "-o needs a file name";
    return nullptr;
}

// Needs an Options that parse accepted: positional is indexed unchecked, and a command other than
// l or t is run as x.
int run(Options& o) {
    if (o.command == "l") return demorar::listBlocks(o.positional[0]);
    demorar::PasswordInput password;
    std::string error;
    // With neither source given, taken is true and password.text() stays null.
    bool taken = o.password ? password.takeArgument(o.password, error)
                            : o.passwordFile.empty() || password.readFile(o.passwordFile, error);
    if (!taken) {
        std::fprintf(stderr, "demo-rar: %s\n", error.c_str());
        return demorar::kFailed;
    }
    if (o.command == "t") return demorar::testMembers(o.positional[0], password.text());
    return demorar::extractOne(o.positional[0], o.positional[1], password.text(), o.output);
}

}  // namespace

int main(int argc, char** argv) {
    // Help is looked for before parsing, so it works after the word a too, but not past "--",
    // where -h may be a member's name.
    for (int i = 1; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(kUsage, stdout);
            return demorar::kOk;
        }
    }
    if (argc > 1 && std::strcmp(argv[1], "a") == 0) return demorar::addCommand(argc - 2, argv + 2);
    Options o;
    const char* problem = parse(argc, argv, o);
    int result = problem ? usage(problem) : run(o);
    // Matters when parse stored the pointer and then met a usage problem. After takeArgument has
    // wiped the text its length is 0, and this does nothing.
    if (o.password) explicit_bzero(o.password, std::strlen(o.password));
    return result;
}
