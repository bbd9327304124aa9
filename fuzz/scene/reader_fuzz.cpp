// Scene file bytes from the fuzzer go through the reader; every object it made is then
// walked (indices into their lists, vertex data) and the bounds computed, so that a list
// the reader left inconsistent shows up under the sanitizers; the scene checks and the
// import record's search run on the same bytes.
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "scene/y3d_check.h"
#include "scene/y3d_import_record.h"
#include "scene/y3d_reader.h"

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

void walk(Y3dScene& scene) {
    for (MeshNode* mesh : scene.meshes) {
        MeshNode* g = mesh->geometry(&scene);
        if (mesh->isInstance) check(!g || !g->isInstance);
        for (const FaceGroup& group : mesh->groups) {
            check(group.material >= -1 &&
                  group.material < static_cast<std::int32_t>(scene.materials.size()));
            for (std::uint16_t index : group.indices) check(index < mesh->vertices.size());
        }
        for (const MorphFrame& frame : mesh->frames) {
            check(frame.positions.size() == mesh->vertices.size());
            check(frame.normals.size() == mesh->vertices.size());
        }
        mesh->computeBounds(&scene);
    }
    scene.root.animate(&scene, 0.0f);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    Y3dReader reader;
    std::unique_ptr<Y3dScene> scene = reader.read(bytes, size);
    check(scene != nullptr);
    check(reader.budget().used() <= y3d::kBudgetBytes);
    check(sceneProblems(*scene).size() <= 21);
    walk(*scene);
    y3d::ImportRecord record;
    if (y3d::findImportRecord(bytes, size, record)) check(!record.source.empty() && record.arguments.size() <= y3d::kMaxRecordArguments);
    return 0;
}
