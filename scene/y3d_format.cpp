/*
 * Gives chunk tags short readable names, which the reader puts into its damage messages. The
 * switch runs over a plain uint16 rather than the Tag enum, so it can also name the import record
 * tag, which is declared in another header.
 */
#include "scene/y3d_format.h"

#include "scene/y3d_import_record.h"

namespace y3d {

// Returns string literals and never null, so callers can pass the result to %s and must not free
// it.
const char* tagName(std::uint16_t tag) {
    switch (tag) {
    case TAG_GROUP:
    case TAG_GROUP_2:
    case TAG_GROUP_3: return "group";
    case TAG_SKIPPED_VALUE: return "skipped value";
    case TAG_ANIMATION_RANGE: return "animation range";
    case TAG_MATERIAL: return "material";
    case TAG_TEXTURE_MAP: return "texture map";
    case TAG_MESH: return "mesh";
    case TAG_INSTANCE: return "instance mesh";
    case TAG_LIGHT: return "light";
    case TAG_CAMERA: return "camera";
    case TAG_DUMMY: return "dummy";
    case TAG_FOV_KEYS: return "field-of-view keys";
    case TAG_ROLL_KEYS: return "roll keys";
    case TAG_MORPH: return "morph mesh";
    case TAG_VERTICES: return "vertex list";
    case TAG_FACES: return "face list";
    case TAG_NODE_HEADER: return "node header";
    case TAG_POSITION_KEYS: return "position keys";
    case TAG_ROTATION_KEYS: return "rotation keys";
    case TAG_SCALE_KEYS: return "scale keys";
    case TAG_IMPORT_RECORD: return "import record";  // skipped by the reader as unknown
    default: return "unknown";
    }
}

}  // namespace y3d
