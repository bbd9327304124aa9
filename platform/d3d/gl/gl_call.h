// Every GL call of the backend goes through DGL so that it is counted: the benchmark and the
// tests check that state which did not change costs no GL call at all.
#pragma once
#include "platform/d3d/gl/gl_api.h"

#include <cstdint>

namespace glb {
inline std::uint64_t g_glCalls = 0;
}  // namespace glb

#define DGL(call) (++::glb::g_glCalls, call)
