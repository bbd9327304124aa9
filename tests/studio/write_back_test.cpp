// The studio's write-back: edits of the running show written into the script files, every
// other byte kept; each written script is run again and must give exactly the edited keys.
#include <functional>

#include "studio/write_back.h"
#include "tests/studio/studio_fixture.h"

namespace {

// One row of the table. File names are relative to the scratch folder, and a file left out of
// `expected` is not compared after the save.
struct WriteCase {
    const char* name;
    std::map<std::string, std::string> files;  // written before the load
    std::function<void(StudioFixture&, studio::Editor&)> edit;
    std::map<std::string, std::string> expected;  // the files after the save
};

// The edits in the table are plain lambdas, not members, so the protected lookups are made public
// here. Each lambda casts its StudioFixture& down to this class, which holds only while the table
// is run by a fixture derived from it.
class WriteBackTest : public StudioFixture {
public:
    using StudioFixture::keyAt;
    using StudioFixture::track;
    studio::Editor& editor() { return *editor_; }
    studio::ShowModel& model() { return *model_; }
};

// A refused edit is reported with the editor's message but does not stop the row, so the file
// comparison still runs and shows its effect.
void ok(const studio::EditResult& r) { EXPECT_TRUE(r.ok) << r.message; }

const WriteCase kCases[] = {
    {"comments, odd spacing and several calls on a line",
     {{"data/script.lua",
       "-- opening\n"
       "logo = layer(0)   -- the logo\n"
       "start(0,logo) setimagepos( 1 ,logo,  10,20 )  setimagepos(2, logo, 30, 40) -- two\n"
       "\tsetimagescale(0.5, logo, 1e0, -2)\n"}},
     [](StudioFixture& f, studio::Editor& e) {
         auto& t = static_cast<WriteBackTest&>(f);
         // Only the literal 2 becomes 2.5; the uneven spacing of the neighbouring call on the same
         // line has to survive.
         ok(e.setTime(t.keyAt("logo", "position", 2), 2.5f));
         // Component 1 is y, so 20 becomes 21.75 and the x of 10 stays.
         ok(e.setValue(t.keyAt("logo", "position", 1), 1, 21.75f));
     },
     {{"data/script.lua",
       "-- opening\n"
       "logo = layer(0)   -- the logo\n"
       "start(0,logo) setimagepos( 1 ,logo,  10,21.75 )  setimagepos(2.5, logo, 30, 40) -- two\n"
       "\tsetimagescale(0.5, logo, 1e0, -2)\n"}}},
    {"line ends CRLF, negative and exponent numbers",
     {{"data/script.lua",
       "logo = layer(0)\r\n"
       "setimagepos(1e1, logo, -3.5e2, 7)\r\n"
       "setimagecolor(0, logo, 255, 255, 255, -0)\r\n"}},
     [](StudioFixture& f, studio::Editor& e) {
         auto& t = static_cast<WriteBackTest&>(f);
         // The key is found at 10 because 1e1 reads as 10, yet the time must stay spelled 1e1. The
         // two edits hit one call, last argument first, and both change the length of the text: 7
         // grows to 1e+20 and -3.5e2 shrinks to -0.1.
         ok(e.setValue(t.keyAt("logo", "position", 10), 1, 1e20f));
         ok(e.setValue(t.keyAt("logo", "position", 10), 0, -0.1f));
     },
     {{"data/script.lua",
       "logo = layer(0)\r\n"
       "setimagepos(1e1, logo, -0.1, 1e+20)\r\n"
       "setimagecolor(0, logo, 255, 255, 255, -0)\r\n"}}},
    {"a new key on its own line after the track's last call",
     {{"data/script.lua",
       "logo = layer(0)\n"
       "  setimagepos(0, logo, 1, 2); setimagerot(0, logo, 5)\n"
       "setimagepos(4,logo,3,4)  -- last\n"
       "setimagerot(9, logo, 90)"}},
     [](StudioFixture& f, studio::Editor& e) {
         auto& t = static_cast<WriteBackTest&>(f);
         const auto [l, pos] = t.track("logo", "position");
         const float values[] = {0.1f, -7};
         // The new call follows the line of the track's last call and takes over that call's tight
         // spacing, but not its trailing comment.
         ok(e.addKey(l, pos, 6, values));
         const auto [l2, rot] = t.track("logo", "rotation");
         // Here the last call ends the file without a line end, so one is put before the new call
         // and none after it.
         ok(e.addKey(l2, rot, 10.5f));  // the track's value there: 90
     },
     {{"data/script.lua",
       "logo = layer(0)\n"
       "  setimagepos(0, logo, 1, 2); setimagerot(0, logo, 5)\n"
       "setimagepos(4,logo,3,4)  -- last\n"
       "setimagepos(6,logo,0.1,-7)\n"
       "setimagerot(9, logo, 90)\n"
       "setimagerot(10.5, logo, 90)"}}},
    {"deleted keys take their calls, and their lines when nothing else is on them",
     {{"data/script.lua",
       "logo = layer(0)\n"
       "setimagepos(0.5, logo, 1, 2); setimagepos(1, logo, 3, 4) -- keep\n"
       "  setimagepos(2, logo, 5, 6)\n"
       "setimagepos(3, logo, 7, 8)\n"}},
     [](StudioFixture& f, studio::Editor& e) {
         auto& t = static_cast<WriteBackTest&>(f);
         // Both keys are looked up before anything is deleted. The one at 0.5 shares its line, so
         // its call goes together with the semicolon and space behind it; the one at 2 is alone,
         // so its indentation and line end go too.
         const studio::KeyId gone[] = {t.keyAt("logo", "position", 0.5f), t.keyAt("logo", "position", 2)};
         ok(e.deleteKeys(gone));
     },
     {{"data/script.lua",
       "logo = layer(0)\n"
       "setimagepos(1, logo, 3, 4) -- keep\n"
       "setimagepos(3, logo, 7, 8)\n"}}},
    {"a file run with dofile and the intervals",
     {{"data/script.lua", "back = layer(0)\nstart(1, back) stop(8, back)\ndofile(\"data/keys.lua\")\n"},
      {"data/keys.lua", "-- keys of the back layer\nsetimagescale(1, back, 2, 2)\n"}},
     [](StudioFixture& f, studio::Editor& e) {
         auto& t = static_cast<WriteBackTest&>(f);
         // This key's call is in data/keys.lua while the interval's calls are in data/script.lua,
         // so one save has to write two files.
         ok(e.setValue(t.keyAt("back", "scale", 1), 0, 3));
         ok(e.setIntervalStart(0, 0, 0.25f));
         ok(e.setIntervalEnd(0, 0, 12));
     },
     {{"data/script.lua", "back = layer(0)\nstart(0.25, back) stop(12, back)\ndofile(\"data/keys.lua\")\n"},
      {"data/keys.lua", "-- keys of the back layer\nsetimagescale(1, back, 3, 2)\n"}}},
    {"an edit undone writes nothing; redone, it is written",
     {{"data/script.lua", "a = layer(0) setimagepos(1, a, 1, 1) setimagepos(2, a, 2, 2)\n"}},
     [](StudioFixture& f, studio::Editor& e) {
         auto& t = static_cast<WriteBackTest&>(f);
         // The group makes the two moves a single undo step.
         e.beginGroup();
         ok(e.setTime(t.keyAt("a", "position", 1), 1.5f));
         // The lookup uses 1.5, the time the first move left. Moving on to 3 carries the key past
         // the one at 2, but its call keeps its place in the file.
         ok(e.setTime(t.keyAt("a", "position", 1.5f), 3));
         e.endGroup();
         ok(e.setValue(t.keyAt("a", "position", 2), 0, 9));
         EXPECT_TRUE(e.undo());
         EXPECT_TRUE(e.undo());  // the whole drag
         // Two steps were recorded, the group and the value, so a third undo finds nothing.
         EXPECT_FALSE(e.undo());
         // Redo starts with the step undone last, so the key goes from 1 to 3 again while the
         // value 9 stays undone and 2 is kept in the file.
         EXPECT_TRUE(e.redo());  // the drag again, not the value
     },
     {{"data/script.lua", "a = layer(0) setimagepos(3, a, 1, 1) setimagepos(2, a, 2, 2)\n"}}},
};

class WriteBackCases : public WriteBackTest, public ::testing::WithParamInterface<std::size_t> {};

TEST_P(WriteBackCases, WritesOnlyTheEditedNumbersAndTheScriptGivesTheEditedKeys) {
    const WriteCase& c = kCases[GetParam()];
    // The parameter is only an index, so the row's name is added to failure messages here.
    SCOPED_TRACE(c.name);
    for (const auto& [name, text] : c.files) write(name, text);
    ASSERT_TRUE(load());
    c.edit(*this, editor());
    // Taken as text before the save, because the second load() replaces the model and the editor.
    const std::vector<std::string> edited = allKeys(model());
    const studio::WriteBack result = studio::saveEdits(model());
    ASSERT_TRUE(result.ok) << result.message;
    for (const auto& [name, text] : c.expected) EXPECT_EQ(read(name), text) << name;
    ASSERT_TRUE(load());
    EXPECT_EQ(allKeys(model()), edited);
}

// The range follows the size of the table, so a new row is run without further changes.
INSTANTIATE_TEST_SUITE_P(Table, WriteBackCases, ::testing::Range<std::size_t>(0, std::size(kCases)));

// Keys a loop makes, or whose numbers are computed, cannot be moved: the editor says why and
// with which line, and nothing changes.
TEST_F(WriteBackTest, ComputedKeysAreLockedWithTheirLine) {
    write("data/script.lua",
          "logo = layer(0)\n"
          "for i = 1, 3 do setimagepos(i, logo, 10, 0) end\n"
          "t = 5\n"
          "setimagepos(t, logo, 1, 2)\n"
          "setimagepos(7, logo, t * 2, 3)\n");
    ASSERT_TRUE(load());
    const std::vector<std::string> before = allKeys(model());
    // The loop's three keys come from one call, so a new time for the key at 2 has no literal of
    // its own to go to.
    const studio::EditResult loop = editor().setTime(keyAt("logo", "position", 2), 2.5f);
    EXPECT_FALSE(loop.ok);
    EXPECT_NE(loop.message.find("for i = 1, 3 do setimagepos(i, logo, 10, 0) end"), std::string::npos)
        << loop.message;
    const studio::EditResult time = editor().setTime(keyAt("logo", "position", 5), 6);
    EXPECT_FALSE(time.ok);
    EXPECT_NE(time.message.find("time is computed: t"), std::string::npos) << time.message;
    EXPECT_NE(time.message.find("line 4"), std::string::npos) << time.message;
    // Its value is a plain number: that one can change.
    EXPECT_TRUE(editor().setValue(keyAt("logo", "position", 5), 0, 4).ok);
    // The x here is t * 2, which is 10 when the script runs; writing 4 over it would lose the
    // expression.
    const studio::EditResult value = editor().setValue(keyAt("logo", "position", 7), 0, 4);
    EXPECT_FALSE(value.ok);
    EXPECT_NE(value.message.find("is computed: t * 2"), std::string::npos) << value.message;
    // The key counts as locked although its time 7 and its y of 3 are plain numbers.
    EXPECT_TRUE(model().source(keyAt("logo", "position", 7)).locked);
    // One undo is enough to get back to the start: only the accepted change at 5 was recorded, and
    // the refused edits left no steps.
    EXPECT_TRUE(editor().undo());
    EXPECT_EQ(allKeys(model()), before);
}

// A file changed on disk since the show read it is not overwritten, and neither is any other.
TEST_F(WriteBackTest, NothingIsWrittenWhenAFileChangedOnDisk) {
    write("data/script.lua", "a = layer(0)\nsetimagepos(1, a, 1, 1)\ndofile(\"data/more.lua\")\n");
    write("data/more.lua", "setimagepos(2, a, 2, 2)\n");
    ASSERT_TRUE(load());
    // One edit in each file, so the save has a reason to write both.
    ASSERT_TRUE(editor().setValue(keyAt("a", "position", 1), 0, 5).ok);
    ASSERT_TRUE(editor().setValue(keyAt("a", "position", 2), 0, 6).ok);
    write("data/more.lua", "setimagepos(2, a, 2, 2) -- changed meanwhile\n");
    const studio::WriteBack result = studio::saveEdits(model());
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.message.find("data/more.lua changed on disk"), std::string::npos) << result.message;
    // This file did not change on disk and has a pending edit, yet it keeps its old text: the save
    // is all or nothing across files.
    EXPECT_EQ(read("data/script.lua"), "a = layer(0)\nsetimagepos(1, a, 1, 1)\ndofile(\"data/more.lua\")\n");
    EXPECT_EQ(read("data/more.lua"), "setimagepos(2, a, 2, 2) -- changed meanwhile\n");
    // A refused save must not leave files with .studio- in their names in the data folder either.
    for (const auto& entry : std::filesystem::directory_iterator(folder_ / "data"))
        EXPECT_EQ(entry.path().filename().string().find(".studio-"), std::string::npos);
}

TEST(ShortestNumber, IsTheShortestTextThatReadsBackExactly) {
    // The cases pin down the notation as well as the digits: 1e6 is written out as 1000000 and
    // 0.001 stays plain, while 1e20 and 1e-7 take an exponent. A third needs eight digits to read
    // back as the same float.
    struct Case {
        float value;
        const char* text;
    } const cases[] = {{1, "1"}, {-0.25f, "-0.25"}, {0.1f, "0.1"}, {1e20f, "1e+20"},
                       {3.4028235e38f, "3.4028235e+38"}, {1.0f / 3, "0.33333334"},
                       {16777216, "16777216"}, {1e-7f, "1e-07"}, {90, "90"},
                       {1e6f, "1000000"}, {0.001f, "0.001"}, {-1234.5f, "-1234.5"}};
    for (const Case& c : cases) {
        EXPECT_EQ(studio::shortestNumber(c.value), c.text);
        EXPECT_EQ(std::strtof(studio::shortestNumber(c.value).c_str(), nullptr), c.value);
    }
    // Infinity gives an empty text, so a caller has to take an empty result as no number.
    EXPECT_EQ(studio::shortestNumber(std::numeric_limits<float>::infinity()), "");
}

}  // namespace
