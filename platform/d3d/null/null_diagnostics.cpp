#include <algorithm>
#include <bit>
#include <cstdarg>
#include <cstring>
#include <memory>

#include "platform/d3d/null/null_object.h"

namespace {

// Violations beyond this many are dropped: a runaway loop must not grow memory without end.
constexpr size_t kViolationCapacity = 4096;

struct Diagnostics {
    std::vector<NullViolation> violations;
    std::vector<NullLifetime*> live;
    std::vector<std::unique_ptr<NullLifetime>> shells;

    Diagnostics() { violations.reserve(kViolationCapacity); }
};

Diagnostics& diagnostics() {
    static Diagnostics d;
    return d;
}

}  // namespace

const char* nullRuleName(NullRule rule) {
    switch (rule) {
        case NullRule::DrawOutsideScene: return "draw outside BeginScene/EndScene";
        case NullRule::NestedBeginScene: return "BeginScene inside a scene";
        case NullRule::EndSceneWithoutBegin: return "EndScene without BeginScene";
        case NullRule::PresentInsideScene: return "Present inside a scene";
        case NullRule::ResetWithDefaultPoolObjects: return "Reset while default-pool objects live";
        case NullRule::ReleasePastZero: return "reference count used past zero";
        case NullRule::LeakedObject: return "object leaked";
        case NullRule::LockWhileLocked: return "lock of a locked resource";
        case NullRule::UnlockWithoutLock: return "unlock of a resource not locked";
        case NullRule::LockNotAllowed: return "lock of a resource that cannot be locked";
        case NullRule::DrawWithoutVertexShader: return "draw without a vertex format";
        case NullRule::DrawWithoutStream: return "draw without a stream or index buffer";
        case NullRule::DrawOutOfBounds: return "draw beyond the bound buffers";
        case NullRule::InvalidArgument: return "invalid argument";
        case NullRule::StateBlockMisuse: return "state block misuse";
        case NullRule::DepthSmallerThanTarget: return "depth buffer smaller than render target";
    }
    return "unknown rule";
}

void nullReport(NullRule rule, HRESULT code, const char* call, const char* format, ...) {
    auto& list = diagnostics().violations;
    if (list.size() >= kViolationCapacity) return;
    NullViolation v{rule, code, call, {}};
    va_list args;
    va_start(args, format);
    std::vsnprintf(v.detail, sizeof v.detail, format, args);
    va_end(args);
    list.push_back(v);
}

const std::vector<NullViolation>& nullViolations() { return diagnostics().violations; }
void clearNullViolations() { diagnostics().violations.clear(); }

bool hasNullViolation(NullRule rule) {
    const auto& list = diagnostics().violations;
    return std::any_of(list.begin(), list.end(),
                       [rule](const NullViolation& v) { return v.rule == rule; });
}

std::string describeNullViolations() {
    std::string text;
    for (const auto& v : diagnostics().violations) {
        text += v.call;
        text += ": ";
        text += nullRuleName(v.rule);
        if (v.detail[0]) {
            text += " (";
            text += v.detail;
            text += ")";
        }
        text += "\n";
    }
    return text;
}

void nullRegisterLive(NullLifetime* object) { diagnostics().live.push_back(object); }

void nullBury(NullLifetime* object) {
    auto& d = diagnostics();
    d.live.erase(std::remove(d.live.begin(), d.live.end(), object), d.live.end());
    d.shells.emplace_back(object);
}

std::vector<NullLiveObject> nullLiveObjects() {
    std::vector<NullLiveObject> result;
    for (const NullLifetime* object : diagnostics().live) result.push_back(object->liveInfo());
    return result;
}

std::vector<NullLifetime*> nullLiveObjectsOf(const NullDevice* device) {
    std::vector<NullLifetime*> result;
    for (NullLifetime* object : diagnostics().live)
        if (object->owner() == device) result.push_back(object);
    return result;
}

float NullCall::argFloat(int i) const { return std::bit_cast<float>(arg(i)); }
