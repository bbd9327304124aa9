// Hosts that watch what a script reads (the player in development mode) learn every file
// name lua_dofile and the script's dofile open, or try to, nested runs included: the note is
// called with the name as given, before the file is read. Null (the default): no note.
//
// A host that keeps the files itself (a show reads through its data source) gives a state
// a file reader: lua_dofile and dofile then read every file through it, and the note is
// the reader's business. Without one a file is read from disk as named.
#pragma once
#include <string>

struct lua_State;

namespace lua4 {

using FileReadNote = void (*)(const char* path);
void setFileReadNote(FileReadNote note);

// True with the whole file in `out`; false when it cannot be read.
using FileReader = bool (*)(void* context, const char* path, std::string& out);
// For the state `L` and the states it runs; null: read from disk.
void setFileReader(lua_State* L, FileReader reader, void* context);

}  // namespace lua4
