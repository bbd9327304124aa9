// The null device's violations as one line each, for test messages.
#pragma once
#include <string>
#include <vector>

#include "platform/d3d/null/null_d3d.h"

inline std::string describeViolations(const std::vector<NullViolation>& violations) {
    NullDiagnostics record;
    for (const NullViolation& v : violations) record.report(v.rule, v.code, v.call, "%s", v.detail);
    return record.describeViolations();
}

// The reports of a live null device (valid while it lives).
inline const NullDiagnostics& reportsOf(IDirect3DDevice8* device) { return *asNullDevice(device)->diagnostics(); }
