// Why a file the script loaded did not load, as the linter words it.
#pragma once
#include <string>

// For a texture file the script loaded: null when the texture library holds it, else the
// reason ("fails to load: it is missing", ...). `alpha`: the alpha image of the texture
// (loadalphatexture), or "".
std::string textureFailure(const std::string& name, const std::string& alpha);
// For a capture texture: "" when the texture library holds it, else why it could not be made,
// with the size asked for.
std::string captureFailure(const std::string& name, double width, double height);
// For a scene or music file: "is missing" when it cannot be found, else null.
// `inDataFolder`: the name is looked up in data/ (scenes; unpacked shows only), else it is a
// path from the show's folder, as music is opened.
const char* fileFailure(const std::string& name, bool inDataFolder);
// For a file that is missing where `function` looks (data/ when `inDataFolder`, else the show
// folder): when it exists in the other place, what the function's base is and which name would
// reach the file (": loadmusic paths are relative to the show folder, ..."); else "".
// Development mode only.
std::string otherBaseHint(const std::string& name, const char* function, bool inDataFolder);
// The first line after `after` of the script file `file` (as chunks name it, "data/NAME")
// with a call `function('name')` or `function("name")` in its text; 0 when there is none.
int laterCallLine(const std::string& file, int after, const std::string& function, const std::string& name);
