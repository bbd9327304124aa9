// Key records of the keyframe tracks. Every field is a 32-bit float and the time comes first;
// the sizes are fixed because scene files and tools rely on them.
#pragma once

struct FloatKey {
    float time;
    float value;
};
struct VectorKey {
    float time;
    float x, y, z;
};
struct QuaternionKey {
    float time;
    float x, y, z, w;
};
struct ColourKey {
    float time;
    float red, green, blue, alpha;
};
static_assert(sizeof(FloatKey) == 8 && sizeof(VectorKey) == 16);
static_assert(sizeof(QuaternionKey) == 20 && sizeof(ColourKey) == 20);

// Values a track yields.
struct TrackVector {
    float x, y, z;
};
struct TrackQuaternion {
    float x, y, z, w;
};
struct TrackColour {
    float red, green, blue, alpha;
};
