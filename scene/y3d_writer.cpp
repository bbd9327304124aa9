/*
 * Builds the chunk tree in one growing byte buffer, with numbers laid down low byte first whatever
 * the host's own order. begin puts the chunk's start on a stack and end takes it off to patch the
 * length, so chunks close innermost first. Writers of object lists charge the budget with the size
 * the objects take once read, not their size in the file. Nothing here stops when the budget is
 * passed; the caller has to ask budget().
 */
#include "scene/y3d_writer.h"

#include "scene/y3d_import_record.h"

#include <cstdio>
#include <cstring>
#include <stdexcept>

using namespace y3d;

// The axis rows keep their identity defaults, so the result moves without turning or scaling.
Y3dMatrix Y3dMatrix::translation(float x, float y, float z) {
    Y3dMatrix m;
    m.m[3][0] = x;
    m.m[3][1] = y;
    m.m[3][2] = z;
    return m;
}

void Y3dWriter::begin(std::uint16_t tag) {
    // Only tags that make a node or a material cost something here. Keys, vertices, faces and
    // morph frames are charged by their own writers, which know the counts; a caller that writes
    // such a chunk through begin and the raw fields gets no charge for them.
    switch (tag) {
    case TAG_MESH:
    case TAG_INSTANCE:
    case TAG_LIGHT:
    case TAG_CAMERA:
    case TAG_DUMMY:
    case TAG_MORPH: budget_.node(); break;
    case TAG_MATERIAL: budget_.material(); break;
    default: break;
    }
    // An offset rather than a pointer, because bytes_ may move as it grows.
    open_.push_back(bytes_.size());
    u16(tag);
    u32(0);
}

void Y3dWriter::end() {
    if (open_.empty()) throw std::logic_error("Y3dWriter::end without begin");
    const std::size_t start = open_.back();
    open_.pop_back();
    // Counted from the tag, so the six header bytes and all nested chunks are included: an empty
    // chunk stores 6, and a chunk holding just a skippedValue chunk (6 + 4) stores 16.
    const std::uint32_t length = static_cast<std::uint32_t>(bytes_.size() - start);
    // The + 2 steps over the tag. A length of 300 (0x12C) is stored as 2C 01 00 00.
    for (int i = 0; i < 4; ++i) bytes_[start + 2 + i] = static_cast<std::uint8_t>(length >> (8 * i));
}

void Y3dWriter::u16(std::uint16_t v) {
    bytes_.push_back(static_cast<std::uint8_t>(v));
    bytes_.push_back(static_cast<std::uint8_t>(v >> 8));
}

void Y3dWriter::u32(std::uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void Y3dWriter::f32(float v) {
    std::uint32_t bits;
    // Copies the bit pattern, where a cast would convert the value: 1.0f goes out as 0x3F800000,
    // not as 1.
    std::memcpy(&bits, &v, 4);
    u32(bits);
}

// The closing zero is the only mark of the string's end, so s must not contain a zero byte.
void Y3dWriter::str(const std::string& s) {
    raw(s.data(), s.size());
    bytes_.push_back(0);
}

void Y3dWriter::rgb(const Y3dRgb& c) {
    f32(c.r);
    f32(c.g);
    f32(c.b);
}

// Bytes go out exactly as they lie in memory, with no byte order applied.
void Y3dWriter::raw(const void* data, std::size_t size) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    bytes_.insert(bytes_.end(), p, p + size);
}

void Y3dWriter::triangle(const Y3dTriangle& t) {
    u16(t.a);
    u16(t.b);
    u16(t.c);
}

void Y3dWriter::animationRange(std::int32_t first, std::int32_t last, std::int32_t ticks) {
    begin(TAG_ANIMATION_RANGE);
    i32(first);
    i32(last);
    i32(ticks);
    end();
}

void Y3dWriter::skippedValue(std::uint32_t value) {
    begin(TAG_SKIPPED_VALUE);
    u32(value);
    end();
}

void Y3dWriter::importRecord(const std::string& source, const std::vector<std::string>& arguments) {
    begin(TAG_IMPORT_RECORD);
    str(source);
    u32(static_cast<std::uint32_t>(arguments.size()));
    for (const std::string& a : arguments) str(a);
    end();
}

void Y3dWriter::beginMaterial(const Y3dMaterialDesc& m) {
    begin(TAG_MATERIAL);
    str(m.name);
    rgb(m.diffuse);
    rgb(m.ambient);
    rgb(m.specular);
    rgb(m.emissive);
    f32(m.shininess);
    f32(m.transparency);
    u32(m.flags);
}

void Y3dWriter::textureMap(std::uint16_t slot, const std::string& file) {
    begin(TAG_TEXTURE_MAP);
    u16(slot);
    str(file);
    // The payload goes on for five floats after the file name; they are written as zero to keep
    // its size.
    for (int i = 0; i < 5; ++i) f32(0);
    end();
}

void Y3dWriter::beginInstance(std::uint32_t sourceIndex) {
    begin(TAG_INSTANCE);
    u32(sourceIndex);
}

void Y3dWriter::beginLight(const Y3dLightDesc& l) {
    begin(TAG_LIGHT);
    u16(l.type);
    rgb(l.diffuse);
    rgb(l.ambient);
    rgb(l.specular);
    u16(l.attenuationMode);
    f32(l.attenuationDistance);
    f32(l.hotspot);
    f32(l.falloff);
    f32(l.directionScale);
    f32(l.reserved);
}

