// The archive session against a fresh extraction: every load gives the same result, bytes
// and debug-log entries as extract() from the start, in any order of loads; loads in
// archive order cost one pass.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <regex>

#include "archive/archive_list.h"
#include "archive/archive_session.h"
#include "archive/writer/archive_writer.h"
#include "archive/writer/member_packer.h"
#include "tests/archive/archive_test_support.h"

using namespace rartest;
namespace fs = std::filesystem;

namespace {

struct Load {
    rarextract::ExtractReason reason;
    Bytes data;
    std::vector<std::string> log;  // the entries this load wrote, without their time stamps
};

// The entries written to the log since `from` bytes into it.
std::vector<std::string> logSince(const LogCapture& log, std::size_t& from) {
    std::string text = log.text();
    std::string tail = text.size() > from ? text.substr(from) : std::string();
    from = text.size();
    static const std::regex stamp(R"( +\d+ ms \(line)");
    std::vector<std::string> out;
    std::istringstream in(tail);
    for (std::string line; std::getline(in, line);) out.push_back(std::regex_replace(line, stamp, "(line"));
    return out;
}

Load fromStart(const std::string& archive, const std::string& name, const char* password, const LogCapture& log,
               std::size_t& logged) {
    rarextract::ExtractionContext context;
    unsigned char* data = nullptr;
    std::uint32_t size = 0;
    Load l{rarextract::extract(context, name.c_str(), archive.c_str(), password, data, size), {}, {}};
    if (data) l.data.assign(data, data + size);
    std::free(data);
    l.log = logSince(log, logged);
    return l;
}

Load fromSession(rarextract::ArchiveSession& session, const std::string& name, const char* password,
                 const LogCapture& log, std::size_t& logged) {
    unsigned char* data = nullptr;
    std::uint32_t size = 0;
    Load l{session.extract(name.c_str(), password, data, size), {}, {}};
    if (data) l.data.assign(data, data + size);
    std::free(data);
    l.log = logSince(log, logged);
    return l;
}

// Loads in archive order, backwards, and in a shuffled order with repeats, names in
// another letter case and a missing name, each compared with a load from the start.
std::vector<std::string> loadOrders(const std::vector<std::string>& names) {
    std::vector<std::string> order = names;
    order.insert(order.end(), names.rbegin(), names.rend());
    std::vector<std::string> mixed = names;
    mixed.insert(mixed.end(), names.begin(), names.end());
    for (const auto& n : names) {
        std::string upper = n;
        std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
        mixed.push_back(upper);
    }
    mixed.push_back("no such member");
    std::mt19937 random(7);
    std::shuffle(mixed.begin(), mixed.end(), random);
    order.insert(order.end(), mixed.begin(), mixed.end());
    order.insert(order.end(), names.begin(), names.end());
    return order;
}

// Each load of `order` (all of loadOrders when empty) against a load from the start, with
// the password of its turn; the session's costs at the end.
rarextract::SessionStats expectSameLoads(const std::string& archive, const char* password,
                                         std::vector<std::string> order = {},
                                         std::vector<const char*> passwords = {}) {
    LogCapture log;
    rarextract::logOpen();
    std::size_t logged = log.text().size();
    rarextract::ArchiveSession session(archive);
    if (order.empty()) order = loadOrders(memberNames(archive));
    for (std::size_t i = 0; i < order.size(); ++i) {
        const std::string& name = order[i];
        const char* turn = passwords.empty() ? password : passwords[i % passwords.size()];
        Load expected = fromStart(archive, name, turn, log, logged);
        Load got = fromSession(session, name, turn, log, logged);
        EXPECT_EQ(got.reason, expected.reason) << archive << ": " << name;
        EXPECT_EQ(got.data, expected.data) << archive << ": " << name;
        EXPECT_EQ(got.log, expected.log) << archive << ": " << name;
    }
    EXPECT_EQ(session.stats().walks, 1u) << archive;
    return session.stats();
}

std::vector<std::string> realArchives() {
    std::vector<std::string> out;
    for (const auto& entry : fs::recursive_directory_iterator(sharedRar("")))
        if (entry.is_regular_file() && entry.path().extension() == ".rar") out.push_back(entry.path().string());
    std::sort(out.begin(), out.end());
    return out;
}

// A solid (or not) archive of `count` small files, encrypted, as a release is packed; with
// `large`, each file is 90 KB of noise, large enough to be decoded ahead.
std::string packedArchive(const ScratchDir& dir, int count, bool solid, const std::string& name, bool large = false) {
    std::vector<rarwriter::InputFile> files;
    std::mt19937 noise(11);
    for (int i = 0; i < count; ++i) {
        std::string path = dir.file("in-" + std::to_string(i) + ".txt");
        std::string text;
        for (int k = 0; k < 40 + i * 7; ++k) text += "line " + std::to_string(i * k) + " of member\n";
        if (large)
            while (text.size() < 90000) text += static_cast<char>(noise());
        writeFile(path, bytesOf(text));
        files.push_back({path, "tex\\member-" + std::to_string(i) + ".txt"});
    }
    rarwriter::WriteOptions options;
    options.pack.method = 5;
    options.pack.solid = solid;
    options.password = "secret";
    std::string error;
    const std::string archive = dir.file(name);
    EXPECT_TRUE(rarwriter::writeArchive(archive, files, options, error)) << error;
    return archive;
}

}  // namespace

