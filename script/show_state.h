// One running show: the script state, the show's times and clear colour, the device it draws
// on, its data source, the timeline's layers, textures, scenes and buffers, and the effect
// modules with their families. The show runner owns it; script functions reach it through
// their script state (showOf), effects are handed it when they draw. Two shows may live
// side by side: nothing here is shared.
#pragma once
#include <memory>
#include <vector>

#include "resources/data/data_access.h"

#include "platform/d3d/d3d8.h"
#include "resources/buffers/buffer_registry.h"
#include "resources/textures/texture_library.h"
#include "scene/scene_list.h"
#include "script/effect.h"
#include "script/effect_family.h"

class Layer;
struct lua_State;
namespace showsites {
class ShowSites;
}

struct Show {
    Show();
    // Destroys the layers in index order, the effect families in module order, then closes
    // the script state.
    ~Show();
    Show(const Show&) = delete;
    Show& operator=(const Show&) = delete;

    lua_State* L = nullptr;
    // Every read of the show's data goes through it. The show runner chooses it when the
    // show opens, from the program's data settings; before that it reads the folder.
    DataSource data;
    float startTime = 0.0f;       // setstarttime
    float endTime = 100.0f;       // setendtime
    float musicStartTime = 0.0f;  // setmusicstarttime
    D3DCOLOR clearColour = 0;     // setclearcolor; transparent black until then
    // Not owned: the framework (or the tool) makes and releases it. Null while detached.
    IDirect3DDevice8* device = nullptr;
    // Not owned: what the program running the show keeps of it for script functions of its
    // own (demo-check's linter). Null: none.
    void* host = nullptr;

    // Every vertex and index buffer the show's effects and scenes made, and every texture.
    BufferRegistry buffers;
    TextureLibrary textures{data};
    // The scenes loaded with loady3d; their buffers are in `buffers`, their textures in
    // `textures`.
    SceneList scenes;
    // The timeline, in creation order; a layer's index is its script id (script/layers.h).
    std::vector<std::unique_ptr<Layer>> layers;
    // The modules the script sees, in module order, not owned (they live for the program),
    // and what each module's effects share in this show, at the same index (null for a
    // module that needs nothing; script/effect_family.h).
    std::vector<EffectModule*> modules;
    std::vector<std::unique_ptr<EffectFamily>> families;
    // Where layers, intervals and keys came from; null unless the show records call sites
    // (script/call_sites.h).
    std::unique_ptr<showsites::ShowSites> sites;
};

// The show `L` belongs to (see bindShow). A state that belongs to none is a programming
// error: it aborts with a message rather than drawing into some other show.
Show& showOf(lua_State* L);
// Makes `show` the show of its own script state `show.L`.
void bindShow(Show& show);
