// An effect module for testing the layer and module mechanism. It makes two kinds:
// TEST_KIND (a recording effect with one float track and the key function settestkey) and
// TEST_FAILING_KIND (whose init phase 0 fails). The recording effect reads up to two
// arguments of the `layer` call: a string and a number.
#pragma once
#include <string>
#include <vector>

#include "anim/tracks.h"
#include "script/effect.h"

constexpr int TEST_KIND = 7;
constexpr int TEST_FAILING_KIND = 8;

struct TestEffectLog {
    std::vector<std::string> events;  // "init0", "init1", "render t start", "shutdown 1", "delete"
    void clear() { events.clear(); }
};
TestEffectLog& testEffectLog();

class TestEffect final : public Effect {
public:
    explicit TestEffect(int kind) : kind_(kind) {}
    ~TestEffect() override;
    int kindId() const override { return kind_; }
    bool init(int phase, lua_State* L) override;
    void render(float time, float intervalStart) override;
    void shutdown(int flag) override;
    std::span<const NamedTrack> tracks() const override { return named_; }

    FloatTrack track;
    std::string name;
    double number = -1;
    int argCount = 0;

private:
    int kind_;
    NamedTrack named_[1] = {{"value", &track}};
};

class TestModule final : public EffectModule {
public:
    std::span<const ScriptFunction> functions() const override;
    int kindCount() const override { return 2; }
    int kindId(int j) const override { return j == 0 ? TEST_KIND : TEST_FAILING_KIND; }
    std::unique_ptr<Effect> create(int j) override {
        return std::make_unique<TestEffect>(kindId(j));
    }
};
