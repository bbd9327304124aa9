// demo-rar a while it runs: ended part way (a signal, the file size limit) no archive and no
// partial file stay behind and the next run succeeds; a file larger than its memory limit is
// packed; and its password lies only in memory that core dumps leave out.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <filesystem>
#include <sstream>

#include "tests/archive/demo_rar_run.h"

namespace {

namespace fs = std::filesystem;
using rartest::demoRar;
using rartest::ToolRun;

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Every file of `folder` but the inputs.
std::vector<std::string> outputs(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        if (e.path().filename() != "data") names.push_back(e.path().filename().string());
    return names;
}

class DemoRarInterrupted : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(dir_.file("data"));
        // Sparse: large to pack, nothing to write.
        std::FILE* f = std::fopen(dir_.file("data/big.bin").c_str(), "w");
        std::fclose(f);
        ASSERT_EQ(::truncate(dir_.file("data/big.bin").c_str(), 1ll << 30), 0);
    }

    // Starts `demo-rar a -m5 [extra...] out.rar data` and returns its process as soon as its
    // partial file is created: what follows the creation must be as safe as what comes later.
    pid_t startPacking(std::vector<std::string> extra = {}) {
        std::vector<std::string> args = {DEMO_RAR_EXE, "a", "-m5"};
        args.insert(args.end(), extra.begin(), extra.end());
        args.insert(args.end(), {"out.rar", "data"});
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        int watch = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
        ::inotify_add_watch(watch, dir_.path().c_str(), IN_CREATE);
        pid_t pid = ::fork();
        if (pid == 0) {
            if (::chdir(dir_.path().c_str()) != 0) ::_exit(127);
            ::execv(DEMO_RAR_EXE, argv.data());
            ::_exit(127);
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!partialExists() && std::chrono::steady_clock::now() < deadline) {
            pollfd ready{watch, POLLIN, 0};
            ::poll(&ready, 1, 10);
            alignas(inotify_event) char events[4096];
            while (::read(watch, events, sizeof events) > 0) {
            }
        }
        ::close(watch);
        return pid;
    }
    bool partialExists() const {
        for (const std::string& name : outputs(dir_.path()))
            if (contains(name, ".partial-")) return true;
        return false;
    }
    rartest::ScratchDir dir_;
};

TEST_F(DemoRarInterrupted, ASignalLeavesNothingAndTheNextRunSucceeds) {
    for (int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(strsignal(signal));
        pid_t pid = startPacking();
        ASSERT_TRUE(partialExists()) << "the tool never started writing";
        ::kill(pid, signal);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
        EXPECT_TRUE(outputs(dir_.path()).empty()) << outputs(dir_.path()).front();
    }
    ToolRun again = demoRar(dir_.path(), {"a", "-m1", "out.rar", "data"});
    EXPECT_EQ(again.exit, 0) << again.err;
    EXPECT_EQ(outputs(dir_.path()), std::vector<std::string>{"out.rar"});
}

TEST_F(DemoRarInterrupted, TheFileSizeLimitLeavesNothing) {
    // dash counts ulimit -f in 512-byte blocks: 64 KiB, less than the stored file.
    ToolRun r = demoRar(dir_.path(), {"a", "-m0", "out.rar", "data"}, "ulimit -f 128;");
    EXPECT_NE(r.exit, 0);
    EXPECT_TRUE(outputs(dir_.path()).empty()) << outputs(dir_.path()).front();
}

TEST_F(DemoRarInterrupted, MemoryDoesNotGrowWithTheFileSize) {
    // 1 GiB in a 400 MiB address space: read whole, it could not be packed.
    for (const char* method : {"-m0", "-m1", "-m5"}) {
        std::string archive = std::string("out") + method + ".rar";
        ToolRun r = demoRar(dir_.path(), {"a", "-s", method, archive, "data"}, "ulimit -v 409600;");
        EXPECT_EQ(r.exit, 0) << method << ": " << r.err;
        ToolRun t = demoRar(dir_.path(), {"t", archive});
        EXPECT_TRUE(contains(t.out, "1 of 1 members OK")) << method << ": " << t.out << t.err;
    }
}

// Scans the memory of a stopped process that a core dump would hold (every readable mapping
// not marked "dd", left out of dumps) for `secret`: where it lies, one line per place, or
// nothing. `read`: the bytes scanned; `excluded`: how many mappings are marked.
std::string whereInDumpableMemory(pid_t pid, const std::string& secret, std::size_t& read, int& excluded) {
    std::ifstream smaps("/proc/" + std::to_string(pid) + "/smaps");
    std::ifstream mem("/proc/" + std::to_string(pid) + "/mem", std::ios::binary);
    struct Range {
        unsigned long from, to;
        bool readable, dumped;
        std::string line;
    };
    std::vector<Range> ranges;
    for (std::string line; std::getline(smaps, line);) {
        unsigned long from = 0, to = 0;
        char perms[5] = {};
        if (std::sscanf(line.c_str(), "%lx-%lx %4s", &from, &to, perms) == 3) {
            ranges.push_back({from, to, perms[0] == 'r', true, line});
        } else if (line.rfind("VmFlags:", 0) == 0 && !ranges.empty()) {
            ranges.back().dumped = line.find(" dd") == std::string::npos;
        }
    }
    std::string where;
    read = 0;
    excluded = 0;
    for (const Range& r : ranges) {
        excluded += !r.dumped;
        if (!r.readable || !r.dumped) continue;
        std::string bytes(r.to - r.from, '\0');
        mem.clear();
        mem.seekg(static_cast<std::streamoff>(r.from));
        mem.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        bytes.resize(static_cast<std::size_t>(std::max<std::streamsize>(mem.gcount(), 0)));
        read += bytes.size();
        for (std::size_t at = bytes.find(secret); at != std::string::npos; at = bytes.find(secret, at + 1))
            where += "at +0x" + (std::ostringstream() << std::hex << at).str() + " of " + r.line + "\n";
    }
    return where;
}

TEST_F(DemoRarInterrupted, ThePasswordIsOnlyInMemoryLeftOutOfCoreDumps) {
    const std::string password = "Kestrel-Dump-5150";
    std::ofstream(dir_.file("pw.txt")) << password << "\n";
    for (const std::vector<std::string>& given :
         {std::vector<std::string>{"--password-file", "pw.txt"}, std::vector<std::string>{"-p", password}}) {
        SCOPED_TRACE(given.front());
        pid_t pid = startPacking(given);
        ASSERT_TRUE(partialExists());
        ::kill(pid, SIGSTOP);
        // Read only once it has stopped: a running process changes its memory under the scan.
        int status = 0;
        const bool stopped = ::waitpid(pid, &status, WUNTRACED) == pid && WIFSTOPPED(status);
        std::size_t read = 0;
        int excluded = 0;
        const std::string where = stopped ? whereInDumpableMemory(pid, password, read, excluded) : "";
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        ASSERT_TRUE(stopped) << status;
        EXPECT_GT(read, 1u << 20) << "the process's memory was read";
        EXPECT_GT(excluded, 0);
        EXPECT_EQ(where, "") << "the password lies in dumped memory";
        for (const std::string& name : outputs(dir_.path()))
            if (contains(name, ".partial-")) fs::remove(dir_.file(name));
    }
}

}  // namespace
