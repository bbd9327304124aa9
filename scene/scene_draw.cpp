// Materials, morph-mesh vertex animation, mesh drawing in two passes, and the frame order.
#include "scene/scene_draw.h"

#include <bit>

#include "resources/buffers/render_states.h"
#include "resources/textures/texture_library.h"

namespace {

// The scene's texture at `index` (none for -1 or a scene whose textures are not resolved).
void bindSceneTexture(const Y3dScene* scene, IDirect3DDevice8* device, DWORD stage, int index) {
    // A null texture clears the stage, so nothing from the previous mesh stays bound. A capture
    // that is released at the moment also gives null.
    device->SetTexture(stage, scene->textures ? scene->textures->textureAt(index) : nullptr);
}

}  // namespace

// Opaque white that adds no ambient or emissive light of its own; MeshNode::draw uses it for face
// groups whose material is -1.
D3DMATERIAL8 defaultSceneMaterial() {
    D3DMATERIAL8 m{};
    m.Diffuse = {1, 1, 1, 1};
    m.Ambient = {0, 0, 0, 1};
    m.Specular = {1, 1, 1, 1};
    m.Emissive = {0, 0, 0, 1};
    m.Power = 0;
    return m;
}

// Sets the material's colours, its depth and blend states, then texture stages 0 and 1. Device
// states persist between draws, so each choice is written out in both directions. Later steps
// override earlier ones, which makes their order part of the result. The stage arguments, filters
// and alpha reference are those of setSceneStates.
void Material::apply(Y3dScene* scene, IDirect3DDevice8* device) const {
    // Shininess is scaled by 100 to give the specular exponent: 0.25 becomes 25.
    D3DMATERIAL8 m{diffuse, ambient, specular, emissive, shininess * 100.0f};
    device->SetMaterial(&m);
    // Back to the opaque defaults first, or the previous material's blending would carry over to
    // this one.
    device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    device->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
    // Blending softens the edges of the alpha map, while the alpha test drops nearly clear texels
    // so that they do not write depth.
    if (hasAlphaTexture) {
        device->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        setBlendFactors(device, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
    }
    // A translucent surface does not write depth, so it cannot hide other translucent surfaces
    // drawn after it.
    if (diffuse.a < 1.0f) {
        device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        setBlendFactors(device, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
    }
    // The flags come last because they replace the blend factors chosen above; additive wins when
    // both flags are set. Depth writing stays as the diffuse alpha left it.
    if (flags & MATERIAL_ADDITIVE) {
        setBlendFactors(device, D3DBLEND_ONE, D3DBLEND_ONE);
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    } else if (flags & MATERIAL_INVERSE_COLOUR) {
        setBlendFactors(device, D3DBLEND_INVSRCCOLOR, D3DBLEND_INVDESTCOLOR);
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    }
    // A material whose only map is the alpha map has its merged texture in slot 0 too
    // (resolveTextures puts it there): it is bound like a colour map, or it would never show.
    const TextureSlot& colour = maps[MAP_COLOUR];
    if (colour.used || maps[MAP_ALPHA].used) {
        bindSceneTexture(scene, device, 0, colour.texture);
        device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    } else {
        bindSceneTexture(scene, device, 0, -1);
        // Argument 2 of stage 0 is the lit diffuse colour, so it passes through without a texture
        // colour.
        device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
    }
    const TextureSlot& reflection = maps[MAP_REFLECTION];
    if (reflection.used) {
        bindSceneTexture(scene, device, 1, reflection.texture);
        // The reflection is added to the result of stage 0; when there is none, disabling stage 1
        // ends the colour stages there.
        device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_ADD);
    } else {
        bindSceneTexture(scene, device, 1, -1);
        device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    }
}

namespace {

// The vertex buffer of `mesh`, locked whole; null when it cannot be.
MeshVertex* lockVertices(MeshNode& mesh) {
    // The length comes from the vertices array, so the buffer must hold at least that many
    // MeshVertex records. After a non-null result the caller must unlock the buffer.
    if (!mesh.vertexBuffer) return nullptr;
    BYTE* data = nullptr;
    const UINT length = static_cast<UINT>(mesh.vertices.size() * sizeof(MeshVertex));
    if (FAILED(mesh.vertexBuffer->Lock(0, length, &data, 0)) || !data) return nullptr;
    return reinterpret_cast<MeshVertex*>(data);
}

}  // namespace

// Blending a frame with itself at weight 0 gives the frame unchanged, a + (a - a) * 0, so one
// routine does all the writing.
void MeshNode::fillFromFrame(const MorphFrame& frame) { writeBlend(frame, frame, 0.0f); }

// Writes the mix of two frames into the vertex buffer: g = 0 gives a, g = 1 gives b, and
// coordinates 2 and 6 at g = 0.25 give 3. Both frames need a position and a normal for every
// vertex. Blended normals are not unit length; D3DRS_NORMALIZENORMALS in setSceneStates has the
// device normalize them.
void MeshNode::writeBlend(const MorphFrame& a, const MorphFrame& b, float g) {
    MeshVertex* out = lockVertices(*this);
    if (!out) return;
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        out[i].position = a.positions[i] + (b.positions[i] - a.positions[i]) * g;
        out[i].normal = a.normals[i] + (b.normals[i] - a.normals[i]) * g;
        // Texture coordinates do not morph, but they share the record with the position and are
        // written along with it.
        out[i].u = vertices[i].u;
        out[i].v = vertices[i].v;
    }
    vertexBuffer->Unlock();
}

