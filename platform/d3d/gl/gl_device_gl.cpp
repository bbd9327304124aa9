// From the device's states to GL at draw time: only what is marked as changed is looked at,
// and of that only what differs from what GL already has is sent.
#include <cstring>

#include "platform/d3d/gl/gl_call.h"
#include "platform/d3d/gl/gl_device.h"
#include "platform/d3d/uniform_pack.h"

namespace glb {

namespace {

// Factors with no match here yield the caller's fallback. That includes the two "both" factors,
// which stand for a pair and are resolved later in applyBlend.
GLenum blendFactor(DWORD f, GLenum fallback) {
    switch (f) {
        case D3DBLEND_ZERO: return GL_ZERO;
        case D3DBLEND_ONE: return GL_ONE;
        case D3DBLEND_SRCCOLOR: return GL_SRC_COLOR;
        case D3DBLEND_INVSRCCOLOR: return GL_ONE_MINUS_SRC_COLOR;
        case D3DBLEND_SRCALPHA: return GL_SRC_ALPHA;
        case D3DBLEND_INVSRCALPHA: return GL_ONE_MINUS_SRC_ALPHA;
        case D3DBLEND_DESTALPHA: return GL_DST_ALPHA;
        case D3DBLEND_INVDESTALPHA: return GL_ONE_MINUS_DST_ALPHA;
        case D3DBLEND_DESTCOLOR: return GL_DST_COLOR;
        case D3DBLEND_INVDESTCOLOR: return GL_ONE_MINUS_DST_COLOR;
        case D3DBLEND_SRCALPHASAT: return GL_SRC_ALPHA_SATURATE;
        default: return fallback;
    }
}

// D3DCMP_ALWAYS has no case of its own: it and unknown values take the default, which lets
// everything pass.
GLenum compareFunc(DWORD f) {
    switch (f) {
        case D3DCMP_NEVER: return GL_NEVER;
        case D3DCMP_LESS: return GL_LESS;
        case D3DCMP_EQUAL: return GL_EQUAL;
        case D3DCMP_LESSEQUAL: return GL_LEQUAL;
        case D3DCMP_GREATER: return GL_GREATER;
        case D3DCMP_NOTEQUAL: return GL_NOTEQUAL;
        case D3DCMP_GREATEREQUAL: return GL_GEQUAL;
        default: return GL_ALWAYS;
    }
}

// Any value outside 2 to 5 gives plain addition, so an unset or unknown operation still blends
// normally.
GLenum blendEquation(DWORD op) {
    switch (op) {
        case 2: return GL_FUNC_SUBTRACT;
        case 3: return GL_FUNC_REVERSE_SUBTRACT;
        case 4: return GL_MIN;
        case 5: return GL_MAX;
        default: return GL_FUNC_ADD;
    }
}

// Sends `value` through `send` only when GL does not have it already.
template <class Send>
void sendChanged(GLenum value, GLenum& shadow, Send send) {
    // The shadow holds what GL was last told, so a value changed directly in GL without updating
    // it would make later calls here skip a needed send.
    if (value == shadow) return;
    send(value);
    shadow = value;
}

GLenum wrapMode(DWORD a) {
    switch (a) {
        case 2: return GL_MIRRORED_REPEAT;
        case 3: return GL_CLAMP_TO_EDGE;
        case 4: return GL_CLAMP_TO_BORDER;
        default: return GL_REPEAT;
    }
}

// The same idea as sendChanged for capabilities that are switched on or off; the shadow has to
// start out equal to GL's real state.
void toggle(GLenum cap, bool on, bool& shadow) {
    if (shadow == on) return;
    if (on) DGL(glEnable(cap));
    else DGL(glDisable(cap));
    shadow = on;
}

}  // namespace

// Runs before a draw and brings GL up to date in a fixed order: the target first, then textures,
// the program, its uniforms and the fixed state. The program has to come before the uniforms
// because uploadUniforms writes through program_.
bool Device::prepareDraw() {
    const std::uint32_t d = dirty_;
    dirty_ = 0;
    if (d & kDirtyTarget) applyTarget();
    if (d & kDirtyViewport) applyViewport();
    setScissor(false);
    if (d & kDirtyTextures) applyTextures();
    if (d & kDirtyProgram) {
        if (!applyProgram()) {
            dirty_ |= kDirtyProgram;
            return false;
        }
    }
    // Packing only refreshes the CPU copy and raises the group's version. Each program compares
    // that version with the one it last received, so a program not in use now still notices the
    // change when it is next selected.
    if (d & kDirtyTransformU) {
        pipeline::packTransforms(state_, packed_[kGroupTransform]);
        ++groupVersion_[kGroupTransform];
    }
    if (d & kDirtyLightingU) {
        pipeline::packLighting(state_, packed_[kGroupLighting]);
        ++groupVersion_[kGroupLighting];
    }
    if (d & kDirtyPixelU) {
        pipeline::packPixel(state_, packed_[kGroupPixel]);
        ++groupVersion_[kGroupPixel];
    }
    // Called even when no uniform bit was set, because a program switch alone can select a program
    // that last received older values.
    uploadUniforms();
    if (d & kDirtyBlend) applyBlend();
    if (d & kDirtyDepth) applyDepth();
    if (d & kDirtyRaster) applyRaster();
    if (d & kDirtySampler0) applySampler(0);
    if (d & kDirtySampler1) applySampler(1);
    return true;
}

void Device::applyTarget() {
    // The framebuffer must be bound first, since the attachment calls below act on whichever
    // framebuffer is bound.
    if (gl_.drawFbo != drawFbo_) {
        DGL(glBindFramebuffer(GL_FRAMEBUFFER, drawFbo_));
        gl_.drawFbo = drawFbo_;
    }
    GLuint tex = 0, rb = 0;
    if (targets_.target->kind() == Surface::Kind::TextureLevel) tex = targets_.target->container()->name();
    else rb = targets_.target->renderbuffer();
    if (tex != gl_.colorTexture || rb != gl_.colorRenderbuffer) {
        if (tex) DGL(glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex,
                                            GLint(targets_.target->level())));
        else DGL(glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, rb));
        gl_.colorTexture = tex;
        gl_.colorRenderbuffer = rb;
    }
    // No depth surface gives name 0 and no stencil, which the code below turns into an empty
    // attachment.
    GLuint z = targets_.depth ? targets_.depth->renderbuffer() : 0;
    bool stencil = targets_.depth && targets_.depth->hasStencil();
    if (z != gl_.depthRenderbuffer || stencil != gl_.depthHasStencil) {
        // Depth and stencil are both detached before the new buffer goes in. Going from D24S8 to
        // D16, for example, attaches only the depth point, and the old buffer would otherwise stay
        // on the stencil point.
        DGL(glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0));
        if (z) DGL(glFramebufferRenderbuffer(GL_FRAMEBUFFER, stencil ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT,
                                             GL_RENDERBUFFER, z));
        gl_.depthRenderbuffer = z;
        gl_.depthHasStencil = stencil;
    }
}

