/*
 * Keeps a Direct3D texture as an OpenGL texture whose name is made when it is first asked for.
 * Outside the default pool data_ holds a CPU copy of each level: LockRect hands out pointers into
 * it, UnlockRect sends the level to GL if a name exists in the current context, and name() uploads
 * every level when it makes one. generation_ ties tex_ to the context it was made in, so after a
 * context change name() rebuilds the texture from data_.
 */
#include <algorithm>
#include <cstring>

#include "platform/d3d/gl/gl_call.h"
#include "platform/d3d/gl/gl_resources.h"

namespace glb {

Texture::Texture(ResourceHost* host, UINT width, UINT height, UINT levels, DWORD usage, const TextureFormat& tf,
                 D3DFORMAT format, D3DPOOL pool)
    : Resource(host, pool), width_(width), height_(height), levels_(levels), usage_(usage), tf_(tf), format_(format) {
    surfaces_.assign(levels_, nullptr);
    locked_.assign(levels_, false);
    if (pool != D3DPOOL_DEFAULT) {  // managed and system memory: a CPU copy Lock returns
        data_.resize(levels_);
        for (UINT l = 0; l < levels_; ++l) {
            D3DSURFACE_DESC d = levelDesc(l);
            data_[l].assign(size_t(d.Width) * d.Height * tf_.bytesPerPixel, 0);
        }
    }
}

Texture::~Texture() {
    for (Surface* s : surfaces_) delete s;  // level surfaces live and die with their texture
    freeGL();
}

void Texture::freeGL() { deleteName(host_, generation_, GLObject::Texture, tex_); }

D3DSURFACE_DESC Texture::levelDesc(UINT level) const {
    // Each level halves the size but no side falls below 1: for 64x16, level 5 is 2x1, as 16 >> 5
    // gives 0.
    return d3d::surfaceDescOf(format_, usage_, std::max(1u, width_ >> level), std::max(1u, height_ >> level), pool_);
}

HRESULT Texture::GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) {
    if (level >= levels_ || !desc) return D3DERR_INVALIDCALL;
    *desc = levelDesc(level);
    return S_OK;
}

HRESULT Texture::GetSurfaceLevel(UINT level, IDirect3DSurface8** surface) {
    if (level >= levels_ || !surface) return D3DERR_INVALIDCALL;
    if (!surfaces_[level]) surfaces_[level] = new Surface(this, level, levelDesc(level));
    *surface = surfaces_[level];
    // The reference is counted on the texture, because its destructor deletes the surface; a
    // surface in use must keep the texture alive.
    AddRef();
    return S_OK;
}

HRESULT Texture::LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD) {
    if (level >= levels_) return D3DERR_INVALIDCALL;
    const D3DSURFACE_DESC d = levelDesc(level);
    if (const d3d::Check c = d3d::checkLockRect(d, locked_[level], locked, rect); !c.ok()) return c.code;
    const INT pitch = INT(d.Width * tf_.bytesPerPixel);
    locked->Pitch = pitch;
    locked->pBits = data_[level].data() + d3d::lockOffset(d, pitch, rect);
    locked_[level] = true;
    return S_OK;
}

HRESULT Texture::UnlockRect(UINT level) {
    if (level >= levels_) return D3DERR_INVALIDCALL;
    if (const d3d::Check c = d3d::checkUnlock(locked_[level]); !c.ok()) return c.code;
    locked_[level] = false;
    // Without a name in the current context there is nothing to update; name() will send data_
    // later.
    if (host_ && tex_ && generation_ == host_->contextGeneration()) {
        host_->makeCurrent();
        host_->bindUploadTexture(tex_);
        upload(level);
    }
    return S_OK;
}

// The caller must have made the context current and bound tex_. The whole level is sent, even
// after a lock of only a part.
void Texture::upload(UINT level) {
    D3DSURFACE_DESC d = levelDesc(level);
    const void* bits = data_.empty() ? nullptr : api::uploadPixels(tf_.convert, data_[level].data(), std::size_t(d.Width) * d.Height,
                                                                   host_->uploadScratch());
    DGL(glTexSubImage2D(GL_TEXTURE_2D, GLint(level), 0, 0, GLsizei(d.Width), GLsizei(d.Height), tf_.format,
                        tf_.type, bits));
}

GLuint Texture::name() {
    if (!host_) return 0;
    if (tex_ && generation_ == host_->contextGeneration()) return tex_;
    tex_ = 0;  // names of an older context are gone with it
    generation_ = host_->contextGeneration();
    DGL(glGenTextures(1, &tex_));
    host_->bindUploadTexture(tex_);
    // Rows are packed: three 2-byte pixels take 6 bytes, where GL's default alignment of 4 would
    // step 8.
    DGL(glPixelStorei(GL_UNPACK_ALIGNMENT, 1));
    DGL(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0));
    // GL would otherwise expect the full mipmap chain and treat a shorter one as incomplete.
    DGL(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, GLint(levels_ - 1)));
    for (UINT l = 0; l < levels_; ++l) {
        D3DSURFACE_DESC d = levelDesc(l);
        const void* bits = data_.empty() ? nullptr : api::uploadPixels(tf_.convert, data_[l].data(), std::size_t(d.Width) * d.Height,
                                                                       host_->uploadScratch());
        DGL(glTexImage2D(GL_TEXTURE_2D, GLint(l), GLint(tf_.internalFormat), GLsizei(d.Width), GLsizei(d.Height), 0,
                         tf_.format, tf_.type, bits));
    }
    return tex_;
}

}  // namespace glb
