// Compiled pipeline programs, one per key, built on first use and kept for the context's life.
#pragma once
#include "platform/d3d/gl/gl_api.h"

#include <memory>
#include <unordered_map>

#include "platform/d3d/gl/gl_shaders.h"

namespace glb {

enum UniformGroup { kGroupTransform, kGroupLighting, kGroupPixel, kGroupCount };

struct Program {
    GLuint name = 0;
    GLint location[kGroupCount] = {-1, -1, -1};
    // Version of each uniform group last uploaded into this program; 0: never.
    std::uint32_t uploaded[kGroupCount] = {0, 0, 0};
};

class ProgramCache {
public:
    // The program for `key`, compiled on a miss; null if it does not compile (the reason is
    // printed once on standard error).
    Program* get(const PipelineKey& key);
    // Drops every program; deletes the GL objects only while their context is alive.
    void clear(bool deleteGL);
    std::uint64_t built() const { return built_; }

private:
    std::unordered_map<PipelineKey, std::unique_ptr<Program>, PipelineKeyHash> programs_;
    std::uint64_t built_ = 0;
};

}  // namespace glb