TEST(ArchiveSession, EveryLoadOfTheRealArchivesIsTheLoadFromTheStart) {
    for (const std::string& archive : realArchives()) {
        expectSameLoads(archive, "password");
        expectSameLoads(archive, nullptr);
    }
}

TEST(ArchiveSession, WrittenArchivesLoadAsFromTheStart) {
    ScratchDir dir;
    for (bool solid : {true, false}) {
        SCOPED_TRACE(solid ? "solid" : "not solid");
        std::string archive = packedArchive(dir, 12, solid, solid ? "solid.rar" : "plain.rar");
        expectSameLoads(archive, "secret");
        expectSameLoads(archive, "wrong");
    }
}

// The entries a scan writes for members it passes, and the fresh state it starts with, are
// kept by loads that do not pass them again.
TEST(ArchiveSession, UnusualArchivesLoadAsFromTheStart) {
    ScratchDir dir;
    SCOPED_TRACE("a solid archive with a broken header before the members");
    Archive broken;
    broken.solid = true;
    for (const char* name : {"first.txt", "second.txt", "third.txt"}) {
        Member m;
        m.name = name;
        m.data = bytesOf(name);
        broken.members.push_back(m);
    }
    broken.members[0].breakHeaderCrc = true;
    writeArchiveFile(dir.file("broken.rar"), broken);
    expectSameLoads(dir.file("broken.rar"), nullptr);

    SCOPED_TRACE("members continuing a stream in an archive not marked solid");
    std::string archive = packedArchive(dir, 6, true, "unmarked.rar");
    Bytes bytes = bytesOf(readText(archive));
    bytes[10] &= ~rarextract::kArchiveSolid;  // the main header's flags
    writeFile(archive, bytes);
    expectSameLoads(archive, "secret");
}

// A large member after the one loaded is decoded ahead: the next load takes it when it asks
// for it with the same password; any other load drops it. Either way each load is the load
// from the start, entries of the log included.
TEST(ArchiveSession, MembersDecodedAheadLoadAsFromTheStart) {
    ScratchDir dir;
    for (bool solid : {true, false}) {
        SCOPED_TRACE(solid ? "solid" : "not solid");
        const std::string archive = packedArchive(dir, 6, solid, solid ? "big-s.rar" : "big-p.rar", true);
        rarextract::SessionStats stats = expectSameLoads(archive, "secret");
        EXPECT_GT(stats.aheadTaken, 5u);
        EXPECT_GT(stats.aheadDropped, 0u);
        const std::vector<std::string> names = memberNames(archive);
        // The member decoded ahead with one password is not given for another.
        stats = expectSameLoads(archive, nullptr, names, {"secret", "wrong", "secret"});
        EXPECT_EQ(stats.aheadTaken, 1u);
    }
}