// Frames must be in ascending order of time. Times outside their range hold the first or last
// frame.
void MeshNode::morphTo(float t) {
    // The mesh is drawn in two passes and its geometry may serve several nodes; remembering the
    // time avoids rewriting the buffer for each of those draws.
    if (t == lastMorphTime || frames.empty()) return;
    lastMorphTime = t;
    if (t < frames.front().time) return fillFromFrame(frames.front());
    if (t >= frames.back().time) return fillFromFrame(frames.back());
    // Finds the last frame whose time is not after t. With times 0, 10, 20 and t = 10 it stops at
    // index 1. Of frames with equal times the last is taken, so the next frame is strictly later
    // and the division below is never by zero.
    std::size_t i = 0;
    while (i + 1 < frames.size() && !(t < frames[i + 1].time)) ++i;
    // A NaN time fails both range tests and runs the search to the end; it gets the last frame
    // here instead of a read past it.
    if (i + 1 >= frames.size()) return fillFromFrame(frames.back());
    // Between frames at 10 and 20, t = 15 gives 0.5.
    const float g = (t - frames[i].time) / (frames[i + 1].time - frames[i].time);
    writeBlend(frames[i], frames[i + 1], g);
}

// Draws the face groups that belong to this pass: opaque ones in pass 0, transparent ones in pass
// 1. The buffers and groups come from the node that geometry returns, while the world matrix is
// this node's own, so nodes can share a mesh and stand in different places.
void MeshNode::draw(Y3dScene* scene, IDirect3DDevice8* device, int pass, float t) {
    if (!buffersReady) return;
    MeshNode* g = geometry(scene);
    if (!g || !g->vertexBuffer) return;
    device->SetTransform(D3DTS_WORLD, &world);
    // The morph writes the vertex buffer, so it has to come before the draw calls that read it.
    if (g->isMorph) g->morphTo(t);
    // In Direct3D 8 a vertex format code given here selects the fixed-function pipeline.
    device->SetVertexShader(kMeshVertexFormat);
    device->SetStreamSource(0, g->vertexBuffer, sizeof(MeshVertex));
    const UINT vertexCount = static_cast<UINT>(g->vertices.size());
    for (const FaceGroup& group : g->groups) {
        const Material* m = nullptr;
        if (group.material == -1) {
            // The fallback material is opaque, so the group belongs to pass 0; without this test
            // it would be drawn twice.
            if (pass != 0) continue;
            const D3DMATERIAL8 fallback = defaultSceneMaterial();
            device->SetMaterial(&fallback);
            bindSceneTexture(scene, device, 0, -1);
            bindSceneTexture(scene, device, 1, -1);
        } else {
            // Other values index the scene's materials directly, so they must lie within that
            // list.
            m = scene->materials[group.material].get();
            // The comparison holds for one of the two passes, so each group with a material is
            // drawn in one of them.
            if (m->isTransparent() != (pass == 1)) continue;
            m->apply(scene, device);
        }
        if (!group.indexBuffer) continue;
        const UINT triangles = static_cast<UINT>(group.indices.size() / 3);
        device->SetIndices(group.indexBuffer, 0);
        device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, vertexCount, 0, triangles);
        // The second draw shows the faces the first one culled. Culling then goes back to the
        // value from setSceneStates, which the next groups rely on.
        if (m && (m->flags & MATERIAL_TWO_SIDED)) {
            device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
            device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, vertexCount, 0, triangles);
            device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
        }
    }
}

