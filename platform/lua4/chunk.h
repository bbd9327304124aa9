// Loading and running chunks: 4.0 source through the front end, then 5.1 with our message
// handler.
#pragma once
#include <cstddef>

struct lua_State;

namespace lua4::host {

constexpr int kChunkNameSize = 64;

// The names 4.0 shows for chunks: file `data/script.lua' for a file or a named buffer,
// string "first line..." for a string.
void fileChunkName(const char* name, char (&out)[kChunkNameSize]);
void stringChunkName(const char* text, std::size_t size, char (&out)[kChunkNameSize]);

// Translates, loads and runs a chunk; the results stay on the stack. Returns a 4.0 status.
// `fileName`: the file the chunk was read from, for a call-site sink (null for a string).
int runChunk(lua_State* L, const char* text, std::size_t size, const char* chunkName,
             const char* fileName = nullptr);

// Chunks, dofile, dostring and call that run inside each other, at most. 4.0's stack gives out
// after about this many such levels of a script that runs itself; the limit also keeps 5.1's
// own limit on nested C calls (200) out of reach, with room for the parser and the handler.
constexpr int kMaxNesting = 100;

// lua_pcall with the message handler; returns a 4.0 status and removes the error value.
// Deeper than kMaxNesting, the call is not made: "stack overflow" is reported as a run-time
// error.
int protectedCall(lua_State* L, int nargs, int nresults);

}  // namespace lua4::host
