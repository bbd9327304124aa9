// The tracks' rotation math is the platform math library's, so that tracks and scene code
// agree to the last bit.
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

TrackQuaternion multiply(const TrackQuaternion& a, const TrackQuaternion& b) {
    const D3DXQUATERNION qa = toD3dx(a), qb = toD3dx(b);
    D3DXQUATERNION out;
    D3DXQuaternionMultiply(&out, &qa, &qb);
    return fromD3dx(out);
}