void Device::applyViewport() {
    const D3DVIEWPORT8& v = state_.viewport;
    // Y is passed on unflipped although GL counts from the bottom: targets are stored top row
    // first, so GL's row 0 is already the top of the picture.
    const GLint vp[4] = {GLint(v.X), GLint(v.Y), GLint(v.Width), GLint(v.Height)};
    if (std::memcmp(vp, gl_.viewport, sizeof vp) != 0) {
        DGL(glViewport(vp[0], vp[1], vp[2], vp[3]));
        std::memcpy(gl_.viewport, vp, sizeof vp);
    }
    if (gl_.depthRange[0] != v.MinZ || gl_.depthRange[1] != v.MaxZ) {
        DGL(glDepthRange(v.MinZ, v.MaxZ));
        gl_.depthRange[0] = v.MinZ;
        gl_.depthRange[1] = v.MaxZ;
    }
}

// Builds a key from the state and looks up the matching program. When there is none it returns
// false before program_ or GL's current program is touched.
bool Device::applyProgram() {
    bool bound[kStages];
    // Only the presence of a texture is noted here, so replacing one texture by another leaves
    // these flags the same.
    for (int s = 0; s < kStages; ++s) bound[s] = state_.textures[s] != nullptr;
    const PipelineKey key = pipeline::buildPipelineKey(state_, state_.vertexShader, bound, clipControl_);
    Program* p = programs_.get(key);
    if (!p) return false;
    // Pre-transformed vertices are not clipped against the near and far planes.
    if constexpr (api::kDepthClamp) toggle(GL_DEPTH_CLAMP, key.pretransformed != 0, gl_.depthClamp);
    program_ = p;
    // Counts real changes of program only; a different key that leads to the program already in
    // use costs nothing.
    if (gl_.program != p->name) {
        DGL(glUseProgram(p->name));
        gl_.program = p->name;
        ++programSwitches_;
    }
    return true;
}

