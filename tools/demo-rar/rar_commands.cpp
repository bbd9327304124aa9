#include "tools/demo-rar/rar_commands.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "archive/archive_list.h"
#include "archive/rarextract.h"
#include "tools/demo-rar/log_reasons.h"

namespace demorar {
namespace {

using rarextract::BlockHeader;

std::string methodName(std::uint8_t method) {
    if (method == rarextract::kMethodStored) return "stored";
    char text[16];
    std::snprintf(text, sizeof text, "m%d", method - 0x30);
    return text;
}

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
    unsigned data = (b.flags & rarextract::kFlagHasData) ? b.packedSize : 0;
    std::printf("%-10s %-10u %-7s %-4s %-24s (block type 0x%02x%s, header %u bytes)\n", "-", data, "-",
                "-", "-", b.type, b.type == rarextract::kSubBlock ? ", sub-block" : "", b.headerSize);
}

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
    ok = close(fd) == 0 && ok;
    if (!ok) std::fprintf(stderr, "demo-rar: could not write %s\n", path.c_str());
    return ok;
}

}  // namespace

std::string baseName(const std::string& member) {
    std::size_t cut = member.find_last_of("/\\");
    std::string base = cut == std::string::npos ? member : member.substr(cut + 1);
    if (base == "." || base == "..") return "";
    return base;
}

int listBlocks(const std::string& archive) {
    std::string problem;
    bool listed = rarextract::walkArchive(
        archive.c_str(),
        [&](const rarextract::MainHeader& main) {
            bool solid = (main.flags & rarextract::kArchiveSolid) != 0;
            std::printf("Archive %s%s\n", archive.c_str(), solid ? " (solid)" : "");
            std::printf("%-10s %-10s %-7s %-4s %-24s %s\n", "Unpacked", "Packed", "Method", "Ver",
                        "Flags", "Name");
        },
        [](const BlockHeader& b) {
            printBlock(b);
            return true;
        },
        problem);
    if (!listed) std::fprintf(stderr, "demo-rar: %s: %s\n", archive.c_str(), problem.c_str());
    return listed ? kOk : kFailed;
}

namespace {

struct TestCount {
    int members = 0, failures = 0;
};

void testMember(const std::string& archive, const char* password, const BlockHeader& b,
                LogReasons& reasons, TestCount& count) {
    ++count.members;
    unsigned char* data = nullptr;
    std::uint32_t size = 0;
    reasons.mark();
    if (rarextract::extractMember(&data, &size, b.name, archive.c_str(), password)) {
        std::printf("OK      %s\n", b.name);
        std::free(data);
        return;
    }
    ++count.failures;
    std::string reason = reasons.reasonSinceMark();
    std::printf("FAILED  %s: %s\n", b.name, reason.empty() ? "not extracted" : reason.c_str());
}

}  // namespace

int testMembers(const std::string& archive, const char* password) {
    LogReasons reasons;
    TestCount count;
    std::string problem;
    // Each member is tested by a complete extraction while the walk holds its own handle.
    bool walked = rarextract::walkArchive(
        archive.c_str(), [](const rarextract::MainHeader&) {},
        [&](const BlockHeader& b) {
            if (b.type == rarextract::kFileBlock) testMember(archive, password, b, reasons, count);
            return true;
        },
        problem);
    if (!walked) {
        std::fprintf(stderr, "demo-rar: %s: %s\n", archive.c_str(), problem.c_str());
        return kFailed;
    }
    std::printf("%d of %d members OK\n", count.members - count.failures, count.members);
    return count.failures ? kFailed : kOk;
}

int extractOne(const std::string& archive, const std::string& member, const char* password,
               const std::string& output) {
    LogReasons reasons;
    reasons.mark();
    unsigned char* data = nullptr;
    std::uint32_t size = 0;
    if (!rarextract::extractMember(&data, &size, member.c_str(), archive.c_str(), password)) {
        std::string reason = reasons.reasonSinceMark();
        std::fprintf(stderr, "demo-rar: %s: %s\n", member.c_str(),
                     reason.empty() ? "not found in the archive" : reason.c_str());
        return kFailed;
    }
    bool ok = writeOutput(output, member, data, size);
    std::free(data);
    return ok ? kOk : kFailed;
}

}  // namespace demorar
