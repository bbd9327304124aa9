/*
 * Parses a byte buffer into a scene that is returned even when the data is damaged, with the first
 * problem stored as its damage text. Chunks are read recursively, and the payload step picks a
 * reader by tag. Those readers share pointers to the latest material, node, mesh and camera, so a
 * key, header or vertex chunk fills whatever was created last. Parent links, depth and indices are
 * settled once all chunks are in, because a chunk may refer to something that comes later.
 */
#include "scene/y3d_reader.h"

#include <cstdarg>
#include <cstdio>
#include <deque>

#include "scene/y3d_cursor.h"
#include "scene/y3d_format.h"
#include "scene/y3d_morph.h"

using namespace y3d;

namespace {

D3DCOLORVALUE readColour(Y3dCursor& in, float alpha) {
    D3DCOLORVALUE c;
    c.r = in.f32();
    c.g = in.f32();
    c.b = in.f32();
    c.a = alpha;
    return c;
}

// Nodes further from the root than this are cut off: animate walks the tree recursively.
constexpr int kMaxHierarchyDepth = 1000;

// The budget charges these fixed sizes for each item, so a type that outgrew its constant would be
// undercharged; the build stops instead.
static_assert(sizeof(MeshNode) <= kNodeBytes && sizeof(CameraNode) <= kNodeBytes && sizeof(LightNode) <= kNodeBytes);
static_assert(sizeof(Material) <= kMaterialBytes);
static_assert(sizeof(FloatKey) <= kFloatKeyBytes && sizeof(VectorKey) <= kVectorKeyBytes &&
              sizeof(QuaternionKey) + sizeof(SlerpArc) <= kRotationKeyBytes);
static_assert(2 * sizeof(MeshVertex) <= kVertexBytes && sizeof(FaceGroup) <= kGroupBytes);

}  // namespace

// Only the first problem is kept, so the order of checks decides what is reported. Text beyond 255
// characters is cut, which long names from the file can cause.
void Y3dReader::fail(const char* format, ...) {
    if (!damage_.empty()) return;
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    damage_ = text;
}

std::unique_ptr<Y3dScene> Y3dReader::read(const std::uint8_t* bytes, std::size_t size) {
    auto scene = std::make_unique<Y3dScene>();
    // No chunk can fill the root, since node_ never points to it, so its scale of 1 at time 0 is
    // set here.
    scene->root.scaleTrack.addKey({0, 1, 1, 1});
    bytes_ = bytes;
    size_ = bytes ? size : 0;
    pos_ = 0;
    damage_.clear();
    budget_ = {};
    chunks_.clear();
    firstById_.clear();
    scene_ = scene.get();
    // Cleared so that a chunk arriving before its owner is reported by missing() instead of
    // writing into a scene from an earlier read.
    material_ = nullptr;
    node_ = nullptr;
    mesh_ = nullptr;
    camera_ = nullptr;
    light_ = nullptr;
    dummy_ = nullptr;
    // One top-level chunk is read, and bytes after it are ignored. Linking and index checks run on
    // the empty scene too.
    if (size_ < kChunkHeaderSize)
        fail("the file holds %zu bytes, less than one chunk header", size_);
    else
        readChunk(size_, 0);
    link();
    checkIndices();
    // Copied last, because link and checkIndices can also call fail.
    scene->damage = damage_;
    scene_ = nullptr;
    bytes_ = nullptr;
    return scene;
}

