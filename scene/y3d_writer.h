// Writes .y3d files chunk by chunk: open a chunk, write its payload with the typed helpers,
// nest sub-chunks, close it (its length is filled in then). Used by the tests, the benchmarks
// and the example show's generator. Every object written is charged to budget() as the
// reader charges it, so a writer of real scenes can refuse what the reader would cut.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "scene/y3d_budget.h"
#include "scene/y3d_format.h"

struct Y3dRgb {
    float r = 0, g = 0, b = 0;
};

struct Y3dMaterialDesc {
    std::string name;
    Y3dRgb diffuse{1, 1, 1}, ambient{}, specular{}, emissive{};
    float shininess = 0;
    float transparency = 0;
    std::uint32_t flags = 0;
};

struct Y3dLightDesc {
    std::uint16_t type = 0;  // 0 point, 1 spot, 2 directional
    Y3dRgb diffuse{1, 1, 1}, ambient, specular;
    std::uint16_t attenuationMode = 0;  // 0 none, 1 linear, 2 quadratic
    float attenuationDistance = 1;
    float hotspot = 0, falloff = 0;  // degrees
    float directionScale = 1;
    float reserved = 0;
};

struct Y3dCameraDesc {
    std::uint16_t type = 0;
    float fov = 0.785398f;  // horizontal, radians
    float targetDistance = 100;
    float unused[2] = {0, 0};
};

// Rows 1 to 3 are the axes, row 4 the translation.
struct Y3dMatrix {
    float m[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}};
    static Y3dMatrix translation(float x, float y, float z);
};

struct Y3dVertex {
    float x, y, z, nx, ny, nz, u, v;
};

struct Y3dTriangle {
    std::uint16_t a, b, c;
};

struct Y3dFloatKey {
    std::int32_t time;
    float value;
};
struct Y3dVectorKey {
    std::int32_t time;
    float x, y, z;
};
struct Y3dQuaternionKey {
    std::int32_t time;
    float x, y, z, w;
};

struct Y3dMorphDesc {
    struct Frame {
        std::int32_t time;
        std::vector<Y3dRgb> positions;  // x, y, z in r, g, b
    };
    std::uint32_t vertexCount = 0;
    std::vector<Frame> frames;
    std::vector<Y3dTriangle> faces;
    std::vector<std::uint16_t> materials;  // one per face
    std::vector<std::uint16_t> smoothing;  // one per face
    std::vector<std::pair<float, float>> texVertices;
    std::vector<Y3dTriangle> texFaces;  // one per face when texVertices is not empty
};

class Y3dWriter {
public:
    // Chunks: begin writes the tag and a length placeholder, end fills in the length.
    void begin(std::uint16_t tag);
    void end();
    // A chunk with an empty payload and no sub-chunks.
    void empty(std::uint16_t tag) { begin(tag), end(); }

    // Raw payload fields.
    void u16(std::uint16_t v);
    void u32(std::uint32_t v);
    void i32(std::int32_t v) { u32(static_cast<std::uint32_t>(v)); }
    void f32(float v);
    void str(const std::string& s);
    void rgb(const Y3dRgb& c);
    void raw(const void* data, std::size_t size);

    // Whole chunks of each known kind (begin, payload, end) ...
    void animationRange(std::int32_t first, std::int32_t last, std::int32_t ticksPerFrame);
    void skippedValue(std::uint32_t value);
    // The import record (y3d_import_record.h): where the scene came from.
    void importRecord(const std::string& source, const std::vector<std::string>& arguments);
    void textureMap(std::uint16_t slot, const std::string& file);
    void fovKeys(const std::vector<Y3dFloatKey>& keys) { floatKeys(y3d::TAG_FOV_KEYS, keys); }
    void rollKeys(const std::vector<Y3dFloatKey>& keys) { floatKeys(y3d::TAG_ROLL_KEYS, keys); }
    void nodeHeader(const std::string& name, std::int32_t id, std::int32_t parentId,
                    std::int32_t targetId, const Y3dMatrix& matrix = {});
    void positionKeys(const std::vector<Y3dVectorKey>& keys) { vectorKeys(y3d::TAG_POSITION_KEYS, keys); }
    void rotationKeys(const std::vector<Y3dQuaternionKey>& keys);
    void scaleKeys(const std::vector<Y3dVectorKey>& keys) { vectorKeys(y3d::TAG_SCALE_KEYS, keys); }
    void vertexList(const std::vector<Y3dVertex>& vertices);
    void faceList(std::int32_t material, const std::vector<Y3dTriangle>& triangles);
    // ... and the ones that usually hold sub-chunks: begin and payload; the caller ends them.
    void beginMaterial(const Y3dMaterialDesc& m);
    void beginMesh() { begin(y3d::TAG_MESH); }
    void beginInstance(std::uint32_t sourceIndex);
    void beginLight(const Y3dLightDesc& l);
    void beginCamera(const Y3dCameraDesc& c);
    void beginDummy() { begin(y3d::TAG_DUMMY); }
    void beginMorph(const Y3dMorphDesc& m);

    // The file; every chunk must be closed.
    const std::vector<std::uint8_t>& bytes() const { return bytes_; }
    std::vector<std::uint8_t> take() { return std::move(bytes_); }
    bool writeFile(const std::string& path) const;

    // What the reader will hold of what was written; passed() once past the file's budget.
    const Y3dBudget& budget() const { return budget_; }

private:
    void floatKeys(std::uint16_t tag, const std::vector<Y3dFloatKey>& keys);
    void vectorKeys(std::uint16_t tag, const std::vector<Y3dVectorKey>& keys);
    void triangle(const Y3dTriangle& t);

    std::vector<std::uint8_t> bytes_;
    std::vector<std::size_t> open_;
    Y3dBudget budget_;
};
