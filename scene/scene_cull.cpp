// Frustum culling of whole meshes: a sphere test first, the eight box corners only for the
// meshes that pass it and whose centre is not inside the frustum.
#include "scene/scene_draw.h"

#include <algorithm>

#include "scene/affine.h"

Frustum buildFrustum(const D3DXMATRIX& view, const D3DXMATRIX& projection) {
    D3DXMATRIX m, inverse;
    D3DXMatrixMultiply(&m, &view, &projection);
    if (!D3DXMatrixInverse(&inverse, nullptr, &m)) D3DXMatrixIdentity(&inverse);
    static const D3DXVECTOR3 clip[8] = {{-1, -1, 0}, {1, -1, 0}, {-1, 1, 0}, {1, 1, 0},
                                        {-1, -1, 1}, {1, -1, 1}, {-1, 1, 1}, {1, 1, 1}};
    D3DXVECTOR3 c[8];
    for (int i = 0; i < 8; ++i) D3DXVec3TransformCoord(&c[i], &clip[i], &inverse);
    static const int corners[6][3] = {{2, 4, 6}, {7, 5, 3}, {2, 6, 3},
                                      {1, 4, 0}, {0, 2, 1}, {6, 5, 7}};
    Frustum frustum;
    for (int i = 0; i < 6; ++i)
        D3DXPlaneFromPoints(&frustum.planes[i], &c[corners[i][0]], &c[corners[i][1]],
                            &c[corners[i][2]]);
    return frustum;
}

bool sphereInFrustum(const Frustum& frustum, const D3DXVECTOR3& centre, float radius) {
    for (const D3DXPLANE& plane : frustum.planes)
        if (D3DXPlaneDotCoord(&plane, &centre) > radius) return false;
    return true;
}

bool boxInFrustum(const Frustum& frustum, const std::array<D3DXVECTOR3, 8>& points) {
    for (const D3DXPLANE& plane : frustum.planes) {
        bool allOutside = true;
        for (const D3DXVECTOR3& p : points)
            if (D3DXPlaneDotCoord(&plane, &p) <= 0) {
                allOutside = false;
                break;
            }
        if (allOutside) return false;
    }
    return true;
}

void cullMeshes(Y3dScene* scene, const CameraNode* camera) {
    const Frustum frustum = buildFrustum(camera->view, camera->projection);
    for (MeshNode* mesh : scene->meshes) {
        mesh->visible = false;
        const D3DXVECTOR3 centre = transformAffine(mesh->sphereCenter, mesh->world);
        const D3DXVECTOR3 reach = transformAffine(mesh->farCorner, mesh->world) - centre;
        const float radius = D3DXVec3Length(&reach);
        float farthest = -radius;
        for (const D3DXPLANE& plane : frustum.planes)
            farthest = std::max(farthest, D3DXPlaneDotCoord(&plane, &centre));
        if (farthest > radius) continue;  // the sphere test
        // The centre lies inside the box (it is the mean of the vertices or the box's own
        // centre), so a centre inside every plane passes the box test as well.
        if (farthest <= 0) {
            mesh->visible = true;
            continue;
        }
        std::array<D3DXVECTOR3, 8> box;
        for (int i = 0; i < 8; ++i) box[i] = transformAffine(mesh->boxCorners[i], mesh->world);
        mesh->visible = boxInFrustum(frustum, box);
    }
}
