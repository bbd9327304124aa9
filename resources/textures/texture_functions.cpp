// The texture library's script functions.
#include "platform/lua4/lua4.h"
#include "resources/textures/texture_library.h"
#include "script/args.h"
#include "script/script_function.h"

namespace TextureLibrary {
namespace {

// A name argument; a value that is neither a string nor a number is misuse like a wrong
// count (there is no name to look up).
const char* nameArg(lua_State* L, int index, const char* function) {
    const char* name = argString(L, index);
    if (!name) raiseBadParams(L, function);
    return name;
}

int scriptLoadTexture(lua_State* L) {
    requireArgCount(L, 1, "loadtexture");
    addTexture(nameArg(L, 1, "loadtexture"));
    return 0;
}

int scriptLoadAlphaTexture(lua_State* L) {
    requireArgCount(L, 2, "loadalphatexture");
    const std::string name = nameArg(L, 1, "loadalphatexture");
    const std::string alphaName = nameArg(L, 2, "loadalphatexture");
    addAlphaTexture(name, alphaName);
    return 0;
}

int scriptCreateCaptureTexture(lua_State* L) {
    requireArgCount(L, 3, "createcapturetexture");
    const std::string name = nameArg(L, 1, "createcapturetexture");
    addCaptureTexture(name, argInt(L, 2), argInt(L, 3));
    return 0;
}

constexpr ScriptFunction kFunctions[] = {
    {"loadtexture", scriptLoadTexture, {.reads = 1, .exact = true, .loads = Loads::Texture}},
    {"loadalphatexture", scriptLoadAlphaTexture,
     {.reads = 2, .exact = true, .loads = Loads::AlphaTexture}},
    {"createcapturetexture", scriptCreateCaptureTexture,
     {.reads = 3, .exact = true, .loads = Loads::CaptureTexture}},
};

}  // namespace

std::span<const ScriptFunction> textureFunctions() { return kFunctions; }

}  // namespace TextureLibrary
