/*
 * Gathers the warnings of each loaded scene into a list and prints them under the scene's name.
 * The damage text stored with the scene comes first, then what sceneProblems finds, then the
 * material maps left without a texture. The list starts afresh for each scene, while the returned
 * count runs over all of them.
 */
#include "tools/demo-check/scene_check.h"

#include <string>
#include <vector>

#include "scene/scene_list.h"
#include "scene/y3d_check.h"
#include "tools/demo-check/lint_files.h"

namespace {

void textureProblems(const Y3dScene& scene, std::vector<std::string>& out) {
    // Indexed by slot number, so the order here has to follow the MAP_ values.
    static const char* const kSlots[] = {"colour", "alpha", "reflection"};
    for (const auto& m : scene.materials) {
        const TextureSlot& colour = m->maps[MAP_COLOUR];
        const TextureSlot& alpha = m->maps[MAP_ALPHA];
        // The colour and alpha maps make one texture (the alpha map's alone without colour).
        const int first = colour.used ? MAP_COLOUR : alpha.used ? MAP_ALPHA : -1;
        for (int slot : {first, static_cast<int>(MAP_REFLECTION)}) {
            // With only an alpha map, first is MAP_ALPHA, yet colour.texture still decides whether
            // a warning is due: the pair's one texture is recorded in the colour slot.
            if (slot < 0 || !m->maps[slot].used || (slot != MAP_REFLECTION && colour.texture >= 0) ||
                (slot == MAP_REFLECTION && m->maps[slot].texture >= 0))
                continue;
            const std::string& name = m->maps[slot].name;
            const std::string why = textureFailure(name, slot != MAP_REFLECTION && alpha.used ? alpha.name : "");
            out.push_back("material \"" + m->name + "\": " + kSlots[slot] + " map \"" + name + "\" " +
                          (why.empty() ? "fails to load" : why));
        }
    }
}

}  // namespace

int printSceneWarnings(std::FILE* out) {
    int count = 0;
    for (const auto& scene : SceneList::scenes()) {
        std::vector<std::string> lines;
        if (!scene->damage.empty()) lines.push_back("damaged: " + scene->damage);
        for (const std::string& p : sceneProblems(*scene)) lines.push_back("damaged: " + p);
        textureProblems(*scene, lines);
        for (const std::string& line : lines) std::fprintf(out, "warning: scene %s: %s\n", scene->name.c_str(), line.c_str());
        count += static_cast<int>(lines.size());
    }
    return count;
}
