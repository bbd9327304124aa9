// Why a file the script loaded did not load, as the linter words it.
#pragma once
#include <string>

class TextureLibrary;


// For a texture file the script loaded: null when the texture library holds it, else the
// reason ("fails to load: it is missing", ...). `alpha`: the alpha image of the texture
// (loadalphatexture), or "".
std::string textureFailure(const TextureLibrary& textures, const std::string& name,
                           const std::string& alpha);
// For a capture texture: "" when the texture library holds it, else why it could not be made,
// with the size asked for.
std::string captureFailure(const TextureLibrary& textures, const std::string& name, double width,
                           double height);
// For a scene or music file: "is missing" when it cannot be found, else null.
// `inDataFolder`: the name is looked up in data/ (scenes; unpacked shows only), else it is a
// path from the show's folder, as music is opened.
const char* fileFailure(const std::string& name, bool inDataFolder);
