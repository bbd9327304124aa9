// The converter over scenes built from the fuzzer's bytes as the import library hands them
// over: meshes with any counts, indices, material numbers and float bits (NaN included),
// bones and morph targets, a node tree whose nodes name meshes that may not exist, cameras,
// lights, an animation with keys of any time and value and morph weights, declared axes;
// some with their corners apart as the reading step leaves meshes without normals. A
// conversion that succeeds must give a file the player's reader finds sound.
#include <assimp/scene.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "scene/y3d_reader.h"
#include "tools/y3d-import/convert/import_scene.h"

namespace {

// Hands out the input front to back. Once it is used up every byte reads as 0, so even an empty
// input builds a complete scene and no caller has to check for the end.
class Bytes {
public:
    Bytes(const std::uint8_t* d, std::size_t n) : d_(d), n_(n) {}
    unsigned u8() { return pos_ < n_ ? d_[pos_++] : 0; }
    // A first byte below 200 selects a tame value in sixteenths, from -8 to 7.9375: a second byte
    // of 144 gives (144 - 128) / 16 = 1. Otherwise four more bytes become the raw bit pattern,
    // which is how NaN, infinities and huge values get in. After the end of the input the result
    // is -8.
    float f32() {
        if (u8() < 200) return static_cast<float>(static_cast<int>(u8()) - 128) / 16.0f;
        std::uint32_t bits = u8() | u8() << 8 | u8() << 16 | static_cast<std::uint32_t>(u8()) << 24;
        float f;
        std::memcpy(&f, &bits, 4);
        return f;
    }
    aiVector3D vec() { return {f32(), f32(), f32()}; }

private:
    const std::uint8_t* d_;
    std::size_t n_, pos_ = 0;
};

aiMatrix4x4 matrix(Bytes& in) { return aiMatrix4x4(in.vec(), aiQuaternion(in.f32(), in.f32(), in.f32(), in.f32()), in.vec()); }

// Bones named after nodes that may or may not exist ("n8" never does), weights of any value
// on vertices that may be past the list.
void addBones(Bytes& in, aiMesh& m) {
    m.mNumBones = 1 + in.u8() % 3;
    m.mBones = new aiBone*[m.mNumBones];
    for (unsigned b = 0; b < m.mNumBones; ++b) {
        auto* bone = m.mBones[b] = new aiBone;
        // makeNodes creates at most n0 to n6, so n7 and n8 match no node, and lower numbers match
        // only if the tree is large enough.
        bone->mName = in.u8() % 8 == 0 ? "root" : "n" + std::to_string(in.u8() % 9);
        if (in.u8() & 1) bone->mOffsetMatrix = matrix(in);
        bone->mNumWeights = in.u8() % 8;
        bone->mWeights = new aiVertexWeight[bone->mNumWeights];
        // A mesh has at most 39 vertices, numbered 0 to 38, so indices 39 to 43 are past the end
        // of any mesh, and smaller ones may be too.
        for (unsigned w = 0; w < bone->mNumWeights; ++w) bone->mWeights[w] = aiVertexWeight(in.u8() % 44, in.f32());
    }
}

// Builds one mesh whose arrays are internally consistent in size while the numbers stored in them
// may point anywhere. Everything is allocated with new because the library's destructors release
// it along with the scene.
aiMesh* makeMesh(Bytes& in) {
    auto* m = new aiMesh;
    m->mNumVertices = in.u8() % 40;
    m->mVertices = new aiVector3D[m->mNumVertices];
    for (unsigned i = 0; i < m->mNumVertices; ++i) m->mVertices[i] = in.vec();
    if (in.u8() & 1) {
        m->mNormals = new aiVector3D[m->mNumVertices];
        for (unsigned i = 0; i < m->mNumVertices; ++i) m->mNormals[i] = in.vec();
    }
    if (in.u8() & 1) {
        m->mTextureCoords[0] = new aiVector3D[m->mNumVertices];
        m->mNumUVComponents[0] = 2;
        for (unsigned i = 0; i < m->mNumVertices; ++i) m->mTextureCoords[0][i] = in.vec();
    }
    m->mNumFaces = in.u8() % 40;
    m->mFaces = new aiFace[m->mNumFaces];
    for (unsigned f = 0; f < m->mNumFaces; ++f) {
        aiFace& face = m->mFaces[f];
        // One to four corners give points, lines, triangles and quads, so the converter also meets
        // faces that are not triangles.
        face.mNumIndices = 1 + in.u8() % 4;
        face.mIndices = new unsigned[face.mNumIndices];
        for (unsigned i = 0; i < face.mNumIndices; ++i) face.mIndices[i] = in.u8() % 48;
    }
    // The scene has at most two materials, so numbers 2 and 3 never name an existing one.
    m->mMaterialIndex = in.u8() % 4;
    if (in.u8() & 1) addBones(in, *m);
    if (in.u8() & 1) {
        m->mNumAnimMeshes = 1 + in.u8() % 2;
        m->mAnimMeshes = new aiAnimMesh*[m->mNumAnimMeshes];
        for (unsigned k = 0; k < m->mNumAnimMeshes; ++k) {
            auto* t = m->mAnimMeshes[k] = new aiAnimMesh;
            // About one target in eight has a vertex more than its mesh. Its own array is sized to
            // match its count, so only the disagreement with the mesh is under test.
            t->mNumVertices = m->mNumVertices + (in.u8() % 8 == 0 ? 1 : 0);
            t->mVertices = new aiVector3D[t->mNumVertices];
            for (unsigned i = 0; i < t->mNumVertices; ++i) t->mVertices[i] = in.vec();
        }
    }
    return m;
}

// Each new node hangs under one made earlier, so the result is a tree without cycles. The names
// collected for cameras, lights and animations leave out the root.
void makeNodes(Bytes& in, aiScene& s, std::vector<std::string>& names) {
    s.mRootNode = new aiNode("root");
    std::vector<aiNode*> nodes{s.mRootNode};
    // Entry i lists the children of nodes[i], so both vectors must grow together. The lists are
    // gathered first because a node's child array is allocated once, at its final size.
    std::vector<std::vector<aiNode*>> children(1);
    const unsigned count = in.u8() % 8;
    for (unsigned i = 0; i < count; ++i) {
        auto* n = new aiNode("n" + std::to_string(i));
        names.push_back(n->mName.C_Str());
        if (in.u8() & 1) n->mTransformation = matrix(in);
        n->mNumMeshes = in.u8() % 3;
        n->mMeshes = new unsigned[n->mNumMeshes];
        // With at most three meshes in the scene, numbers 3 and 4 are missing in every case.
        for (unsigned k = 0; k < n->mNumMeshes; ++k) n->mMeshes[k] = in.u8() % 5;
        const unsigned parent = in.u8() % nodes.size();
        n->mParent = nodes[parent];
        children[parent].push_back(n);
        nodes.push_back(n);
        children.emplace_back();
    }
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        if (children[i].empty()) continue;
        nodes[i]->mNumChildren = static_cast<unsigned>(children[i].size());
        nodes[i]->mChildren = new aiNode*[children[i].size()];
        for (std::size_t k = 0; k < children[i].size(); ++k) nodes[i]->mChildren[k] = children[i][k];
    }
}

