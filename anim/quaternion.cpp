// The tracks' rotation math is the platform math library's, so that tracks and scene code
// agree to the last bit.
#include <cmath>

#include "anim/tracks.h"
#include "platform/d3dx/d3dx8math.h"

namespace {
D3DXQUATERNION toD3dx(const TrackQuaternion& q) { return {q.x, q.y, q.z, q.w}; }
TrackQuaternion fromD3dx(const D3DXQUATERNION& q) { return {q.x, q.y, q.z, q.w}; }
}  // namespace

TrackQuaternion slerp(const TrackQuaternion& a, const TrackQuaternion& b, float u) {
    const D3DXQUATERNION qa = toD3dx(a), qb = toD3dx(b);
    D3DXQUATERNION out;
    D3DXQuaternionSlerp(&out, &qa, &qb, u);
    return fromD3dx(out);
}

// The steps of D3DXQuaternionSlerp, split at the point where u comes in.
SlerpArc slerpArc(const TrackQuaternion& a, const TrackQuaternion& b) {
    constexpr float kNearlyEqual = 1.0f / 8388608.0f;  // 2^-23
    float dot = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    SlerpArc arc;
    if (dot < 0.0f) {
        dot = -dot;
        arc.sign = -1.0f;
    }
    if (1.0f - dot > kNearlyEqual) {
        arc.sineWeights = true;
        arc.theta = std::acos(dot);
        arc.sinTheta = std::sin(arc.theta);
    }
    return arc;
}

TrackQuaternion multiply(const TrackQuaternion& a, const TrackQuaternion& b) {
    const D3DXQUATERNION qa = toD3dx(a), qb = toD3dx(b);
    D3DXQUATERNION out;
    D3DXQuaternionMultiply(&out, &qa, &qb);
    return fromD3dx(out);
}
