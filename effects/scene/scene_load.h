// Loading a scene file into a show's scene list: the bytes from data/ or the archive, the reader,
// then the steps that make the scene drawable (buffers, key order, textures).
#pragma once
#include <string>

#include "scene/scene_list.h"

struct Show;

// Prints "Couldn't open scene ..." (data/) or "Failed to unpack ..." (archive) and returns
// false when the bytes cannot be had; a damaged file is loaded as far as it is sound, with
// one line "Scene <name> is damaged: <first problem>". A scene one of `show`'s layers shows
// is never replaced by an edited copy (see load's comments).
bool loadScene(const std::string& name, Show& show);

// The steps after reading, for a scene already in the list: its buffers through `buffers`
// and its textures through `textures`, on `device`.
void prepareScene(Y3dScene* scene, BufferRegistry& buffers, TextureLibrary& textures,
                  IDirect3DDevice8* device);