void makeCamerasAndLights(Bytes& in, aiScene& s, const std::vector<std::string>& names) {
    // Without this return the modulo by names.size() below would divide by zero. Cameras and
    // lights therefore always carry the name of an existing node.
    if (names.empty()) return;
    s.mNumCameras = in.u8() % 2;
    s.mCameras = new aiCamera*[s.mNumCameras];
    for (unsigned i = 0; i < s.mNumCameras; ++i) {
        auto* c = s.mCameras[i] = new aiCamera;
        c->mName = names[in.u8() % names.size()];
        c->mHorizontalFOV = in.f32(), c->mAspect = in.f32();
        c->mLookAt = in.vec(), c->mUp = in.vec(), c->mPosition = in.vec();
    }
    s.mNumLights = in.u8() % 3;
    s.mLights = new aiLight*[s.mNumLights];
    for (unsigned i = 0; i < s.mNumLights; ++i) {
        auto* l = s.mLights[i] = new aiLight;
        l->mName = names[in.u8() % names.size()];
        // The six values cover the library's light types from undefined to area.
        l->mType = static_cast<aiLightSourceType>(in.u8() % 6);
        l->mDirection = in.vec(), l->mPosition = in.vec();
        l->mAttenuationConstant = in.f32(), l->mAttenuationLinear = in.f32(), l->mAttenuationQuadratic = in.f32();
        l->mAngleInnerCone = in.f32(), l->mAngleOuterCone = in.f32();
    }
}

