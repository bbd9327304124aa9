// Turns the bytes of one .y3d file into a Y3dScene. One pass over the chunk tree creates each
// object at its chunk and fills the current object of each kind; the nodes are then linked.
//
// Every read stays inside its chunk and every index inside its list, whatever the bytes say.
// A damaged file yields what could be read soundly; damage() names the first problem (empty
// for a sound file). Chunk lengths below six bytes end the enclosing chunk, lengths past the
// parent are cut to it; a payload that does not fit, a fill chunk without its object, a bad
// texture slot, vertex or face lists for a morph mesh, face indices past the vertex count,
// material and instance indices outside their lists and morph meshes without frames or faces
// are left out (the object stays, so the lists keep the file's numbering). Nesting deeper
// than y3d::kMaxDepth chunks and hierarchies deeper than 1000 nodes are cut off. Every object
// is charged to the file's budget (y3d_budget.h) before it is made; the chunk that passes it
// and everything after it are left out.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "scene/scene_graph.h"
#include "scene/y3d_budget.h"

class Y3dCursor;

// One chunk as the reader met it (for tools that show a file's structure).
struct Y3dChunkInfo {
    std::size_t offset;
    std::uint16_t tag;
    std::uint32_t length;  // as stored
    int depth;             // 0 for the root
};

class Y3dReader {
public:
    // Makes read() list every chunk it visits in chunks().
    void recordChunks(bool on) { recordChunks_ = on; }
    const std::vector<Y3dChunkInfo>& chunks() const { return chunks_; }

    // Never null.
    std::unique_ptr<Y3dScene> read(const std::uint8_t* bytes, std::size_t size);
    const std::string& damage() const { return damage_; }
    // What the last read charged to the file's budget.
    const Y3dBudget& budget() const { return budget_; }

    // The first node of the scene being read with that id; -1 gives none.
    SceneNode* findNodeById(std::int32_t id) const;

private:
    // Reads the chunk at pos_ inside [pos_, parentEnd); leaves pos_ at its end.
    void readChunk(std::size_t parentEnd, int depth);
    // The payload of `tag`; false when it does not fit (pos_ then goes to the chunk's end).
    bool readPayload(std::uint16_t tag, Y3dCursor& in);
    // A fill chunk's target is missing: names the problem and returns false.
    bool missing(const char* what);
    // Charges the budget; false, with the damage named, when that passes it.
    bool afford(std::uint64_t bytes, const char* what);
    bool affordNode();
    // A vertex or face list for a morph mesh would break the tie to its frames.
    bool refuseMorph();
    void link();
    void limitDepth();
    void checkIndices();
    // Records the first problem only.
    void fail(const char* format, ...) __attribute__((format(printf, 2, 3)));

    bool readMaterial(Y3dCursor& in);
    bool readTextureMap(Y3dCursor& in);
    bool readLight(Y3dCursor& in);
    bool readCamera(Y3dCursor& in);
    bool readFloatKeys(Y3dCursor& in, FloatTrack& track);
    bool readVectorKeys(Y3dCursor& in, VectorTrack& track);
    bool readQuaternionKeys(Y3dCursor& in, QuaternionTrack& track);
    bool readNodeHeader(Y3dCursor& in);
    bool readVertices(Y3dCursor& in);
    bool readFaces(Y3dCursor& in);
    bool readMorph(Y3dCursor& in);

    const std::uint8_t* bytes_ = nullptr;
    std::size_t size_ = 0;
    std::size_t pos_ = 0;
    std::string damage_;
    Y3dBudget budget_;
    bool recordChunks_ = false;
    std::vector<Y3dChunkInfo> chunks_;
    std::unordered_map<std::int32_t, SceneNode*> firstById_;
    std::uint16_t chunkTag_ = 0;
    std::size_t chunkStart_ = 0;
    Y3dScene* scene_ = nullptr;
    Material* material_ = nullptr;
    SceneNode* node_ = nullptr;
    MeshNode* mesh_ = nullptr;
    CameraNode* camera_ = nullptr;
    LightNode* light_ = nullptr;
    DummyNode* dummy_ = nullptr;
};
