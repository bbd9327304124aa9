// What a scene file says that the reader takes at its word but no scene means: values that
// are not finite (node matrices, vertices, morph frames, keys, camera field of view and roll,
// light and material values), an attenuation distance of 0, nodes whose parents lead back to
// them (never drawn), ids given to two nodes (links go to the first), a camera or light that
// targets itself. The player draws such a scene as the reader made it; the tools report it.
#pragma once
#include <string>
#include <vector>

#include "scene/scene_graph.h"

// One line per problem, in node order, at most `limit` lines (a last line counts the rest).
std::vector<std::string> sceneProblems(const Y3dScene& scene, std::size_t limit = 20);
