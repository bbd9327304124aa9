/*
 * Runs a whole conversion against one Converter, which carries the node list, the report, the
 * writer and the error text from step to step. The input is checked first, then nodes and
 * animation are gathered before anything that depends on them is written. A failing step leaves
 * the result without bytes.
 */
#include "tools/y3d-import/convert/import_scene.h"

#include "tools/y3d-import/convert/import_internal.h"

using namespace y3dimport;

ImportResult convertScene(const aiScene& scene, const ImportOptions& options, ImportReport& report) {
    ImportResult result;
    Converter c{scene, options, report, {}, {}, {}, {}, 0, 0, {}, 0};
    bool hasMesh = false;
    for (unsigned i = 0; i < scene.mNumMeshes && scene.mMeshes; ++i)
        hasMesh = hasMesh || (scene.mMeshes[i] && scene.mMeshes[i]->mNumFaces > 0);
    if (!hasMesh) {
        result.error = "the file holds no meshes";
        return result;
    }
    // The negated test also refuses NaN, for which every ordering comparison is false; isfinite
    // then refuses infinity.
    if (!(options.scale > 0) || !std::isfinite(options.scale)) {
        result.error = "the scale must be a positive number";
        return result;
    }
    c.writer.begin(y3d::TAG_GROUP);
    if (!options.recordSource.empty()) c.writer.importRecord(options.recordSource, options.recordArguments);
    const bool ok = collectNodes(c) && sampleAnimation(c);
    if (ok) c.writer.animationRange(0, c.lastFrame, options.ticksPerFrame);
    if (!ok || !writeMaterials(c) || !writeNodes(c)) {
        result.error = c.error.empty() ? "the scene cannot be converted" : c.error;
        return result;
    }
    c.writer.end();
    result.ok = true;
    result.bytes = c.writer.take();
    return result;
}
