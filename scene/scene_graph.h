// The in-memory form of a loaded .y3d scene: materials, nodes (meshes, lights, cameras,
// dummies) linked into a hierarchy under the scene's root, and the per-mesh face groups and
// morph frames. The reader creates and fills these objects; scene_draw.h animates and draws
// them.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "anim/tracks.h"
#include "platform/d3d/d3d8.h"
#include "platform/d3dx/d3dx8math.h"

class Y3dScene;

// The layout of every scene vertex buffer (format 0x112: position, normal, one uv set).
struct MeshVertex {
    D3DXVECTOR3 position;
    D3DXVECTOR3 normal;
    float u = 0, v = 0;
};
static_assert(sizeof(MeshVertex) == 32);

constexpr DWORD kMeshVertexFormat = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;
static_assert(kMeshVertexFormat == 0x112);

enum MaterialFlag : std::uint32_t {
    MATERIAL_ADDITIVE = 1,
    MATERIAL_INVERSE_COLOUR = 2,
    MATERIAL_TWO_SIDED = 4,
};

enum TextureSlotIndex : int { MAP_COLOUR = 0, MAP_ALPHA = 1, MAP_REFLECTION = 2, MAP_UNUSED = 3 };

struct TextureSlot {
    std::string name;
    bool used = false;
    D3DXMATRIX transform = identityMatrix();  // kept, not used for drawing
    int texture = -1;

    static D3DXMATRIX identityMatrix();
};

class Material {
public:
    virtual void apply(Y3dScene* scene, IDirect3DDevice8* device) const;
    virtual ~Material() = default;

    // Drawn in the second pass: see-through, alpha-mapped, or with any flag set.
    bool isTransparent() const { return transparency > 0 || hasAlphaTexture || flags != 0; }

    std::string name;
    D3DCOLORVALUE diffuse{}, ambient{}, specular{}, emissive{};
    float transparency = 0;
    float shininess = 0;
    std::uint32_t flags = 0;
    bool hasAlphaTexture = false;
    std::array<TextureSlot, 4> maps;
};

// Colour and alpha maps through the texture library (sharing by colour file name), and the
// reflection map. A slot whose load fails keeps -1.
void resolveTextures(Material& material);

class SceneNode {
public:
    virtual void animate(Y3dScene* scene, float time);
    virtual ~SceneNode() = default;

    std::int32_t parentId = -1;
    std::int32_t id = 0;
    std::int32_t targetId = -1;
    std::string name;
    SceneNode* parent = nullptr;
    SceneNode* target = nullptr;
    D3DXMATRIX world = TextureSlot::identityMatrix();
    D3DXQUATERNION rotation;
    D3DXVECTOR3 position;
    D3DXVECTOR3 scale;
    VectorTrack positionTrack;
    QuaternionTrack rotationTrack;
    VectorTrack scaleTrack;
    std::vector<SceneNode*> children;

protected:
    // animate without visiting the children.
    void evaluate(float time);
    void animateChildren(Y3dScene* scene, float time);

private:
    // world was made from tracks of at most one key each, below a parent in the same state,
    // so it stays as it is until a key is added: which tracks held one key then (bits
    // position 1, rotation 2, scale 4), or -1.
    int settledShape_ = -1;
};

struct FaceGroup {
    std::vector<std::uint16_t> indices;  // three per triangle
    std::int32_t material = -1;          // index into the scene's materials, -1 none
    IDirect3DIndexBuffer8* indexBuffer = nullptr;

    // Through the buffer registry; false (and no buffer) when the device refuses.
    bool createIndexBuffer();
};

struct MorphFrame {
    float time = 0;
    std::vector<D3DXVECTOR3> positions;
    std::vector<D3DXVECTOR3> normals;
};

class MeshNode : public SceneNode {
public:
    virtual void fillFromFrame(const MorphFrame& frame);
    virtual void morphTo(float time);
    virtual void computeBounds(Y3dScene* scene);
    virtual void prepareBuffers(Y3dScene* scene);
    virtual void draw(Y3dScene* scene, IDirect3DDevice8* device, int pass, float time);

