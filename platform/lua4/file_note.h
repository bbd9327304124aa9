// Hosts that watch what a script reads (the player in development mode) learn every file
// name lua_dofile and the script's dofile open, or try to, nested runs included: the note is
// called with the name as given, before the file is read. Null (the default): no note.
#pragma once

namespace lua4 {

using FileReadNote = void (*)(const char* path);
void setFileReadNote(FileReadNote note);

}  // namespace lua4
