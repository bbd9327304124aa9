/*
 * Records the rule violations reported by null objects, tracks which objects are live, and turns
 * both into text or lists. A failed check goes through refuse, which stores a violation by way of
 * report and hands back the check's code for the caller to return. On the last Release an object
 * is taken off the live list if it was registered, then passed to nullBury, which keeps its shell
 * in one process-wide list.
 */
#include <algorithm>
#include <bit>
#include <cstdarg>
#include <cstring>
#include <memory>

#include "platform/d3d/null/null_object.h"

namespace {

// The shells of released objects, kept until the process ends: a late AddRef or Release on
// one is reported to its device's diagnostics (which the shell keeps) instead of touching
// freed memory.
std::vector<std::unique_ptr<NullLifetime>>& shells() {
    static std::vector<std::unique_ptr<NullLifetime>> list;
    return list;
}

}  // namespace

void NullDiagnostics::report(NullRule rule, HRESULT code, const char* call, const char* format, ...) {
    // Once the capacity is reached, later violations are dropped, so the record keeps the earliest
    // ones.
    if (violations_.size() >= kViolationCapacity) return;
    NullViolation v{rule, code, call, {}};
    va_list args;
    va_start(args, format);
    // A detail longer than the array is cut short but still ends in a null character.
    std::vsnprintf(v.detail, sizeof v.detail, format, args);
    va_end(args);
    violations_.push_back(v);
}

HRESULT NullDiagnostics::refuse(const d3d::Check& check, const char* call, const void* object) {
    if (object)
        report(check.rule, check.code, call, "%s (object %p)", check.detail, object);
    else
        report(check.rule, check.code, call, "%s", check.detail);
    return check.code;
}

bool NullDiagnostics::hasViolation(NullRule rule) const {
    return std::any_of(violations_.begin(), violations_.end(),
                       [rule](const NullViolation& v) { return v.rule == rule; });
}

std::string NullDiagnostics::describeViolations() const {
    std::string text;
    for (const auto& v : violations_) {
        text += v.call;
        text += ": ";
        text += d3d::ruleName(v.rule);
        if (v.detail[0]) {
            text += " (";
            text += v.detail;
            text += ")";
        }
        text += "\n";
    }
    return text;
}

std::vector<NullLiveObject> NullDiagnostics::liveObjects() const {
    std::vector<NullLiveObject> result;
    for (const NullLifetime* object : live_) result.push_back(object->liveInfo());
    return result;
}

void NullDiagnostics::removeLive(NullLifetime* object) {
    live_.erase(std::remove(live_.begin(), live_.end(), object), live_.end());
}

// Takes ownership of the pointer, so the caller must not delete it or bury it twice.
void nullBury(NullLifetime* object) { shells().emplace_back(object); }

// The result is a separate list, so a caller may release the objects in it without disturbing its
// own loop.
std::vector<NullLifetime*> nullLiveObjectsOf(const NullDevice* device, const NullDiagnostics& diagnostics) {
    std::vector<NullLifetime*> result;
    for (NullLifetime* object : diagnostics.live())
        if (object->owner() == device) result.push_back(object);
    return result;
}

// Reinterprets the bits of the argument instead of converting its number: 0x3F800000 gives 1.0.
float NullCall::argFloat(int i) const { return std::bit_cast<float>(arg(i)); }
