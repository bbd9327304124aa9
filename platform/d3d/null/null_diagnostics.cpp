/*
 * Keeps the process-wide record of broken rules and of the null backend's live objects. Reports
 * are formatted into one bounded list that callers can search, print or clear. Objects enter the
 * live list through nullRegisterLive and leave it through nullBury, which keeps their memory.
 * Nothing here takes a lock.
 */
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
    // Owns the dead objects, so a stale pointer can still be asked whether its object is alive.
    std::vector<std::unique_ptr<NullLifetime>> shells;

    // Reserving the full limit means the list never reallocates as it grows.
    Diagnostics() { violations.reserve(kViolationCapacity); }
};

// Built on first use, so it is ready even for calls made during static initialisation.
Diagnostics& diagnostics() {
    static Diagnostics d;
    return d;
}

}  // namespace

void nullReport(NullRule rule, HRESULT code, const char* call, const char* format, ...) {
    auto& list = diagnostics().violations;
    if (list.size() >= kViolationCapacity) return;
    NullViolation v{rule, code, call, {}};
    va_list args;
    va_start(args, format);
    // Cuts a long text to fit and still terminates it.
    std::vsnprintf(v.detail, sizeof v.detail, format, args);
    va_end(args);
    list.push_back(v);
}

HRESULT nullRefuse(const d3d::Check& check, const char* call, const void* object) {
    if (object)
        nullReport(check.rule, check.code, call, "%s (object %p)", check.detail, object);
    else
        nullReport(check.rule, check.code, call, "%s", check.detail);
    return check.code;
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

void nullRegisterLive(NullLifetime* object) { diagnostics().live.push_back(object); }

// Takes ownership: the caller must not delete the object afterwards, nor bury it twice.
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

// Reinterprets the bits without converting the number: 0x3F800000 gives 1.0.
float NullCall::argFloat(int i) const { return std::bit_cast<float>(arg(i)); }
