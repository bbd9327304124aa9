// Drawing a scene for one frame: the camera's view, culling, lights, then the opaque and the
// transparent pass over the visible meshes.
#pragma once
#include <array>

#include "platform/d3d/d3d8.h"
#include "platform/d3dx/d3dx8math.h"
#include "scene/scene_graph.h"

// Planes 0 left, 1 right, 2 top, 3 bottom, 4 near, 5 far, in world space; a point p is
// outside plane i when a p.x + b p.y + c p.z + d > 0.
struct Frustum {
    std::array<D3DXPLANE, 6> planes;
};

Frustum buildFrustum(const D3DXMATRIX& view, const D3DXMATRIX& projection);
bool sphereInFrustum(const Frustum& frustum, const D3DXVECTOR3& centre, float radius);
bool boxInFrustum(const Frustum& frustum, const std::array<D3DXVECTOR3, 8>& points);
// Sets every mesh's `visible` from this frame's camera matrices.
void cullMeshes(Y3dScene* scene, const CameraNode* camera);

// Linear range fog switched on between the view set-up and the scene's render states.
struct SceneFog {
    float start, end;
    DWORD colour;
};

// The scene must have been animated for `time` already. `fog` null leaves fog alone.
void drawScene(Y3dScene* scene, CameraNode* camera, float nearPlane, float farPlane,
               IDirect3DDevice8* device, float time, const SceneFog* fog = nullptr);

// The material groups without one are drawn with.
D3DMATERIAL8 defaultSceneMaterial();
