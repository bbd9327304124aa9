/*
 * Prints the chunk list and the finished scene as indented text on the stream it is given.
 * printScene writes the totals and then goes through materials and nodes in stored order;
 * printNode writes the part common to all nodes and adds the details of a mesh, light or camera.
 * The scene is only read, and links that could not be resolved are printed as such.
 */
#include "tools/y3d-dump/scene_dump.h"

#include "scene/y3d_format.h"

namespace {

// Finds the kind by looking for the node's address in the scene's typed lists; a node in none of
// them is a dummy. A mesh marked both morph and instance is called a morph mesh.
const char* kindOf(const Y3dScene& scene, const SceneNode* node) {
    for (const MeshNode* m : scene.meshes)
        if (m == node) return m->isMorph ? "morph mesh" : m->isInstance ? "instance mesh" : "mesh";
    for (const LightNode* l : scene.lights)
        if (l == node) return "light";
    for (const CameraNode* c : scene.cameras)
        if (c == node) return "camera";
    return "dummy";
}

// Prints one link within the node's line. A null node with id 7 gives "id 7 not found", while a
// null node with id -1 means that there is no link and prints nothing.
void printLink(std::FILE* out, const char* what, const Y3dScene& scene, const SceneNode* node,
               std::int32_t id) {
    if (node == &scene.root) std::fprintf(out, " %s root", what);
    else if (node) std::fprintf(out, " %s \"%s\"", what, node->name.c_str());
    else if (id != -1) std::fprintf(out, " %s id %d not found", what, id);
}

void printMaterial(std::FILE* out, std::size_t i, const Material& m) {
    std::fprintf(out, "  material %zu \"%s\": diffuse %g %g %g, transparency %g, shininess %g, flags 0x%X\n",
                 i, m.name.c_str(), m.diffuse.r, m.diffuse.g, m.diffuse.b, m.transparency,
                 m.shininess, m.flags);
    // The names go by position in maps, so their order must match it.
    static const char* const slots[4] = {"colour", "alpha", "reflection", "unused"};
    for (int s = 0; s < 4; ++s)
        if (m.maps[s].used) std::fprintf(out, "    %s map \"%s\"\n", slots[s], m.maps[s].name.c_str());
}

void printMesh(std::FILE* out, const Y3dScene& scene, const MeshNode& m) {
    if (m.isInstance) {
        std::fprintf(out, "    instance of mesh %d", m.sourceIndex);
        // The casts are needed because geometry is called here on a non-const mesh and scene. A
        // null result leaves the name out and only the source index is shown.
        if (const MeshNode* g = const_cast<MeshNode&>(m).geometry(const_cast<Y3dScene*>(&scene)))
            std::fprintf(out, " \"%s\"", g->name.c_str());
        std::fprintf(out, "\n");
        return;
    }
    std::size_t faces = 0;
    // Three indices make a face, so a group of 12 counts as 4.
    for (const FaceGroup& g : m.groups) faces += g.indices.size() / 3;
    std::fprintf(out, "    vertices %zu, faces %zu, groups %zu (materials", m.vertices.size(), faces,
                 m.groups.size());
    for (const FaceGroup& g : m.groups) std::fprintf(out, " %d", g.material);
    std::fprintf(out, ")\n");
    if (m.isMorph) {
        std::fprintf(out, "    morph frames %zu", m.frames.size());
        // front and back must not be called on an empty vector, hence the test.
        if (!m.frames.empty())
            std::fprintf(out, " at ticks %g to %g", m.frames.front().time, m.frames.back().time);
        std::fprintf(out, "\n");
    }
}

void printLight(std::FILE* out, const LightNode& l) {
    // Indexed by lightType; a type of 3 or more prints as unknown-type instead of reading past the
    // table.
    static const char* const types[3] = {"point", "spot", "directional"};
    std::fprintf(out, "    %s light, diffuse %g %g %g, attenuation %g %g %g", 
                 l.lightType < 3 ? types[l.lightType] : "unknown-type", l.diffuse.r, l.diffuse.g,
                 l.diffuse.b, l.attenuation[0], l.attenuation[1], l.attenuation[2]);
    if (l.lightType == LIGHT_SPOT) std::fprintf(out, ", cone %g/%g degrees", l.hotspot, l.falloff);
    std::fprintf(out, "\n");
}

void printCamera(std::FILE* out, const CameraNode& c) {
    std::fprintf(out, "    field of view %g rad, target distance %g, keys: fov %zu roll %zu\n", c.fov,
                 c.targetDistance, c.fovTrack.keyCount(), c.rollTrack.keyCount());
}

// The heading line stays open until the key counts end it, so the links must be printed before
// them and the details of the kind after them.
void printNode(std::FILE* out, const Y3dScene& scene, std::size_t i, const SceneNode& n) {
    std::fprintf(out, "  node %zu: %s \"%s\" id %d", i, kindOf(scene, &n), n.name.c_str(), n.id);
    if (!n.parent) std::fprintf(out, " outside the hierarchy");
    printLink(out, "parent", scene, n.parent, n.parentId);
    printLink(out, "target", scene, n.target, n.targetId);
    std::fprintf(out, ", keys: position %zu rotation %zu scale %zu\n", n.positionTrack.keyCount(),
                 n.rotationTrack.keyCount(), n.scaleTrack.keyCount());
    // A dummy matches none of the three casts and gets no detail line.
    if (auto* m = dynamic_cast<const MeshNode*>(&n)) printMesh(out, scene, *m);
    if (auto* l = dynamic_cast<const LightNode*>(&n)) printLight(out, *l);
    if (auto* c = dynamic_cast<const CameraNode*>(&n)) printCamera(out, *c);
}

}  // namespace

// The empty string padded to a width of 2 + 2 * depth makes the indent: a chunk at depth 3 starts
// after 8 spaces.
void printChunkTree(std::FILE* out, const std::vector<Y3dChunkInfo>& chunks) {
    std::fprintf(out, "chunks: %zu\n", chunks.size());
    for (const Y3dChunkInfo& c : chunks)
        std::fprintf(out, "%*s%08zX  0x%04X %-18s length %u\n", 2 + 2 * c.depth, "", c.offset,
                     c.tag, y3d::tagName(c.tag), c.length);
}

// The frame numbers are printed only when the scene has a range. Materials and nodes are numbered
// from 0 by their place in the scene's lists.
void printScene(std::FILE* out, const Y3dScene& scene) {
    if (scene.hasAnimationRange)
        std::fprintf(out, "animation range: frames %d to %d, %d ticks per frame\n", scene.firstFrame,
                     scene.lastFrame, scene.ticksPerFrame);
    else
        std::fprintf(out, "animation range: none (the scene shows its first frame)\n");
    std::fprintf(out, "materials: %zu\n", scene.materials.size());
    for (std::size_t i = 0; i < scene.materials.size(); ++i) printMaterial(out, i, *scene.materials[i]);
    std::fprintf(out, "nodes: %zu (meshes %zu, lights %zu, cameras %zu, dummies %zu)\n",
                 scene.nodes.size(), scene.meshes.size(), scene.lights.size(), scene.cameras.size(),
                 scene.dummies.size());
    for (std::size_t i = 0; i < scene.nodes.size(); ++i) printNode(out, scene, i, *scene.nodes[i]);
}