// Every path moves pos_ forward, to this chunk's end or the parent's; the loop over sub-chunks
// relies on that to finish.
void Y3dReader::readChunk(std::size_t parentEnd, int depth) {
    // Once the budget is passed, each level jumps to its parent's end, so the whole recursion
    // unwinds without reading more.
    if (budget_.passed()) {
        pos_ = parentEnd;
        return;
    }
    const std::size_t start = pos_;
    Y3dCursor header(bytes_, start, parentEnd);
    const std::uint16_t tag = header.u16();
    const std::uint32_t length = header.u32();
    if (recordChunks_ && header.ok()) chunks_.push_back({start, tag, length, depth});
    if (!header.ok() || length < kChunkHeaderSize) {
        fail("chunk 0x%04X at offset %zu has length %u, less than its 6-byte header", tag,
             start, length);
        pos_ = parentEnd;  // the next chunk cannot be found
        return;
    }
    std::size_t end = start + length;
    // An overlong chunk is cut to its parent and still read. With the parent ending at 100, a
    // chunk at 90 of length 50 is treated as ending at 100.
    if (length > parentEnd - start) {
        fail("chunk 0x%04X at offset %zu has length %u, past the end of its parent at %zu",
             tag, start, length, parentEnd);
        end = parentEnd;
    }
    // The root has depth 0, so depths 0 to 63 are read. A deeper chunk is skipped whole and its
    // siblings are still visited.
    if (depth >= kMaxDepth) {
        fail("chunk 0x%04X at offset %zu is nested deeper than %d levels", tag, start,
             kMaxDepth);
        pos_ = end;
        return;
    }
    // Kept for the messages of the payload readers. Sub-chunks overwrite both, which is harmless
    // because this payload is finished before they are read.
    chunkTag_ = tag;
    chunkStart_ = start;
    Y3dCursor in(bytes_, header.pos(), end);
    // A failed payload drops the chunk's sub-chunks as well, but reading goes on with the next
    // sibling.
    if (!readPayload(tag, in)) {
        pos_ = end;
        return;
    }
    // Sub-chunks begin where the payload reader stopped, so each reader must consume its payload
    // exactly.
    pos_ = in.pos();
    while (pos_ < end) readChunk(end, depth + 1);
}

bool Y3dReader::afford(std::uint64_t bytes, const char* what) {
    if (budget_.charge(bytes, what)) return true;
    fail("chunk 0x%04X at offset %zu: %s", chunkTag_, chunkStart_, budget_.problem().c_str());
    return false;
}

bool Y3dReader::affordNode() {
    if (budget_.node()) return true;
    fail("chunk 0x%04X at offset %zu: %s", chunkTag_, chunkStart_, budget_.problem().c_str());
    return false;
}

bool Y3dReader::missing(const char* what) {
    fail("chunk 0x%04X at offset %zu fills a %s before one exists", chunkTag_, chunkStart_,
         what);
    return false;
}

// A reader returns false when it has already reported a problem. When the payload merely ran short
// it returns true with the cursor failed, and the test after the switch reports that in one place.
bool Y3dReader::readPayload(std::uint16_t tag, Y3dCursor& in) {
    bool ok = true;
    switch (tag) {
    case TAG_GROUP:
    case TAG_GROUP_2:
    case TAG_GROUP_3: return true;
    case TAG_SKIPPED_VALUE: in.skip(4); break;
    case TAG_ANIMATION_RANGE:
        scene_->firstFrame = in.i32();
        scene_->lastFrame = in.i32();
        scene_->ticksPerFrame = in.i32();
        scene_->hasAnimationRange = in.ok();
        break;
    case TAG_MATERIAL: ok = readMaterial(in); break;
    case TAG_TEXTURE_MAP: ok = readTextureMap(in); break;
    case TAG_MESH:
    case TAG_INSTANCE:
        if (!affordNode()) return false;
        // Both pointers move to the new mesh. Creating a light or dummy later moves node_ alone,
        // so vertex and face chunks would still go to this mesh.
        node_ = mesh_ = scene_->addMesh();
        if (tag == TAG_INSTANCE) {
            mesh_->isInstance = true;
            mesh_->sourceIndex = static_cast<std::int32_t>(in.u32());
        }
        break;
    case TAG_LIGHT: ok = readLight(in); break;
    case TAG_CAMERA: ok = readCamera(in); break;
    case TAG_DUMMY:
        if (!affordNode()) return false;
        node_ = dummy_ = scene_->addDummy();
        break;
    // Field-of-view and roll keys go to the latest camera even if another node has followed it,
    // while position, rotation and scale keys go to the latest node of any kind.
    case TAG_FOV_KEYS: ok = camera_ ? readFloatKeys(in, camera_->fovTrack) : missing("camera"); break;
    case TAG_ROLL_KEYS: ok = camera_ ? readFloatKeys(in, camera_->rollTrack) : missing("camera"); break;
    case TAG_MORPH: ok = readMorph(in); break;
    case TAG_VERTICES: ok = readVertices(in); break;
    case TAG_FACES: ok = readFaces(in); break;
    case TAG_NODE_HEADER: ok = readNodeHeader(in); break;
    case TAG_POSITION_KEYS: ok = node_ ? readVectorKeys(in, node_->positionTrack) : missing("node"); break;
    case TAG_ROTATION_KEYS: ok = node_ ? readQuaternionKeys(in, node_->rotationTrack) : missing("node"); break;
    case TAG_SCALE_KEYS: ok = node_ ? readVectorKeys(in, node_->scaleTrack) : missing("node"); break;
    default: in.skip(in.remaining()); return true;  // unknown: skipped with its sub-chunks
    }
    if (ok && !in.ok()) {
        fail("chunk 0x%04X (%s) at offset %zu: its payload does not fit in its %zu bytes", tag,
             tagName(tag), chunkStart_, in.pos() - chunkStart_);
        ok = false;
    }
    return ok;
}

