// The chunk tags and fixed payload sizes of .y3d files, shared by the reader, the writer and
// the dump tool. Every chunk is a uint16 tag, a uint32 length counting the whole chunk (these
// six bytes, the payload and the sub-chunks), the payload, then the sub-chunks.
#pragma once
#include <cstdint>

namespace y3d {

enum Tag : std::uint16_t {
    TAG_GROUP = 0x1000,
    TAG_SKIPPED_VALUE = 0x1001,
    TAG_GROUP_2 = 0x1002,
    TAG_GROUP_3 = 0x1003,
    TAG_ANIMATION_RANGE = 0x1011,
    TAG_MATERIAL = 0x2000,
    TAG_TEXTURE_MAP = 0x2100,
    TAG_MESH = 0x3000,
    TAG_INSTANCE = 0x3001,
    TAG_LIGHT = 0x3002,
    TAG_CAMERA = 0x3003,
    TAG_DUMMY = 0x3004,
    TAG_FOV_KEYS = 0x3005,
    TAG_ROLL_KEYS = 0x3006,
    TAG_MORPH = 0x3007,
    TAG_VERTICES = 0x3100,
    TAG_FACES = 0x3101,
    TAG_NODE_HEADER = 0x4000,
    TAG_POSITION_KEYS = 0x4001,
    TAG_ROTATION_KEYS = 0x4002,
    TAG_SCALE_KEYS = 0x4003,
};

constexpr std::uint32_t kChunkHeaderSize = 6;
constexpr std::uint32_t kLightPayloadSize = 60;
constexpr std::uint32_t kCameraPayloadSize = 18;
constexpr std::uint32_t kVertexRecordSize = 32;
constexpr std::uint32_t kFloatKeySize = 8;
constexpr std::uint32_t kVectorKeySize = 16;
constexpr std::uint32_t kQuaternionKeySize = 20;
constexpr std::uint32_t kTextureMapTrailerSize = 20;  // five ignored values
// Chunks nested deeper than this are refused (real files nest a handful of levels).
constexpr int kMaxDepth = 64;

// A readable name for a known tag, "unknown" otherwise.
const char* tagName(std::uint16_t tag);

}  // namespace y3d
