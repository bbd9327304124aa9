// Frustum culling of whole meshes: a sphere test first, the eight box corners only for the
// meshes that pass it and whose centre is not inside the frustum.
#include "scene/scene_draw.h"

#include <cmath>

#include "scene/affine.h"

Frustum buildFrustum(const D3DXMATRIX& view, const D3DXMATRIX& projection) {
    D3DXMATRIX m, inverse;
    D3DXMatrixMultiply(&m, &view, &projection);
    if (!D3DXMatrixInverse(&inverse, nullptr, &m)) D3DXMatrixIdentity(&inverse);
    const D3DXVECTOR3 clip[8] = {{-1, -1, 0}, {1, -1, 0}, {-1, 1, 0}, {1, 1, 0},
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

namespace {

// The six planes by component, four planes to a register (the last two lanes hold a plane
// no point is outside of), so that a point's six distances take four products and sums.
struct PlaneLanes {
    Float4 a[2], b[2], c[2], d[2];

    explicit PlaneLanes(const Frustum& frustum) {
        for (int k = 0; k < 8; ++k) {
            const D3DXPLANE p = k < 6 ? frustum.planes[k] : D3DXPLANE(0, 0, 0, -1);
            a[k / 4][k % 4] = p.a;
            b[k / 4][k % 4] = p.b;
            c[k / 4][k % 4] = p.c;
            d[k / 4][k % 4] = p.d;
        }
    }
};

inline bool anyLane(const Int4& mask) { return (mask[0] | mask[1] | mask[2] | mask[3]) != 0; }

}  // namespace

void cullMeshes(Y3dScene* scene, const CameraNode* camera) {
    const Frustum frustum = buildFrustum(camera->view, camera->projection);
    const PlaneLanes planes(frustum);
    for (MeshNode* mesh : scene->meshes) {
        const Float4 centre = throughAffine(mesh->sphereCenter, mesh->world);
        const Float4 reach = throughAffine(mesh->farCorner, mesh->world) - centre;
        const float radius =
            std::sqrt(reach[0] * reach[0] + reach[1] * reach[1] + reach[2] * reach[2]);
        // The centre's distance to each plane (D3DXPlaneDotCoord's sums).
        Float4 distance[2];
        for (int h = 0; h < 2; ++h)
            distance[h] = splat(centre[0]) * planes.a[h] + splat(centre[1]) * planes.b[h] +
                          splat(centre[2]) * planes.c[h] + planes.d[h];
        // The sphere test: outside when it lies wholly beyond one plane.
        const Float4 r = splat(radius);
        mesh->visible = false;
        if (anyLane(distance[0] > r) || anyLane(distance[1] > r)) continue;
        // The centre lies inside the box (it is the mean of the vertices or the box's own
        // centre), so a centre inside every plane passes the box test as well.
        const Float4 zero = splat(0);
        if (radius == radius && !anyLane(distance[0] > zero) && !anyLane(distance[1] > zero)) {
            mesh->visible = true;
            continue;
        }
        std::array<D3DXVECTOR3, 8> box;
        for (int i = 0; i < 8; ++i) {
            const Float4 corner = throughAffine(mesh->boxCorners[i], mesh->world);
            box[i] = {corner[0], corner[1], corner[2]};
        }
        mesh->visible = boxInFrustum(frustum, box);
    }
}
