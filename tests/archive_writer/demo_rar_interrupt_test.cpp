// demo-rar a ended part way (a signal, the file size limit) or given a file larger than its
// memory limit: no archive and no partial file stay behind, and the next run succeeds.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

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

    // Starts `demo-rar a -m5 out.rar data` and returns its process once its partial file exists.
    pid_t startPacking() {
        pid_t pid = ::fork();
        if (pid == 0) {
            if (::chdir(dir_.path().c_str()) != 0) ::_exit(127);
            ::execl(DEMO_RAR_EXE, DEMO_RAR_EXE, "a", "-m5", "out.rar", "data", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        for (int i = 0; i < 500 && !partialExists(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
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

}  // namespace
