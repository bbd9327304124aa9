// Node transforms from the key tracks, the camera's view and projection, and device lights.
#include <bit>
#include <cmath>
#include <cstdint>

#include "scene/affine.h"
#include "scene/scene_graph.h"

namespace {

// The projection's aspect ratio: the float just below 4/3 that scenes were made against.
const float kAspect = std::bit_cast<float>(std::uint32_t{0x3FAAAA8F});
constexpr float kDegreesToRadians = 0.017453292f;

}  // namespace

// S x R x T x parent's world as affine products (the rotation rows as
// D3DXMatrixRotationQuaternion makes them). A node whose tracks hold at most one key each,
// below a parent that did not move, keeps the world it has.
void SceneNode::evaluate(float t) {
    const std::size_t np = positionTrack.keyCount(), nr = rotationTrack.keyCount(),
                      ns = scaleTrack.keyCount();
    // Which tracks hold their one key; -1 when one holds more.
    const int shape = np <= 1 && nr <= 1 && ns <= 1 ? int(np) | int(nr) << 1 | int(ns) << 2 : -1;
    const bool parentSettled = !parent || parent->settledShape_ >= 0;
    if (shape >= 0 && parentSettled && settledShape_ == shape) return;
    settledShape_ = parentSettled ? shape : -1;
    const TrackVector p = positionTrack.valueAt(t);
    const TrackQuaternion r = rotationTrack.valueAt(t);
    const TrackVector s = scaleTrack.valueAt(t);
    rotation = {r.x, r.y, r.z, r.w};
    scale = {s.x, s.y, s.z};
    // The rows of S x R x T: the rotation's rows scaled, the translation.
    const float x = r.x, y = r.y, z = r.z, w = r.w;
    Float4 row0 = splat(s.x) *
                  Float4{1 - 2 * (y * y + z * z), 2 * (x * y + z * w), 2 * (x * z - y * w), 0};
    Float4 row1 = splat(s.y) *
                  Float4{2 * (x * y - z * w), 1 - 2 * (x * x + z * z), 2 * (y * z + x * w), 0};
    Float4 row2 = splat(s.z) *
                  Float4{2 * (x * z + y * w), 2 * (y * z - x * w), 1 - 2 * (x * x + y * y), 0};
    Float4 row3 = Float4{p.x, p.y, p.z, 0};
    if (parent) {
        // Row l of the product: l0 e(0) + l1 e(1) + l2 e(2) + e(3) for the translation row, + 0
        // for the others, four columns at once.
        const D3DXMATRIX& e = parent->world;
        const Float4 e0 = matrixRow(e, 0), e1 = matrixRow(e, 1), e2 = matrixRow(e, 2);
        const auto times = [&](Float4 l, Float4 last) {
            return splat(l[0]) * e0 + splat(l[1]) * e1 + splat(l[2]) * e2 + last;
        };
        const Float4 zero = {0, 0, 0, 0};
        row0 = times(row0, zero);
        row1 = times(row1, zero);
        row2 = times(row2, zero);
        row3 = times(row3, matrixRow(e, 3));
    }
    setMatrixRow(world, 0, row0, 0.0f);
    setMatrixRow(world, 1, row1, 0.0f);
    setMatrixRow(world, 2, row2, 0.0f);
    setMatrixRow(world, 3, row3, 1.0f);
    // The track position through the parent's world as a point: the translation row.
    position = {row3[0], row3[1], row3[2]};
}

void SceneNode::animateChildren(Y3dScene* scene, float t) {
    for (SceneNode* child : children) child->animate(scene, t);
}

void SceneNode::animate(Y3dScene* scene, float t) {
    evaluate(t);
    animateChildren(scene, t);
}

void CameraNode::animate(Y3dScene* scene, float t) {
    evaluate(t);
    roll = rollTrack.valueAt(t);
    if (fovTrack.keyCount() > 0) fov = fovTrack.valueAt(t);
    animateChildren(scene, t);
}

void CameraNode::computeView(float nearPlane, float farPlane) {
    const D3DXVECTOR3 up{-std::sin(roll), std::cos(roll), 0};
    D3DXVECTOR3 aim;
    if (target) {
        aim = target->position;
    } else {
        const D3DXVECTOR3 ahead{0, -targetDistance, 0};
        D3DXVec3TransformCoord(&aim, &ahead, &world);
    }
    if (aim == position) {  // no distance to look along: keep the local -y direction
        const D3DXVECTOR3 ahead{0, -1, 0};
        D3DXVECTOR3 direction;
        D3DXVec3TransformNormal(&direction, &ahead, &world);
        aim = position + direction;
    }
    D3DXMatrixLookAtLH(&view, &position, &aim, &up);
    const float fovY = 2.0f * std::atan(0.75f * std::tan(fov / 2.0f));
    D3DXMatrixPerspectiveFovLH(&projection, fovY, kAspect, nearPlane, farPlane);
}

void CameraNode::setupView(Y3dScene*, IDirect3DDevice8* device, float nearPlane,
                           float farPlane) {
    computeView(nearPlane, farPlane);
    device->SetTransform(D3DTS_VIEW, &view);
    device->SetTransform(D3DTS_PROJECTION, &projection);
}

// Without a target the light shines along its local -y axis: that axis as a direction (the
// node's translation left out), scaled by directionScale when the file gives one.
D3DLIGHT8 LightNode::deviceLight() const {
    D3DLIGHT8 light{};
    if (lightType == LIGHT_POINT) light.Type = D3DLIGHT_POINT;
    else if (lightType == LIGHT_SPOT) light.Type = D3DLIGHT_SPOT;
    else if (lightType == LIGHT_DIRECTIONAL) light.Type = D3DLIGHT_DIRECTIONAL;
    light.Position = position;
    D3DXVECTOR3 direction;
    if (target) {
        direction = target->position - position;
    } else {
        const D3DXVECTOR3 down{0, -1, 0};
        D3DXVec3TransformNormal(&direction, &down, &world);
        D3DXVec3Normalize(&direction, &direction);
        if (directionScale != 0) direction = direction * directionScale;
    }
    light.Direction = direction;
    light.Diffuse = diffuse;
    light.Specular = specular;
    light.Ambient = ambient;
    light.Range = range;
    light.Falloff = 0;
    light.Attenuation0 = attenuation[0];
    light.Attenuation1 = attenuation[1];
    light.Attenuation2 = attenuation[2];
    light.Theta = hotspot * kDegreesToRadians;
    light.Phi = falloff * kDegreesToRadians;
    return light;
}

// A light of an unknown type would give the device a record it refuses: it is left out
// and takes no light index.
void LightNode::apply(Y3dScene* scene, IDirect3DDevice8* device) {
    if (lightType > LIGHT_DIRECTIONAL) return;
    const D3DLIGHT8 light = deviceLight();
    device->SetLight(static_cast<DWORD>(scene->lightCount), &light);
    device->LightEnable(static_cast<DWORD>(scene->lightCount), TRUE);
    ++scene->lightCount;
}
