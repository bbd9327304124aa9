/*
 * Gives the device's surfaces their reference counts, locking answers and GL storage. A texture
 * level owns nothing and forwards these calls to its texture. The other kinds count their own
 * references and create storage on first request, a texture for the back buffer's colour and a
 * renderbuffer for depth-stencil, then again whenever the context generation has changed. GL names
 * are released while the host is still known, and only then is the host forgotten.
 */
#include "platform/d3d/gl/gl_call.h"
#include "platform/d3d/gl/gl_resources.h"

namespace glb {

// A depth-stencil surface made by CreateDepthStencilSurface counts as a default-pool resource
// of its device (Reset is refused while one lives) and must free its renderbuffer if the
// device goes first.
class Surface::Record final : public Resource {
public:
    Record(ResourceHost* host, Surface* s) : Resource(host, D3DPOOL_DEFAULT), surface_(s) {}
    // Reached through orphan() when the device goes first. The surface needs its host to delete
    // the names, so the pointer is cleared afterwards; from then on GetDevice fails and no storage
    // is created.
    void freeGL() override {
        surface_->freeGL();
        surface_->host_ = nullptr;
    }

private:
    // Not owned: the surface owns this record, so the pointer stays valid for the record's whole
    // life.
    Surface* surface_;
};

Surface::Surface(Texture* container, UINT level, const D3DSURFACE_DESC& desc)
    : kind_(Kind::TextureLevel), container_(container), level_(level) {
    desc_ = desc;
}

Surface::Surface(Kind kind, ResourceHost* host, const D3DSURFACE_DESC& desc, bool implicit)
    : kind_(kind), host_(host), implicit_(implicit) {
    desc_ = desc;
    GLenum f;
    if (kind == Kind::DepthStencil) depthFormat(desc.Format, &f, &hasStencil_);
    // Only surfaces that are not implicit register with the host; the device's own ones stay out
    // of its resource list.
    if (!implicit) record_ = std::make_unique<Record>(host, this);
}

Surface::~Surface() {
    freeGL();
}

ResourceHost* Surface::owner() const { return container_ ? container_->host() : host_; }

ULONG Surface::AddRef() { return container_ ? container_->AddRef() : ++refs_; }

// A level's references belong to its texture, so holding a level keeps the whole texture alive and
// a level never deletes itself here.
ULONG Surface::Release() {
    if (container_) return container_->Release();
    if (refs_ == 0) return 0;
    if (--refs_ > 0) return refs_;
    delete this;
    return 0;
}

HRESULT Surface::GetDevice(IDirect3DDevice8** device) {
    if (container_) return container_->GetDevice(device);
    if (!device || !host_) return D3DERR_INVALIDCALL;
    *device = host_->deviceInterface();
    (*device)->AddRef();
    return S_OK;
}

HRESULT Surface::LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) {
    if (container_) return container_->LockRect(level_, locked, rect, flags);
    return d3d::checkLockRect(desc_, false, locked, rect).code;  // refused: no memory to hand out
}

HRESULT Surface::UnlockRect() {
    if (container_) return container_->UnlockRect(level_);
    return d3d::checkUnlock(false).code;
}

GLuint Surface::renderbuffer() {
    if (kind_ != Kind::DepthStencil || !host_) return 0;
    if (rb_ && generation_ == host_->contextGeneration()) return rb_;
    // A name from an older generation died with its context, so it is dropped without a delete
    // call. The replacement starts with undefined contents.
    rb_ = 0;
    generation_ = host_->contextGeneration();
    GLenum internal = GL_RGBA8;
    depthFormat(desc_.Format, &internal, &hasStencil_);
    DGL(glGenRenderbuffers(1, &rb_));
    DGL(glBindRenderbuffer(GL_RENDERBUFFER, rb_));
    DGL(glRenderbufferStorage(GL_RENDERBUFFER, internal, GLsizei(desc_.Width), GLsizei(desc_.Height)));
    return rb_;
}

GLuint Surface::colorTexture() {
    if (kind_ != Kind::BackBuffer || !host_) return 0;
    if (tex_ && generation_ == host_->contextGeneration()) return tex_;
    tex_ = 0;
    generation_ = host_->contextGeneration();
    GLenum internal = GL_RGBA8;
    backBufferFormat(desc_.Format, &internal);
    DGL(glGenTextures(1, &tex_));
    host_->bindUploadTexture(tex_);
    // One level, complete whatever sampler state is bound beside it.
    DGL(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0));
    // OpenGL ES and WebGL check this layout against the internal format even when no texels are
    // supplied.
    const GLenum layout = internal == GL_RGB8 ? GL_RGB : GL_RGBA;
    DGL(glTexImage2D(GL_TEXTURE_2D, 0, GLint(internal), GLsizei(desc_.Width), GLsizei(desc_.Height), 0, layout,
                     GL_UNSIGNED_BYTE, nullptr));
    return tex_;
}

// Freeing zeroes the names, so the next renderbuffer() or colorTexture() allocates at the new size
// and format.
void Surface::resize(UINT width, UINT height, D3DFORMAT format) {
    freeGL();
    reshape(width, height, format);
    GLenum f;
    if (kind_ == Kind::DepthStencil) depthFormat(format, &f, &hasStencil_);
}

// One generation_ can serve both names because a surface's kind lets at most one of them be
// created.
void Surface::freeGL() {
    deleteName(host_, generation_, GLObject::Renderbuffer, rb_);
    deleteName(host_, generation_, GLObject::Texture, tex_);
}

void Surface::orphan() {
    freeGL();
    host_ = nullptr;
}

}  // namespace glb
