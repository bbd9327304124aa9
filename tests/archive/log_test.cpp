/*
 * Reads back what two extractions leave in the debug log: a title block, then entries of two lines
 * each, a time stamp and an indented message. A second test repeats the same extractions with the
 * log variable unset, empty and naming a folder that does not exist, and expects the same results
 * each time.
 */
#include <gtest/gtest.h>

#include <regex>

#include "tests/archive/archive_test_support.h"

using namespace rartest;

TEST(DebugLog, TitleBlockOnceThenEntriesInOrder) {
    ScratchDir dir;
    writeFile(dir.file("a.rar"), storedArchive({{"one", bytesOf("1")}}));
    LogCapture log;
    EXPECT_EQ(extract(dir.file("a.rar"), "one").result, 1);
    EXPECT_EQ(extract(dir.file("a.rar"), "two").result, 0);

    std::string text = log.text();
    // One stream serves both parts: the four reads below take the title block, and the loop
    // further down collects what is left as entries, so an extra read here would shift the pairs.
    std::istringstream in(text);
    std::string title, rule, built, blank;
    std::getline(in, title);
    std::getline(in, rule);
    std::getline(in, built);
    std::getline(in, blank);
    EXPECT_NE(title.find("ebug log"), std::string::npos) << title;
    EXPECT_EQ(rule, "~^" + std::string(28, '~') + "^~");
    EXPECT_TRUE(std::regex_match(built, std::regex(R"(\(executable compiled on .+ at .+\))"))) << built;
    EXPECT_EQ(blank, "");
    // The search restarts one character after the first hit, so a title block repeated by the
    // second extraction would be found.
    EXPECT_EQ(text.find(rule, text.find(rule) + 1), std::string::npos) << "one title block only";

    const std::regex stamp(R"( {1,}\d{1,} ms \(line \d+ in rarextract\):)");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    // An odd count has to stop the test here, because the loop reads lines[i + 1].
    ASSERT_EQ(lines.size() % 2, 0u);
    for (std::size_t i = 0; i < lines.size(); i += 2) {
        EXPECT_TRUE(std::regex_match(lines[i], stamp)) << lines[i];
        EXPECT_EQ(lines[i + 1].rfind("              - ", 0), 0u) << lines[i + 1];
    }
    EXPECT_EQ(log.entries(), (std::vector<std::string>{
                                 "Extracting >one< from >" + dir.file("a.rar") + "<...",
                                 "Extracted 1 Bytes.",
                                 "Extracting >two< from >" + dir.file("a.rar") + "<...",
                                 "Error - couldn't extract >two< and allocated 0 Bytes of unused memory!"}));
}

TEST(DebugLog, ExtractionIsTheSameWithoutALog) {
    ScratchDir dir;
    writeFile(dir.file("a.rar"), storedArchive({{"one", bytesOf("payload")}}));
    for (const char* setting : {static_cast<const char*>(nullptr), "", "/nonexistent-folder/x/log.txt"}) {
        if (setting) setenv("DEMO_ARCHIVE_LOG", setting, 1);
        else unsetenv("DEMO_ARCHIVE_LOG");
        rarextract::logResetForTesting();
        EXPECT_EQ(extract(dir.file("a.rar"), "one").data, bytesOf("payload"));
        EXPECT_EQ(extract(dir.file("a.rar"), "nope").result, 0);
    }
    unsetenv("DEMO_ARCHIVE_LOG");
    rarextract::logResetForTesting();
}
