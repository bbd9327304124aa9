// The studio's model of a running show: layer names, kinds and resources, each key's call
// with the spans of its arguments, and finding the same keys after a reload.
#include "studio/write_back.h"
#include "tests/studio/studio_fixture.h"

namespace {

class ShowModelTest : public StudioFixture {};

TEST_F(ShowModelTest, LayersAreNamedAfterTheirVariablesAndKeysKnowTheirCalls) {
    write("data/script.lua",
          "logo = layer(0, \"logo.png\")\n"
          "local fx = layer(4, 'grid.png')\n"
          "for i = 1, 2 do layer(0) end\n"
          "setimagepos(1, logo, 10, 20) setimagepos(2,logo,-3,4e1)\n"
          "start(0, logo) stop(5, logo)\n");
    ASSERT_TRUE(load());
    const auto layers = model_->layers();
    ASSERT_EQ(layers.size(), 4u);
    EXPECT_EQ(layers[0].name, "logo");
    EXPECT_EQ(layers[0].kind, "image");
    EXPECT_EQ(layers[0].resource, "logo.png");
    EXPECT_EQ(layers[1].name, "fx");
    EXPECT_EQ(layers[1].kind, "muglu");
    EXPECT_EQ(layers[1].resource, "grid.png");
    EXPECT_EQ(layers[2].name, "layer 2");  // one call made two layers
    EXPECT_EQ(layers[3].name, "layer 3");

    const auto [l, pos] = track("logo", "position");
    EXPECT_EQ(layers[l].tracks[pos].function, "setimagepos");
    EXPECT_EQ(layers[l].tracks[pos].components, (std::vector<std::string>{"x", "y"}));
    const auto [l2, colour] = track("logo", "colour");
    EXPECT_EQ(layers[l2].tracks[colour].components, (std::vector<std::string>{"r", "g", "b", "a"}));

    // Two calls on one line are told apart by their columns and arguments.
    const studio::Source first = model_->source(keyAt("logo", "position", 1));
    const studio::Source second = model_->source(keyAt("logo", "position", 2));
    ASSERT_TRUE(first.known && second.known);
    EXPECT_FALSE(first.locked || second.locked) << first.lockReason << second.lockReason;
    EXPECT_EQ(first.file, "data/script.lua");
    EXPECT_EQ(first.line, 4);
    EXPECT_EQ(second.line, 4);
    EXPECT_EQ(first.call.column, 1);
    EXPECT_EQ(second.call.column, 30);
    ASSERT_EQ(second.args.size(), 4u);
    const std::string text = read("data/script.lua");
    auto spanned = [&](const studio::TextSpan& s) { return text.substr(s.begin, s.end - s.begin); };
    EXPECT_EQ(spanned(second.call), "setimagepos(2,logo,-3,4e1)");
    EXPECT_EQ(spanned(second.args[2]), "-3");
    EXPECT_EQ(spanned(second.args[3]), "4e1");
    EXPECT_EQ(second.args[3].column, 52);
    EXPECT_EQ(second.lineText, "setimagepos(1, logo, 10, 20) setimagepos(2,logo,-3,4e1)");

    // The effect's own starting key is shown, locked.
    EXPECT_TRUE(model_->source(keyAt("logo", "position", 0)).locked);

    ASSERT_EQ(layers[0].intervals.size(), 1u);
    EXPECT_EQ(layers[0].intervals[0].end, 5.0f);
    EXPECT_EQ(layers[0].intervals[0].stopSource.call.column, 16);
}

// A mark taken before a save finds the same (edited) key in the reloaded show.
TEST_F(ShowModelTest, MarksFindTheSameKeysAfterAReload) {
    write("data/script.lua", "a = layer(0)\nsetimagepos(1, a, 5, 5)\nsetimagepos(2, a, 5, 5)\nsetimagepos(3, a, 5, 5)\n");
    ASSERT_TRUE(load());
    ASSERT_TRUE(editor_->setTime(keyAt("a", "position", 3), 2).ok);  // now two equal keys at 2
    const studio::KeyId second = model_->key(keyAt("a", "position", 1).layer, keyAt("a", "position", 1).track, 3).id;
    const studio::KeyMark mark = model_->mark(second);
    EXPECT_EQ(mark.occurrence, 1u);
    ASSERT_TRUE(studio::saveEdits(*model_).ok);
    ASSERT_TRUE(load());
    const auto found = model_->find(mark);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(*model_->indexOf(*found), 3u);
    EXPECT_EQ(model_->value(*found)->time, 2.0f);
}

}  // namespace