    // The mesh whose vertices and groups this one draws: itself, or an instance's source
    // (null when the source index names no plain mesh).
    MeshNode* geometry(Y3dScene* scene);

    bool isInstance = false;
    std::int32_t sourceIndex = -1;
    IDirect3DVertexBuffer8* vertexBuffer = nullptr;
    std::vector<FaceGroup> groups;
    bool buffersReady = false;
    D3DXVECTOR3 sphereCenter;
    D3DXVECTOR3 farCorner;
    float sphereRadius = 0;
    std::array<D3DXVECTOR3, 8> boxCorners;
    bool visible = false;
    bool isMorph = false;
    std::vector<MeshVertex> vertices;
    std::vector<D3DXVECTOR2> texCoords;
    std::vector<MorphFrame> frames;
    float lastMorphTime = -1.0f;

private:
    // Writes positions and normals p(a) + g (p(b) - p(a)) into the locked vertex buffer.
    void writeBlend(const MorphFrame& a, const MorphFrame& b, float g);
};

enum LightType : std::uint32_t { LIGHT_POINT = 0, LIGHT_SPOT = 1, LIGHT_DIRECTIONAL = 2 };

class LightNode : public SceneNode {
public:
    virtual void apply(Y3dScene* scene, IDirect3DDevice8* device);
    // The device record apply() sets (for tools and tests).
    D3DLIGHT8 deviceLight() const;

    std::uint32_t lightType = LIGHT_POINT;
    D3DCOLORVALUE diffuse{}, ambient{}, specular{};
    float reserved = 0;
    std::array<float, 3> attenuation{};  // constant, linear, quadratic
    float range = 10000.0f;
    float falloff = 0;  // degrees
    float hotspot = 0;  // degrees
    float directionScale = 0;
};

class CameraNode : public SceneNode {
public:
    void animate(Y3dScene* scene, float time) override;
    virtual void setupView(Y3dScene* scene, IDirect3DDevice8* device, float nearPlane,
                           float farPlane);
    // setupView's matrices without the device (for tests and culling).
    void computeView(float nearPlane, float farPlane);

    std::uint32_t cameraType = 0;
    float fov = 0;   // horizontal, radians
    float roll = 0;  // radians
    float targetDistance = 0;
    float unused[2] = {0, 0};
    FloatTrack fovTrack;
    FloatTrack rollTrack;
    D3DXMATRIX view;
    D3DXMATRIX projection;
};

class DummyNode : public SceneNode {};

class Y3dScene {
public:
    Y3dScene();
    virtual ~Y3dScene() = default;
    Y3dScene(const Y3dScene&) = delete;
    Y3dScene& operator=(const Y3dScene&) = delete;

    // The first camera named exactly `name`, or null.
    CameraNode* findCamera(const std::string& name) const;

    // New objects, appended to `nodes` and their kind's list (materials to `materials`).
    Material* addMaterial();
    MeshNode* addMesh();
    LightNode* addLight();
    CameraNode* addCamera();
    DummyNode* addDummy();

    // Whether the file gave the animation range; without it the scene does not animate.
    bool hasAnimationRange = false;
    std::int32_t firstFrame = 0;
    std::int32_t lastFrame = 0;
    std::int32_t ticksPerFrame = 0;
    std::string name;
    // A digest of the file's bytes, so that loading an unchanged file again can keep the
    // scene already loaded (0 for scenes not read from a file).
    std::uint64_t sourceDigest = 0;
    // The reader's first problem with the file, "" when it was sound.
    std::string damage;
    std::vector<std::unique_ptr<Material>> materials;
    std::vector<std::unique_ptr<SceneNode>> nodes;
    std::vector<MeshNode*> meshes;
    std::vector<LightNode*> lights;
    std::vector<CameraNode*> cameras;
    std::vector<DummyNode*> dummies;
    SceneNode root;
    std::int32_t lightCount = 0;

private:
    template <class Node>
    Node* addNode(std::vector<Node*>& list);
};