bool Y3dReader::readMaterial(Y3dCursor& in) {
    if (!budget_.material()) {
        fail("chunk 0x%04X at offset %zu: %s", chunkTag_, chunkStart_, budget_.problem().c_str());
        return false;
    }
    // Added before parsing, so a material with a short payload still takes its place and later
    // material indices stay right.
    material_ = scene_->addMaterial();
    Material m;
    m.name = in.str();
    m.diffuse = readColour(in, 1);
    m.ambient = readColour(in, 1);
    m.specular = readColour(in, 1);
    m.emissive = readColour(in, 1);
    m.shininess = in.f32();
    m.transparency = in.f32();
    m.flags = in.u32();
    if (!in.ok()) return true;  // reported by readPayload; the material keeps its defaults
    // All four colours share one alpha: a transparency of 0.25 gives 0.75.
    m.diffuse.a = m.ambient.a = m.specular.a = m.emissive.a = 1 - m.transparency;
    *material_ = std::move(m);
    return true;
}

bool Y3dReader::readTextureMap(Y3dCursor& in) {
    if (!material_) return missing("material");
    const std::uint16_t slot = in.u16();
    std::string name = in.str();
    // The trailer is skipped, not ignored, so that sub-chunks are found after it and a truncated
    // one counts as a short payload.
    in.skip(kTextureMapTrailerSize);
    if (!in.ok()) return true;
    if (slot > MAP_UNUSED) {
        fail("texture map at offset %zu names slot %u; slots run from 0 to 3", chunkStart_, slot);
        return false;
    }
    material_->maps[slot].name = std::move(name);
    material_->maps[slot].used = true;
    return true;
}

bool Y3dReader::readLight(Y3dCursor& in) {
    if (!affordNode()) return false;
    node_ = light_ = scene_->addLight();
    // The size is the type (2), three colours (36), the mode (2) and five floats (20). Testing it
    // at once keeps a short light from being half filled; the skip then fails and marks the
    // cursor.
    if (!in.fits(1, kLightPayloadSize)) {
        in.skip(kLightPayloadSize);
        return true;
    }
    LightNode& l = *light_;
    l.lightType = in.u16();
    l.diffuse = readColour(in, 1);
    l.ambient = readColour(in, 1);
    l.specular = readColour(in, 1);
    const std::uint16_t mode = in.u16();
    const float d = in.f32();
    l.hotspot = in.f32();
    l.falloff = in.f32();
    l.directionScale = in.f32();
    l.reserved = in.f32();
    // The mode picks which coefficient is set: 0 gives a constant 1, while 1 and 2 put 1.3 / d in
    // their own slot, so d = 130 gives 0.01. Any other mode leaves all three at zero.
    l.attenuation = {0, 0, 0};
    if (mode == 0) l.attenuation[0] = 1.0f;
    else if (mode == 1) l.attenuation[1] = 1.3f / d;
    else if (mode == 2) l.attenuation[2] = 1.3f / d;
    l.range = 10000.0f;
    return true;
}

bool Y3dReader::readCamera(Y3dCursor& in) {
    if (!affordNode()) return false;
    node_ = camera_ = scene_->addCamera();
    // Two bytes of type and four floats; a short payload leaves the new camera as it was created.
    if (!in.fits(1, kCameraPayloadSize)) {
        in.skip(kCameraPayloadSize);
        return true;
    }
    camera_->cameraType = in.u16();
    camera_->fov = in.f32();
    camera_->targetDistance = in.f32();
    camera_->unused[0] = in.f32();
    camera_->unused[1] = in.f32();
    return true;
}