void makeAnimation(Bytes& in, aiScene& s, const std::vector<std::string>& names) {
    if (names.empty() || !(in.u8() & 1)) return;
    auto* a = new aiAnimation;
    a->mDuration = in.f32();
    a->mTicksPerSecond = in.f32();
    a->mNumChannels = 1 + in.u8() % 2;
    a->mChannels = new aiNodeAnim*[a->mNumChannels];
    for (unsigned c = 0; c < a->mNumChannels; ++c) {
        auto* ch = a->mChannels[c] = new aiNodeAnim;
        ch->mNodeName = names[in.u8() % names.size()];
        ch->mNumPositionKeys = in.u8() % 4;
        ch->mPositionKeys = new aiVectorKey[ch->mNumPositionKeys];
        // Key times are neither sorted nor distinct, and the converter has to cope with that.
        for (unsigned k = 0; k < ch->mNumPositionKeys; ++k) ch->mPositionKeys[k] = aiVectorKey(in.f32(), in.vec());
        ch->mNumRotationKeys = in.u8() % 4;
        ch->mRotationKeys = new aiQuatKey[ch->mNumRotationKeys];
        for (unsigned k = 0; k < ch->mNumRotationKeys; ++k)
            ch->mRotationKeys[k] = aiQuatKey(in.f32(), aiQuaternion(in.f32(), in.f32(), in.f32(), in.f32()));
    }
    if (in.u8() & 1) {  // morph target weights of a node
        a->mNumMorphMeshChannels = 1;
        a->mMorphMeshChannels = new aiMeshMorphAnim*[1];
        auto* ch = a->mMorphMeshChannels[0] = new aiMeshMorphAnim;
        ch->mName = names[in.u8() % names.size()];
        ch->mNumKeys = in.u8() % 4;
        ch->mKeys = new aiMeshMorphKey[ch->mNumKeys];
        for (unsigned k = 0; k < ch->mNumKeys; ++k) {
            aiMeshMorphKey& key = ch->mKeys[k];
            key.mTime = in.f32();
            key.mNumValuesAndWeights = 1 + in.u8() % 3;
            key.mValues = new unsigned[key.mNumValuesAndWeights];
            key.mWeights = new double[key.mNumValuesAndWeights];
            // Target numbers run from 0 to 3 and may repeat, while a mesh has at most two targets,
            // so 2 and 3 name none.
            for (unsigned j = 0; j < key.mNumValuesAndWeights; ++j) key.mValues[j] = in.u8() % 4, key.mWeights[j] = in.f32();
        }
    }
    s.mNumAnimations = 1;
    s.mAnimations = new aiAnimation*[1]{a};
}

}  // namespace

// Builds the scene in a fixed order, since cameras, lights and animations pick from the names
// makeNodes collects. Changing the order or number of reads gives existing corpus inputs a
// different meaning. The scene is local and releases everything attached to it on return.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Bytes in(data, size);
    aiScene s;
    s.mNumMeshes = in.u8() % 4;
    s.mMeshes = new aiMesh*[s.mNumMeshes];
    for (unsigned i = 0; i < s.mNumMeshes; ++i) s.mMeshes[i] = makeMesh(in);
    s.mNumMaterials = in.u8() % 3;
    s.mMaterials = new aiMaterial*[s.mNumMaterials];
    for (unsigned i = 0; i < s.mNumMaterials; ++i) {
        s.mMaterials[i] = new aiMaterial;
        aiColor4D c(in.f32(), in.f32(), in.f32(), in.f32());
        s.mMaterials[i]->AddProperty(&c, 1, AI_MATKEY_COLOR_DIFFUSE);
        if (in.u8() & 1) {
            // The separator is a single backslash, as in paths written on Windows; a byte of 7
            // gives the file name t7.png in the folder maps.
            aiString path("maps\\t" + std::to_string(in.u8()) + ".png");
            s.mMaterials[i]->AddProperty(&path, AI_MATKEY_TEXTURE_DIFFUSE(0));
        }
    }
    std::vector<std::string> names;
    makeNodes(in, s, names);
    makeCamerasAndLights(in, s, names);
    makeAnimation(in, s, names);

    if (in.u8() & 1) {  // axes as some formats declare them (any numbers)
        s.mMetaData = new aiMetadata;
        // Each key is left out for about one byte in four, so partial declarations occur too.
        // Values run from -2 to 2, which includes axis numbers and signs that make no sense.
        for (const char* key : {"UpAxis", "UpAxisSign", "FrontAxis", "FrontAxisSign", "CoordAxis", "CoordAxisSign"})
            if (in.u8() & 3) s.mMetaData->Add(key, static_cast<std::int32_t>(in.u8() % 5) - 2);
    }

    ImportOptions options;
    // The range is 1 to 60, so the frame rate is never zero.
    options.fps = 1 + static_cast<int>(in.u8() % 60);
    if (in.u8() & 1) separateCorners(s);  // as the reading step does to meshes without normals
    ImportReport report;
    const ImportResult r = convertScene(s, options, report);
    // A refused conversion is an acceptable outcome. Only a reported success is held to the
    // promise that the reader finds no damage, and abort makes the fuzzer keep the input that
    // broke it.
    if (r.ok) {
        Y3dReader reader;
        std::unique_ptr<Y3dScene> scene = reader.read(r.bytes.data(), r.bytes.size());
        if (!reader.damage().empty()) {
            std::fprintf(stderr, "converted file is damaged: %s\n", reader.damage().c_str());
            std::abort();
        }
    }
    return 0;
}
