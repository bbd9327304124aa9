/*
 * Init, render, shutdown and destruction each append a line to one process-wide log, so a test can
 * check the order of calls after the effects are gone. The log keeps its lines until someone
 * clears it. Init phase 0 reads the layer call's arguments from the Lua stack, and phase 1 sorts
 * the track that settestkey adds keys to.
 */
#include "tests/script/test_module.h"

#include <cstdio>

#include "platform/lua4/lua4.h"
#include "script/args.h"
#include "script/layers.h"

namespace {

std::string format(const char* f, double a, double b) {
    char text[64];
    std::snprintf(text, sizeof text, f, a, b);
    return text;
}

int scriptSetTestKey(lua_State* L) {
    Layer* layer = layerAt(argInt(L, 2));
    // The lookup by TEST_KIND is what makes the cast valid; a missing layer or effect turns the
    // call into a no-op.
    auto* effect = static_cast<TestEffect*>(layer ? layer->effectOfKind(TEST_KIND) : nullptr);
    if (!effect) return 0;
    effect->track.addKey({argFloat(L, 1), argFloat(L, 3)});
    return 0;
}
constexpr ScriptFunction kFunctions[] = {
    {"settestkey", scriptSetTestKey, {.reads = 3, .time = 1, .track = "value"}},
};

}  // namespace

TestEffectLog& testEffectLog() {
    static TestEffectLog log;
    return log;
}

TestEffect::~TestEffect() { testEffectLog().events.push_back("delete"); }

bool TestEffect::init(int phase, lua_State* L) {
    testEffectLog().events.push_back(phase == 0 ? "init0" : "init1");
    if (phase == 1) {
        track.sortKeys();
        return true;
    }
    // The log line comes first, so a failed init still shows as "init0".
    if (kind_ == TEST_FAILING_KIND) return false;
    argCount = lua_gettop(L);
    if (argCount >= 2 && argString(L, 2)) name = argString(L, 2);
    if (argCount >= 3) number = lua_tonumber(L, 3);
    return true;
}

void TestEffect::render(float time, float intervalStart) {
    testEffectLog().events.push_back(format("render %g %g", time, intervalStart));
}

void TestEffect::shutdown(int flag) {
    testEffectLog().events.push_back(format("shutdown %g", flag, 0));
}

std::span<const ScriptFunction> TestModule::functions() const { return kFunctions; }