namespace {

// The base state for the whole scene. Material::apply and MeshNode::draw change only part of it
// and count on the rest, such as the stage arguments, filters and alpha comparison.
void setSceneStates(IDirect3DDevice8* d) {
    d->SetRenderState(D3DRS_NORMALIZENORMALS, TRUE);
    d->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
    d->SetRenderState(D3DRS_ZENABLE, TRUE);
    d->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    d->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    d->SetRenderState(D3DRS_SPECULARENABLE, TRUE);
    d->SetRenderState(D3DRS_LIGHTING, TRUE);
    d->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_GOURAUD);
    d->SetRenderState(D3DRS_AMBIENT, 0);
    for (DWORD stage = 0; stage < 2; ++stage) {
        d->SetTextureStageState(stage, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
        d->SetTextureStageState(stage, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
        d->SetTextureStageState(stage, D3DTSS_MIPFILTER, D3DTEXF_LINEAR);
    }
    d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    d->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    d->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    d->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
    d->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    d->SetTextureStageState(1, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    d->SetTextureStageState(1, D3DTSS_ALPHAARG2, D3DTA_CURRENT);
    // When a material turns the alpha test on, pixels with alpha 8 or more of 255 pass and those
    // with 7 or less are dropped, before they reach the colour or depth buffer.
    d->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
    d->SetRenderState(D3DRS_ALPHAREF, 8);
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
}

void setFog(IDirect3DDevice8* d, const SceneFog& fog) {
    d->SetRenderState(D3DRS_RANGEFOGENABLE, TRUE);
    d->SetRenderState(D3DRS_FOGENABLE, TRUE);
    // Render states are DWORDs, and these two expect the bits of a float: 1.0f has to arrive as
    // 0x3F800000, not as the integer 1.
    d->SetRenderState(D3DRS_FOGSTART, std::bit_cast<DWORD>(fog.start));
    d->SetRenderState(D3DRS_FOGEND, std::bit_cast<DWORD>(fog.end));
    d->SetRenderState(D3DRS_FOGCOLOR, fog.colour);
    d->SetRenderState(D3DRS_FOGTABLEMODE, D3DFOG_LINEAR);
}

}  // namespace

// Draws one frame of a scene whose nodes already have their world matrices for this time; t is
// used here only for the morph meshes. The view is set up first because culling reads the camera's
// matrices, and culling precedes the passes because they read the visible flags. With a null fog
// the device's fog states are left untouched.
void drawScene(Y3dScene* scene, CameraNode* camera, float nearPlane, float farPlane,
               IDirect3DDevice8* device, float t, const SceneFog* fog) {
    camera->setupView(scene, device, nearPlane, farPlane);
    if (fog) setFog(device, *fog);
    setSceneStates(device);
    ReflectionSave saved;
    setReflectionMapping(device, saved, 1, TRUE);
    cullMeshes(scene, camera);
    // Each light that applies itself takes this count as its device index and raises it, so it
    // must start from 0 every frame.
    scene->lightCount = 0;
    for (LightNode* light : scene->lights) light->apply(scene, device);
    // Pass 0 finishes for all meshes before pass 1 begins, so transparent groups blend over the
    // complete opaque scene and are depth-tested against it.
    for (int pass = 0; pass < 2; ++pass)
        for (MeshNode* mesh : scene->meshes)
            if (mesh->visible) mesh->draw(scene, device, pass, t);
    // Takes the same saved record as the call before the passes, so the two belong together and
    // the drawing must stay between them.
    setReflectionMapping(device, saved, 1, FALSE);
}
