// demo-rar a --order: the members a list names go first, in its order, matched as the
// reader matches names; the rest follow as collected.
#include <gtest/gtest.h>

#include "tests/archive/demo_rar_run.h"
#include "tests/archive_writer/writer_corpus.h"

using namespace writertest;
using rartest::demoRar;
using rartest::ToolRun;

TEST(DemoRarOrder, ListedMembersComeFirstInTheListsOrder) {
    rartest::ScratchDir dir;
    Corpus corpus;
    for (const char* name : {"a.png", "b.png", "script.lua", "tex/c.png", "tex/d.png"})
        corpus[name] = rartest::bytesOf(name);
    writeCorpus(dir.file("data"), corpus);
    // As demo-check --load-order prints it, with a name in another letter case, a repeat and
    // a file that is not there.
    ASSERT_TRUE(rartest::writeFile(dir.file("order.txt"),
                                   rartest::bytesOf("data file: script.lua\ndata file: TEX/D.PNG\r\n"
                                                    "data file: missing.png\nb.png\nscript.lua\n")));
    ToolRun r = demoRar(dir.path(), {"a", "-s", "--order", "order.txt", "out.rar", "data"});
    ASSERT_EQ(r.exit, 0) << r.err;
    EXPECT_EQ(rartest::memberNames(dir.file("out.rar")),
              (std::vector<std::string>{"script.lua", "tex\\d.png", "b.png", "a.png", "tex\\c.png"}));

    r = demoRar(dir.path(), {"a", "--order", "no-such-list.txt", "out2.rar", "data"});
    EXPECT_EQ(r.exit, 1);
    EXPECT_NE(r.err.find("cannot read the order file no-such-list.txt"), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(dir.file("out2.rar")));
    r = demoRar(dir.path(), {"a", "out3.rar", "data", "--order"});
    EXPECT_EQ(r.exit, 2);
}
