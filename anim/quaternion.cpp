#include <cmath>

#include "anim/tracks.h"

TrackQuaternion slerp(const TrackQuaternion& a, const TrackQuaternion& b, float u) {
    float dot = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    float sign = 1.0f;
    if (dot < 0.0f) {  // the shorter arc: go to -b instead
        dot = -dot;
        sign = -1.0f;
    }
    float wa = 1.0f - u;
    float wb = u;
    if (1.0f - dot > 1.0f / 8388608.0f) {  // sine weights only when the angle is not tiny
        const float theta = std::acos(dot);
        const float s = std::sin(theta);
        wa = std::sin((1.0f - u) * theta) / s;
        wb = std::sin(u * theta) / s;
    }
    wb *= sign;
    return {wa * a.x + wb * b.x, wa * a.y + wb * b.y, wa * a.z + wb * b.z, wa * a.w + wb * b.w};
}

TrackQuaternion multiply(const TrackQuaternion& a, const TrackQuaternion& b) {
    // Hamilton product b * a: rotation a first, then b.
    return {b.w * a.x + b.x * a.w + b.y * a.z - b.z * a.y,
            b.w * a.y - b.x * a.z + b.y * a.w + b.z * a.x,
            b.w * a.z + b.x * a.y - b.y * a.x + b.z * a.w,
            b.w * a.w - b.x * a.x - b.y * a.y - b.z * a.z};
}
