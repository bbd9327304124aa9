// What one .y3d file may make the player hold: one budget for the whole file, in bytes of
// the scene in memory (with its vertex and index buffers) and in counts of nodes and
// materials, sized to what a scene drawn in real time can use. The reader charges each
// object before it makes it and stops at the first charge that passes the budget; the
// importer charges what it writes the same way, so it never writes a file the reader cuts.
#pragma once
#include <cstdint>
#include <string>

namespace y3d {

constexpr std::uint64_t kBudgetBytes = 512ull << 20;
constexpr std::uint32_t kMaxNodes = 65536;
constexpr std::uint32_t kMaxMaterials = 65536;
constexpr std::uint32_t kMaxMeshVertices = 65536;  // corners are 16-bit indices

// Bytes held per record: a node or material object with its fixed parts; a key (a rotation
// key also keeps its slerp arc); a plain mesh vertex and a face corner index, each also in
// its device buffer; a face group; a morph mesh vertex (vertex, texture coordinates, buffer) and each of
// its frames' position and normal.
constexpr std::uint64_t kNodeBytes = 1024;
constexpr std::uint64_t kMaterialBytes = 1024;
constexpr std::uint64_t kFloatKeyBytes = 8;
constexpr std::uint64_t kVectorKeyBytes = 16;
constexpr std::uint64_t kRotationKeyBytes = 36;
constexpr std::uint64_t kVertexBytes = 64;
constexpr std::uint64_t kIndexBytes = 4;
constexpr std::uint64_t kGroupBytes = 64;
constexpr std::uint64_t kMorphVertexBytes = 72;
constexpr std::uint64_t kMorphFrameVertexBytes = 24;

// Bytes a morph mesh of `vertices` final vertices and `frames` frames holds.
constexpr std::uint64_t morphBytes(std::uint64_t vertices, std::uint64_t frames) {
    return vertices * (kMorphVertexBytes + frames * kMorphFrameVertexBytes);
}

}  // namespace y3d

class Y3dBudget {
public:
    // False, with problem() set, when the charge passes the budget (nothing is charged then).
    bool charge(std::uint64_t bytes, const char* what);
    bool node();
    bool material();
    // Gives back bytes of an object left out after its charge.
    void refund(std::uint64_t bytes) { used_ -= bytes < used_ ? bytes : used_; }

    bool passed() const { return !problem_.empty(); }
    const std::string& problem() const { return problem_; }
    std::uint64_t used() const { return used_; }

private:
    std::uint64_t used_ = 0;
    std::uint32_t nodes_ = 0;
    std::uint32_t materials_ = 0;
    std::string problem_;
};
