// Building a morph mesh from its chunk payload: frames of positions, faces whose corners
// split into new vertices where smoothing groups or texture coordinates differ, per-frame
// normals, and face groups sorted by material.
#pragma once
#include <string>

#include "scene/scene_graph.h"

class Y3dBudget;
class Y3dCursor;

// Fills `mesh` (frames, vertices, texCoords, groups), charging `budget` before each part is
// made (split vertices one by one). On damage returns false with the problem in `problem`
// (empty when the payload merely ran short, which the cursor shows) and leaves the mesh
// without geometry.
bool readMorphMesh(Y3dCursor& in, MeshNode& mesh, Y3dBudget& budget, std::string& problem);