bool Y3dReader::readFloatKeys(Y3dCursor& in, FloatTrack& track) {
    const std::uint32_t n = in.u32();
    if (!in.fits(n, kFloatKeySize)) return in.refuse(), true;
    if (!afford(n * kFloatKeyBytes, "its keys")) return false;
    // A second key chunk for the same track adds to its keys, hence the existing count.
    track.reserve(track.keyCount() + n);
    for (std::uint32_t i = 0; i < n; ++i) {
        // Integer times become floats, which are exact up to 16777216; beyond that neighbouring
        // times can merge.
        const float time = static_cast<float>(in.i32());
        track.addKey({time, in.f32()});
    }
    return true;
}

bool Y3dReader::readVectorKeys(Y3dCursor& in, VectorTrack& track) {
    const std::uint32_t n = in.u32();
    if (!in.fits(n, kVectorKeySize)) return in.refuse(), true;
    if (!afford(n * kVectorKeyBytes, "its keys")) return false;
    track.reserve(track.keyCount() + n);
    for (std::uint32_t i = 0; i < n; ++i) {
        VectorKey k;
        k.time = static_cast<float>(in.i32());
        k.x = in.f32();
        k.y = in.f32();
        k.z = in.f32();
        track.addKey(k);
    }
    return true;
}

bool Y3dReader::readQuaternionKeys(Y3dCursor& in, QuaternionTrack& track) {
    const std::uint32_t n = in.u32();
    if (!in.fits(n, kQuaternionKeySize)) return in.refuse(), true;
    // The charge covers a SlerpArc for each key besides the key itself, as the assertion above
    // requires.
    if (!afford(n * kRotationKeyBytes, "its keys")) return false;
    track.reserve(track.keyCount() + n);
    for (std::uint32_t i = 0; i < n; ++i) {
        QuaternionKey k;
        k.time = static_cast<float>(in.i32());
        k.x = in.f32();
        k.y = in.f32();
        k.z = in.f32();
        k.w = in.f32();
        track.addKey(k);
    }
    return true;
}

bool Y3dReader::readNodeHeader(Y3dCursor& in) {
    if (!node_) return missing("node");
    std::string name = in.str();
    const std::int32_t id = in.i32();
    const std::int32_t parentId = in.i32();
    const std::int32_t targetId = in.i32();
    D3DXMATRIX world;
    D3DXMatrixIdentity(&world);
    // The file stores four rows of three values. The last column keeps the identity's 0, 0, 0, 1,
    // and the fourth row holds the translation.
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 3; ++col) world.m[row][col] = in.f32();
    // The node is assigned only from a complete header, so a short one changes neither its name
    // nor its links.
    if (!in.ok()) return true;
    node_->name = std::move(name);
    node_->id = id;
    node_->parentId = parentId;
    node_->targetId = targetId;
    node_->world = world;
    return true;
}

// Uses mesh_ unchecked, so callers test it for null first.
bool Y3dReader::refuseMorph() {
    fail("chunk 0x%04X at offset %zu fills morph mesh %s, whose geometry comes from its frames",
         chunkTag_, chunkStart_, mesh_->name.c_str());
    return false;
}

bool Y3dReader::readVertices(Y3dCursor& in) {
    if (!mesh_) return missing("mesh");
    if (mesh_->isMorph) return refuseMorph();
    const std::uint32_t n = in.u32();
    if (!in.fits(n, kVertexRecordSize)) return in.refuse(), true;
    if (!afford(n * kVertexBytes, "its vertices")) return false;
    // A second vertex chunk replaces the first, whereas face chunks add a group each.
    mesh_->vertices.resize(n);
    for (MeshVertex& v : mesh_->vertices) {
        // Braces evaluate their reads from left to right, which keeps x, y, z in file order; a
        // plain function call would not promise that.
        v.position = {in.f32(), in.f32(), in.f32()};
        v.normal = {in.f32(), in.f32(), in.f32()};
        v.u = in.f32();
        v.v = in.f32();
    }
    return true;
}