void Y3dWriter::beginCamera(const Y3dCameraDesc& c) {
    begin(TAG_CAMERA);
    u16(c.type);
    f32(c.fov);
    f32(c.targetDistance);
    f32(c.unused[0]);
    f32(c.unused[1]);
}

void Y3dWriter::floatKeys(std::uint16_t tag, const std::vector<Y3dFloatKey>& keys) {
    // Two keys make a chunk of 6 + 4 + 2 * 8 = 26 bytes, but the charge is 2 * kFloatKeyBytes.
    budget_.charge(keys.size() * kFloatKeyBytes, "keys");
    begin(tag);
    u32(static_cast<std::uint32_t>(keys.size()));
    for (const Y3dFloatKey& k : keys) {
        i32(k.time);
        f32(k.value);
    }
    end();
}

void Y3dWriter::vectorKeys(std::uint16_t tag, const std::vector<Y3dVectorKey>& keys) {
    budget_.charge(keys.size() * kVectorKeyBytes, "keys");
    begin(tag);
    u32(static_cast<std::uint32_t>(keys.size()));
    for (const Y3dVectorKey& k : keys) {
        i32(k.time);
        f32(k.x);
        f32(k.y);
        f32(k.z);
    }
    end();
}

void Y3dWriter::rotationKeys(const std::vector<Y3dQuaternionKey>& keys) {
    budget_.charge(keys.size() * kRotationKeyBytes, "keys");
    begin(TAG_ROTATION_KEYS);
    u32(static_cast<std::uint32_t>(keys.size()));
    for (const Y3dQuaternionKey& k : keys) {
        i32(k.time);
        f32(k.x);
        f32(k.y);
        f32(k.z);
        f32(k.w);
    }
    end();
}

void Y3dWriter::nodeHeader(const std::string& name, std::int32_t id, std::int32_t parentId,
                           std::int32_t targetId, const Y3dMatrix& matrix) {
    begin(TAG_NODE_HEADER);
    str(name);
    i32(id);
    i32(parentId);
    i32(targetId);
    // Twelve floats row by row, so the translation comes last.
    for (const auto& row : matrix.m)
        for (float v : row) f32(v);
    end();
}

void Y3dWriter::vertexList(const std::vector<Y3dVertex>& vertices) {
    budget_.charge(vertices.size() * kVertexBytes, "vertices");
    begin(TAG_VERTICES);
    u32(static_cast<std::uint32_t>(vertices.size()));
    for (const Y3dVertex& v : vertices)
        for (float f : {v.x, v.y, v.z, v.nx, v.ny, v.nz, v.u, v.v}) f32(f);
    end();
}

void Y3dWriter::faceList(std::int32_t material, const std::vector<Y3dTriangle>& triangles) {
    // The group itself costs kGroupBytes even with no triangles; two triangles add 6 *
    // kIndexBytes.
    budget_.charge(kGroupBytes + 3 * triangles.size() * kIndexBytes, "faces");
    begin(TAG_FACES);
    i32(material);
    u32(static_cast<std::uint32_t>(triangles.size()));
    for (const Y3dTriangle& t : triangles) triangle(t);
    end();
}

// Charges the node in begin and the frame and face data separately. The order of the payload is
// fixed: counts, frames, faces, one material and one smoothing value per face, texture vertices,
// then texture faces.
void Y3dWriter::beginMorph(const Y3dMorphDesc& m) {
    begin(TAG_MORPH);
    budget_.charge(morphBytes(m.vertexCount, m.frames.size()) + 3 * m.faces.size() * kIndexBytes, "morph frames");
    u32(m.vertexCount);
    u32(static_cast<std::uint32_t>(m.frames.size()));
    // Frames carry no position count of their own, so each must hold exactly vertexCount positions
    // or everything after it shifts.
    for (const auto& frame : m.frames) {
        i32(frame.time);
        for (const Y3dRgb& p : frame.positions) rgb(p);
    }
    u32(static_cast<std::uint32_t>(m.faces.size()));
    for (const Y3dTriangle& t : m.faces) triangle(t);
    // These lists have no stored count either, so there must be one entry per face: short lists
    // are filled up with 0 and extra entries dropped. Three faces with materials {5} give 5, 0, 0.
    for (std::size_t i = 0; i < m.faces.size(); ++i) u16(i < m.materials.size() ? m.materials[i] : 0);
    for (std::size_t i = 0; i < m.faces.size(); ++i) u16(i < m.smoothing.size() ? m.smoothing[i] : 0);
    u32(static_cast<std::uint32_t>(m.texVertices.size()));
    for (const auto& [u, v] : m.texVertices) {
        f32(u);
        f32(v);
    }
    // Without texture vertices the face list is left out altogether. With them, a face that has no
    // entry uses texture vertex 0 for all three corners.
    if (!m.texVertices.empty())
        for (std::size_t i = 0; i < m.faces.size(); ++i)
            triangle(i < m.texFaces.size() ? m.texFaces[i] : Y3dTriangle{0, 0, 0});
}

bool Y3dWriter::writeFile(const std::string& path) const {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(bytes_.data(), 1, bytes_.size(), f) == bytes_.size();
    // Buffered bytes may reach the disk only at fclose, so its result counts too. It stands first
    // so that the file is closed even after a short write.
    return std::fclose(f) == 0 && ok;
}