// Sends a group only if this program has not yet received its current version. With the transforms
// at version 7, a program that last got 7 is skipped while one that last got 5 is sent them again.
void Device::uploadUniforms() {
    static constexpr int counts[kGroupCount] = {uniforms::kTransformCount, uniforms::kLightingCount,
                                                uniforms::kPixelCount};
    for (int g = 0; g < kGroupCount; ++g) {
        // A negative location means that the linked program does not use the group, and there is
        // nothing to send.
        if (program_->uploaded[g] == groupVersion_[g] || program_->location[g] < 0) continue;
        // The count is in four-float vectors, not floats, so packed_ must hold four times as many
        // floats as counts says. The call writes to the program in use, which applyProgram has
        // made the same as program_.
        DGL(glUniform4fv(program_->location[g], counts[g], packed_[g]));
        program_->uploaded[g] = groupVersion_[g];
    }
}

void Device::applyBlend() {
    const DWORD* rs = state_.renderStates;
    toggle(GL_BLEND, rs[D3DRS_ALPHABLENDENABLE] != 0, gl_.blend);
    // The fallbacks, one for the source and zero for the destination, amount to writing the source
    // colour unblended.
    GLenum src = blendFactor(rs[D3DRS_SRCBLEND], GL_ONE), dst = blendFactor(rs[D3DRS_DESTBLEND], GL_ZERO);
    // The "both" factors set the source and override the destination.
    if (rs[D3DRS_SRCBLEND] == D3DBLEND_BOTHSRCALPHA) src = GL_SRC_ALPHA, dst = GL_ONE_MINUS_SRC_ALPHA;
    if (rs[D3DRS_SRCBLEND] == D3DBLEND_BOTHINVSRCALPHA) src = GL_ONE_MINUS_SRC_ALPHA, dst = GL_SRC_ALPHA;
    // One GL call sets both factors, so a change in either sends the pair.
    if (src != gl_.srcFactor || dst != gl_.dstFactor) {
        DGL(glBlendFunc(src, dst));
        gl_.srcFactor = src;
        gl_.dstFactor = dst;
    }
    sendChanged(blendEquation(rs[D3DRS_BLENDOP]), gl_.equation, [](GLenum e) { DGL(glBlendEquation(e)); });
}

void Device::applyDepth() {
    const DWORD* rs = state_.renderStates;
    // Any nonzero value turns the test on, so a W-buffer request is treated as an ordinary depth
    // test. GL also writes no depth while the test is off, whatever the mask says.
    toggle(GL_DEPTH_TEST, rs[D3DRS_ZENABLE] != 0, gl_.depthTest);
    setDepthMask(rs[D3DRS_ZWRITEENABLE] ? GL_TRUE : GL_FALSE);
    sendChanged(compareFunc(rs[D3DRS_ZFUNC]), gl_.depthFunc, [](GLenum f) { DGL(glDepthFunc(f)); });
}

void Device::applyRaster() {
    const DWORD* rs = state_.renderStates;
    // Render targets are stored top row first, so the platform's clockwise on screen is
    // GL's counter-clockwise.
    const DWORD cull = rs[D3DRS_CULLMODE];
    toggle(GL_CULL_FACE, cull == D3DCULL_CW || cull == D3DCULL_CCW, gl_.cull);
    // The face is sent only while culling is on; until then the shadow keeps GL's last face, so
    // turning it on again compares correctly. For D3DCULL_CW, triangles clockwise on screen are
    // counter-clockwise to GL, which are front faces by GL's default, hence GL_FRONT.
    if (gl_.cull)
        sendChanged(cull == D3DCULL_CW ? GL_FRONT : GL_BACK, gl_.cullFace, [](GLenum f) { DGL(glCullFace(f)); });
    const DWORD fill = rs[D3DRS_FILLMODE];
    if constexpr (api::kPolygonModes)
        sendChanged(fill == D3DFILL_POINT ? GL_POINT : fill == D3DFILL_WIREFRAME ? GL_LINE : GL_FILL, gl_.polygonMode,
                    [](GLenum m) { DGL(glPolygonMode(GL_FRONT_AND_BACK, m)); });
    // Bits 1, 2, 4 and 8 stand for red, green, blue and alpha, in the order glColorMask takes
    // them. A value of 7 writes colour and leaves destination alpha alone.
    const DWORD w = rs[D3DRS_COLORWRITEENABLE];
    const GLboolean m[4] = {GLboolean(w & 1 ? GL_TRUE : GL_FALSE), GLboolean(w & 2 ? GL_TRUE : GL_FALSE),
                            GLboolean(w & 4 ? GL_TRUE : GL_FALSE), GLboolean(w & 8 ? GL_TRUE : GL_FALSE)};
    if (std::memcmp(m, gl_.colorMask, sizeof m) != 0) {
        DGL(glColorMask(m[0], m[1], m[2], m[3]));
        std::memcpy(gl_.colorMask, m, sizeof m);
    }
}

