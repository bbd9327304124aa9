#include "tools/demo-rar/add_command.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <string.h>  // explicit_bzero
#include <vector>

#include "archive/crypt20.h"
#include "archive/writer/archive_writer.h"
#include "tools/demo-rar/member_order.h"
#include "tools/demo-rar/rar_commands.h"

namespace demorar {
namespace {

const char* const kAddUsage =
    "usage: demo-rar a [-m0..-m5] [-s] [-mm] [-p PASSWORD | --password-file FILE] [--order LIST]\n"
    "                  ARCHIVE PATH...\n"
    "  -m0 stores, -m1 to -m5 compress with more effort (default -m3); -s makes a solid\n"
    "  archive; -mm lets members use the multimedia mode where it packs smaller; -p or the\n"
    "  first line of FILE gives the password every member is encrypted with; the members LIST\n"
    "  names (one a line, as demo-check --load-order prints them) go first, in its order\n";

struct AddOptions {
    rarwriter::WriteOptions write;
    std::string passwordFile;
    std::string orderFile;
    bool passwordGiven = false;
    std::string archive;
    std::vector<std::string> paths;
};

void wipe(std::string& s) {
    if (!s.empty()) explicit_bzero(s.data(), s.size());
    s.clear();
}

const char* parse(int argc, char** argv, AddOptions& o) {
    for (int i = 0; i < argc; ++i) {
        std::string a = argv[i];
        if (a.size() == 3 && a[0] == '-' && a[1] == 'm' && a[2] >= '0' && a[2] <= '5') {
            o.write.pack.method = static_cast<unsigned>(a[2] - '0');
        } else if (a == "-s") {
            o.write.pack.solid = true;
        } else if (a == "-mm") {
            o.write.pack.multimedia = true;
        } else if (a == "-p" || a == "--password-file") {
            if (i + 1 >= argc) return "option needs a value";
            if (o.passwordGiven) return "give the password once";
            o.passwordGiven = true;
            if (a == "-p") {
                o.write.password = argv[++i];
                explicit_bzero(argv[i], std::strlen(argv[i]));
                if (o.write.password.empty()) return "-p needs a password";
            } else {
                o.passwordFile = argv[++i];
            }
        } else if (a == "--order") {
            if (i + 1 >= argc) return "option needs a value";
            o.orderFile = argv[++i];
        } else if (a.size() > 1 && a[0] == '-') {
            return "unknown option";
        } else if (o.archive.empty()) {
            o.archive = a;
        } else {
            o.paths.push_back(a);
        }
    }
    if (o.archive.empty() || o.paths.empty()) return "a needs an archive and at least one path";
    return nullptr;
}

// The first line of the file, without its line end.
bool readPasswordFile(const std::string& path, std::string& password, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read the password file " + path;
        return false;
    }
    std::getline(in, password);
    if (!password.empty() && password.back() == '\r') password.pop_back();
    if (in.bad()) {
        error = "cannot read the password file " + path;
        return false;
    }
    if (password.empty()) {
        error = "the password file " + path + " is empty";
        return false;
    }
    return true;
}

void reportProgress(std::uint64_t done, std::uint64_t total) {
    static int lastTenth = -1;
    constexpr std::uint64_t kWorthReporting = 4u << 20;
    if (total < kWorthReporting) return;
    int tenth = static_cast<int>(done * 10 / total);
    if (tenth == lastTenth) return;
    lastTenth = tenth;
    std::fprintf(stderr, "demo-rar: %3d%% (%.1f of %.1f MiB)\n", tenth * 10, done / 1048576.0, total / 1048576.0);
}

int fail(const std::string& message) {
    std::fprintf(stderr, "demo-rar: %s\n", message.c_str());
    return kFailed;
}

int run(AddOptions& o) {
    std::string error;
    if (!o.passwordFile.empty() && !readPasswordFile(o.passwordFile, o.write.password, error)) return fail(error);
    if (o.write.password.size() > rarextract::kMaxPassword)
        return fail("the password is longer than " + std::to_string(rarextract::kMaxPassword) + " characters");
    std::vector<rarwriter::InputFile> files;
    if (!rarwriter::collectInputs(o.paths, files, error)) return fail(error);
    if (files.empty()) return fail("no files to add");
    if (!o.orderFile.empty() && !orderByList(o.orderFile, files, error)) return fail(error);
    o.write.progress = reportProgress;
    if (!rarwriter::writeArchive(o.archive, files, o.write, error)) return fail(error);
    return kOk;
}

}  // namespace

int addCommand(int argc, char** argv) {
    AddOptions o;
    const char* problem = parse(argc, argv, o);
    int result;
    if (problem) {
        std::fprintf(stderr, "demo-rar: %s\n", problem);
        std::fputs(kAddUsage, stderr);
        result = kUsage;
    } else {
        result = run(o);
    }
    wipe(o.write.password);
    return result;
}

}  // namespace demorar
