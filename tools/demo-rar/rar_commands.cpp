/*
 * Runs the archive library's walk, test and extract calls and turns their results into text and an
 * exit code. Listing and testing print a line from a callback as each block or member comes by,
 * while extraction receives the whole member in memory and then writes it out. Lists and test
 * results go to standard output; problems of the archive as a whole go through reportArchive to
 * standard error.
 */
#include "tools/demo-rar/rar_commands.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "archive/archive_list.h"
#include "archive/extraction.h"

namespace demorar {
namespace {

using rarextract::BlockHeader;

// Other methods are numbered from 0x30, so 0x33 prints as m3.
std::string methodName(std::uint8_t method) {
    if (method == rarextract::kMethodStored) return "stored";
    char text[16];
    std::snprintf(text, sizeof text, "m%d", method - 0x30);
    return text;
}

// Joins the names of the set flags with commas, as in "solid,encrypted"; a lone dash keeps the
// column filled when none is set.
std::string flagText(const BlockHeader& b) {
    std::string flags;
    auto add = [&](bool on, const char* name) {
        if (!on) return;
        if (!flags.empty()) flags += ",";
        flags += name;
    };
    add(b.flags & rarextract::kFlagSolidMember, "solid");
    add(b.flags & rarextract::kFlagEncrypted, "encrypted");
    add(b.flags & rarextract::kFlagComment, "comment");
    return flags.empty() ? "-" : flags;
}

void printBlock(const BlockHeader& b) {
    if (b.type == rarextract::kFileBlock) {
        std::printf("%-10u %-10u %-7s v%-3u %-24s %s\n", b.unpackedSize, b.packedSize,
                    methodName(b.method).c_str(), b.unpackVersion, flagText(b).c_str(), b.name);
        return;
    }
    // For blocks other than files the packed size counts only if the flag says that data follows;
    // otherwise 0 is shown.
    unsigned data = (b.flags & rarextract::kFlagHasData) ? b.packedSize : 0;
    std::printf("%-10s %-10u %-7s %-4s %-24s (block type 0x%02x%s, header %u bytes)\n", "-", data, "-",
                "-", "-", b.type, b.type == rarextract::kSubBlock ? ", sub-block" : "", b.headerSize);
}

// write may take fewer bytes than asked for: if 4 of 10 are taken, the loop goes on with the
// remaining 6. A result of 0 or less is a failure, and a size of 0 succeeds without a write.
bool writeAll(int fd, const unsigned char* data, std::uint32_t size) {
    while (size > 0) {
        ssize_t n = write(fd, data, size);
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::uint32_t>(n);
    }
    return true;
}

bool writeOutput(const std::string& output, const std::string& member, const unsigned char* data,
                 std::uint32_t size) {
    if (output == "-") return writeAll(STDOUT_FILENO, data, size);
    // Only the default name is cut to its last component; a name given by the user is opened as it
    // stands.
    std::string path = output.empty() ? baseName(member) : output;
    if (path.empty()) {
        std::fprintf(stderr, "demo-rar: %s does not name a file; use -o\n", member.c_str());
        return false;
    }
    // The default name never follows a link out of the current folder.
    int flags = O_WRONLY | O_CREAT | O_TRUNC | (output.empty() ? O_NOFOLLOW : 0);
    int fd = open(path.c_str(), flags, 0644);
    if (fd < 0) {
        std::perror(("demo-rar: " + path).c_str());
        return false;
    }
    bool ok = writeAll(fd, data, size);
    // close stands on the left so that it runs even after a failed write; its own result counts
    // because an error may show up only then.
    ok = close(fd) == 0 && ok;
    if (!ok) std::fprintf(stderr, "demo-rar: could not write %s\n", path.c_str());
    return ok;
}

void reportArchive(const std::string& archive, const std::string& problem) {
    std::fflush(stdout);  // after the lines it follows, also when both go to one file
    std::fprintf(stderr, "demo-rar: %s: %s\n", archive.c_str(), problem.c_str());
}

}  // namespace

// For "dir\sub/a.txt" the result is "a.txt"; "dir/" and "dir/.." both give an empty string, which
// writeOutput refuses.
std::string baseName(const std::string& member) {
    std::size_t cut = member.find_last_of("/\\");
    std::string base = cut == std::string::npos ? member : member.substr(cut + 1);
    if (base == "." || base == "..") return "";
    return base;
}

int listBlocks(const std::string& archive) {
    std::string problem;
    int members = 0;
    bool opened = false;
    bool walked = rarextract::walkArchive(
        archive.c_str(),
        [&](const rarextract::MainHeader& main) {
            opened = true;
            bool solid = (main.flags & rarextract::kArchiveSolid) != 0;
            std::printf("Archive %s%s\n", archive.c_str(), solid ? " (solid)" : "");
            std::printf("%-10s %-10s %-7s %-4s %-24s %s\n", "Unpacked", "Packed", "Method", "Ver",
                        "Flags", "Name");
        },
        [&](const BlockHeader& b) {
            // The comparison adds 1 for a file block and 0 for the others, which are still
            // printed.
            members += b.type == rarextract::kFileBlock;
            printBlock(b);
            return true;
        },
        problem);
    if (!walked) reportArchive(archive, problem);
    // An empty archive is listed correctly; it is only told, since a show's archive is
    // never meant to be empty.
    else if (opened && members == 0) reportArchive(archive, "no members");
    // An archive without members returns kOk here, whereas testMembers fails it.
    return walked ? kOk : kFailed;
}

namespace {

// The archive's own problem after a pass, or empty.
std::string passProblem(const rarextract::PassEnd& end) {
    // The order decides which problem is told: the archive's own reason, then a broken block
    // chain, then the lack of members.
    if (end.archive != rarextract::ExtractReason::Ok) return rarextract::reasonText(end.archive);
    std::string broken = rarextract::chainEndText(end.chain, end.offset, end.fileSize);
    if (!broken.empty()) return broken;
    return end.members == 0 ? "no members" : "";
}

}  // namespace

int testMembers(const std::string& archive, const char* password) {
    rarextract::ExtractionContext context;
    int failures = 0;
    rarextract::PassEnd end = rarextract::extractEach(
        context, archive.c_str(), password, [&](const BlockHeader& b, rarextract::ExtractReason reason) {
            if (reason == rarextract::ExtractReason::Ok) {
                std::printf("OK      %s\n", b.name);
                return;
            }
            ++failures;
            std::printf("FAILED  %s: %s\n", b.name, rarextract::reasonText(reason));
        });
    std::string problem = passProblem(end);
    // Without a usable archive the count of members would mean nothing, so the summary is left
    // out.
    if (end.archive != rarextract::ExtractReason::Ok) {
        reportArchive(archive, problem);
        return kFailed;
    }
    std::printf("%d of %d members OK\n", end.members - failures, end.members);
    if (!problem.empty()) reportArchive(archive, problem);
    // A broken chain or an archive without members fails the test even if no member did.
    return failures || !problem.empty() ? kFailed : kOk;
}

int extractOne(const std::string& archive, const std::string& member, const char* password,
               const std::string& output) {
    rarextract::ExtractionContext context;
    unsigned char* data = nullptr;
    std::uint32_t size = 0;
    rarextract::ExtractReason reason =
        rarextract::extract(context, member.c_str(), archive.c_str(), password, data, size);
    if (reason != rarextract::ExtractReason::Ok) {
        std::fprintf(stderr, "demo-rar: %s: %s\n", member.c_str(), rarextract::reasonText(reason));
        return kFailed;
    }
    bool ok = writeOutput(output, member, data, size);
    // The buffer belongs to this function after a successful extraction and is released whether or
    // not the output could be written.
    std::free(data);
    return ok ? kOk : kFailed;
}

}  // namespace demorar