void Device::applyTextures() {
    for (int s = 0; s < kStages; ++s) {
        // The cast is unchecked, so state_.textures may hold nothing but this backend's Texture
        // objects or null.
        auto* t = static_cast<Texture*>(state_.textures[s]);
        bindTexture(s, t ? t->name() : 0);
    }
}

// Filtering and addressing go to the stage's sampler object, which overrides the texture's own
// parameters, so one texture can be sampled differently on two stages.
void Device::applySampler(int stage) {
    const DWORD* ss = state_.stageStates[stage];
    // Filters above linear, such as anisotropic, count as linear; none and point count as nearest.
    const bool magLinear = ss[D3DTSS_MAGFILTER] >= D3DTEXF_LINEAR;
    const bool minLinear = ss[D3DTSS_MINFILTER] >= D3DTEXF_LINEAR;
    GLenum minFilter;
    // GL folds the filter within a level and the choice between levels into one value. A linear
    // minification filter with a point mip filter becomes GL_LINEAR_MIPMAP_NEAREST.
    switch (ss[D3DTSS_MIPFILTER]) {
        case D3DTEXF_POINT: minFilter = minLinear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST; break;
        case D3DTEXF_LINEAR:
        case D3DTEXF_ANISOTROPIC: minFilter = minLinear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR; break;
        default: minFilter = minLinear ? GL_LINEAR : GL_NEAREST; break;  // level 0 only
    }
    const GLuint smp = samplers_[stage];
    const GLint want[4] = {magLinear ? GL_LINEAR : GL_NEAREST, GLint(minFilter), GLint(wrapMode(ss[D3DTSS_ADDRESSU])),
                           GLint(wrapMode(ss[D3DTSS_ADDRESSV]))};
    static constexpr GLenum names[4] = {GL_TEXTURE_MAG_FILTER, GL_TEXTURE_MIN_FILTER, GL_TEXTURE_WRAP_S,
                                        GL_TEXTURE_WRAP_T};
    for (int i = 0; i < 4; ++i) {
        if (gl_.sampler[stage][i] == want[i]) continue;
        DGL(glSamplerParameteri(smp, names[i], want[i]));
        gl_.sampler[stage][i] = want[i];
    }
    // The platform's "max mip level" is the index of the largest level allowed, which is GL's
    // smallest level of detail. With mipmapping on, a value of 2 keeps levels 0 and 1 from being
    // sampled.
    const float lod = float(ss[D3DTSS_MAXMIPLEVEL]);
    if (gl_.minLod[stage] != lod) {
        DGL(glSamplerParameterf(smp, GL_TEXTURE_MIN_LOD, lod));
        gl_.minLod[stage] = lod;
    }
    const DWORD b = ss[D3DTSS_BORDERCOLOR];
    // Every 32-bit value is a possible colour, so none could mark "not sent yet"; the separate
    // flag does that.
    if (api::kBorderColor && (!gl_.borderSent[stage] || gl_.border[stage] != b)) {
        // Unpacks 0xAARRGGBB into red, green, blue, alpha: 0x80FF0000 becomes 1, 0, 0 and about
        // 0.502.
        const float border[4] = {float((b >> 16) & 0xFF) / 255.0f, float((b >> 8) & 0xFF) / 255.0f,
                                 float(b & 0xFF) / 255.0f, float(b >> 24) / 255.0f};
        DGL(glSamplerParameterfv(smp, GL_TEXTURE_BORDER_COLOR, border));
        gl_.border[stage] = b;
        gl_.borderSent[stage] = true;
    }
}

}  // namespace glb