bool Y3dReader::readFaces(Y3dCursor& in) {
    if (!mesh_) return missing("mesh");
    if (mesh_->isMorph) return refuseMorph();
    FaceGroup group;
    group.material = in.i32();
    const std::uint32_t n = in.u32();
    if (!in.fits(n, 6)) return in.refuse(), true;
    if (!afford(kGroupBytes + 3ull * n * kIndexBytes, "its faces")) return false;
    group.indices.resize(static_cast<std::size_t>(n) * 3);
    for (std::uint32_t i = 0; i < n; ++i) {
        // Swapping the first two corners reverses the winding: 0, 1, 2 is stored as 1, 0, 2.
        // Ranges are left to checkIndices, as the vertices may come in a later chunk.
        const std::uint16_t a = in.u16(), b = in.u16(), c = in.u16();
        group.indices[i * 3] = b;
        group.indices[i * 3 + 1] = a;
        group.indices[i * 3 + 2] = c;
    }
    mesh_->groups.push_back(std::move(group));
    return true;
}

bool Y3dReader::readMorph(Y3dCursor& in) {
    if (!affordNode()) return false;
    // Added before its payload is read, so a damaged morph stays in the scene as a mesh without
    // geometry.
    node_ = mesh_ = scene_->addMesh();
    mesh_->isMorph = true;
    std::string problem;
    if (readMorphMesh(in, *mesh_, budget_, problem)) return true;
    if (!in.ok() && !budget_.passed()) return true;  // readPayload names the short payload
    fail("morph mesh at offset %zu: %s", chunkStart_, problem.c_str());
    return false;
}

// An id of -1 means no node, even if some node carries it. The map is filled by link, so earlier
// calls would find nothing.
SceneNode* Y3dReader::findNodeById(std::int32_t id) const {
    if (id == -1) return nullptr;
    auto it = firstById_.find(id);
    return it == firstById_.end() ? nullptr : it->second;
}

void Y3dReader::link() {
    // All ids are entered before any link is made, so a parent may follow its child in the file;
    // try_emplace keeps the first node of a repeated id.
    for (const auto& node : scene_->nodes) firstById_.try_emplace(node->id, node.get());
    for (const auto& owned : scene_->nodes) {
        SceneNode* node = owned.get();
        // A parent id that matches no node gives a null parent, so the node is not reached from
        // the root.
        node->parent = node->parentId == -1 ? &scene_->root : findNodeById(node->parentId);
        if (node->parent) node->parent->children.push_back(node);
        node->target = findNodeById(node->targetId);
    }
    limitDepth();
}

// Breadth first from the root, so that no cycle or long chain is followed.
void Y3dReader::limitDepth() {
    std::deque<std::pair<SceneNode*, int>> queue{{&scene_->root, 0}};
    while (!queue.empty()) {
        // The pair is copied, because pop_front destroys the queue's own.
        auto [node, depth] = queue.front();
        queue.pop_front();
        // Nodes at depth 1000 stay and their children are detached, which also takes everything
        // below those out of the tree.
        if (depth == kMaxHierarchyDepth && !node->children.empty()) {
            fail("node %s sits deeper than %d levels below the root", node->children[0]->name.c_str(),
                 kMaxHierarchyDepth);
            for (SceneNode* child : node->children) child->parent = nullptr;
            node->children.clear();
            continue;
        }
        for (SceneNode* child : node->children) queue.push_back({child, depth + 1});
    }
}

void Y3dReader::checkIndices() {
    const std::int32_t materialCount = static_cast<std::int32_t>(scene_->materials.size());
    const std::int32_t meshCount = static_cast<std::int32_t>(scene_->meshes.size());
    for (MeshNode* mesh : scene_->meshes) {
        if (mesh->isInstance && !mesh->geometry(scene_))
            fail("instance mesh %s names mesh %d; the scene has %d meshes besides instances",
                 mesh->name.c_str(), mesh->sourceIndex, meshCount);
        const std::size_t vertexCount = mesh->vertices.size();
        // One bad corner removes the whole group, so the groups that remain index only existing
        // vertices.
        std::erase_if(mesh->groups, [&](const FaceGroup& g) {
            for (std::uint16_t index : g.indices) {
                if (index < vertexCount) continue;
                fail("mesh %s has a face corner %u at or past its %zu vertices",
                     mesh->name.c_str(), index, vertexCount);
                return true;
            }
            return false;
        });
        for (FaceGroup& g : mesh->groups) {
            // With three materials, -1 to 2 are accepted. Anything else is reported and becomes
            // -1, so the faces are kept.
            if (g.material >= -1 && g.material < materialCount) continue;
            fail("mesh %s names material %d; the scene has %d", mesh->name.c_str(), g.material,
                 materialCount);
            g.material = -1;
        }
    }
}