// A solid stream decoded with one password is no state for a load with another: a scan
// with that password decodes the members before from the start, with its keys.
TEST(ArchiveSession, TheDecoderStateBelongsToThePasswordItWasDecodedWith) {
    ScratchDir dir;
    rarwriter::PackOptions options;
    options.solid = true;
    rarwriter::MemberPacker packer(options);
    Archive a;
    a.solid = true;
    a.password = "secret";
    for (const char* name : {"locked.txt", "open.txt"}) {
        std::string text;
        for (int k = 0; k < 300; ++k) text += std::string(name) + " line " + std::to_string(k * 37 % 101) + "\n";
        const bool locked = a.members.empty();
        rarwriter::PackedMember packed = packer.pack(reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), locked);
        Member m;
        m.name = name;
        m.data = bytesOf(text);
        m.packed = packed.data;
        m.method = packed.method;
        m.encrypted = locked;
        if (packed.solidMember) m.extraFlags = rarextract::kFlagSolidMember;
        a.members.push_back(m);
    }
    ASSERT_TRUE(writeArchiveFile(dir.file("mixed.rar"), a));
    const std::vector<std::string> names = {"locked.txt", "open.txt", "open.txt", "locked.txt", "open.txt"};
    expectSameLoads(dir.file("mixed.rar"), nullptr, names, {"secret", "wrong", "secret", "secret", nullptr});
}

TEST(ArchiveSession, LoadsInArchiveOrderDecodeEachMemberOnce) {
    ScratchDir dir;
    const int count = 30;
    for (bool solid : {true, false}) {
        SCOPED_TRACE(solid ? "solid" : "not solid");
        rarextract::ArchiveSession session(packedArchive(dir, count, solid, solid ? "s.rar" : "p.rar"));
        for (int i = 0; i < count; ++i) {
            unsigned char* data = nullptr;
            std::uint32_t size = 0;
            std::string name = "tex/member-" + std::to_string(i) + ".txt";
            ASSERT_EQ(session.extract(name.c_str(), "secret", data, size), rarextract::ExtractReason::Ok) << name;
            std::free(data);
        }
        EXPECT_EQ(session.stats().walks, 1u);
        EXPECT_EQ(session.stats().decoded, static_cast<std::uint32_t>(count));
        EXPECT_EQ(session.stats().restarts, 0u);
        EXPECT_EQ(session.stats().fullScans, 0u);

        // An earlier member of a solid archive needs the decoding from the start again.
        unsigned char* data = nullptr;
        std::uint32_t size = 0;
        ASSERT_EQ(session.extract("tex/member-3.txt", "secret", data, size), rarextract::ExtractReason::Ok);
        std::free(data);
        EXPECT_EQ(session.stats().restarts, solid ? 1u : 0u);
        EXPECT_EQ(session.stats().decoded, count + (solid ? 4u : 1u));
    }
}

TEST(ArchiveSession, AReplacedArchiveIsReadAgain) {
    ScratchDir dir;
    const std::string archive = dir.file("data.rar");
    rarextract::ArchiveSession session(archive);
    auto load = [&](const char* name) {
        unsigned char* data = nullptr;
        std::uint32_t size = 0;
        rarextract::ExtractReason reason = session.extract(name, nullptr, data, size);
        std::string text = data ? std::string(reinterpret_cast<char*>(data), size) : "(failed)";
        std::free(data);
        return reason == rarextract::ExtractReason::Ok ? text : "(failed)";
    };
    EXPECT_EQ(load("a.txt"), "(failed)");  // no archive yet
    writeFile(archive, storedArchive({{"a.txt", bytesOf("first")}}));
    EXPECT_EQ(load("a.txt"), "first");
    fs::remove(archive);
    writeFile(archive, storedArchive({{"b.txt", bytesOf("x")}, {"a.txt", bytesOf("second, longer")}}));
    EXPECT_EQ(load("a.txt"), "second, longer");
    EXPECT_EQ(session.stats().walks, 2u);
}
