/*
 * Turns Lua 4.0 source into a running chunk on a 5.1 state. doFile, doBuffer and doString get the
 * text and build the name that messages show, then meet in runChunk, which translates and loads
 * the text and, if that worked, calls the resulting function through protectedCall. Syntax errors
 * come back as a status before any of the chunk runs. The file reader and the count of nested
 * calls belong to each state, while the file read note is shared by the whole process.
 */
#include "platform/lua4/chunk.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "platform/lua4/call_site_hook.h"
#include "platform/lua4/registry_slot.h"
#include "platform/lua4/file_note.h"
#include "platform/lua4/front/translate.h"
#include "platform/lua4/host.h"
#include "platform/lua4/libcheck.h"
#include "platform/lua4/report.h"
#include "platform/lua4/reword.h"
#include "platform/lua4/script_stop.h"

namespace lua4 {
namespace {
FileReadNote g_fileReadNote = nullptr;
}  // namespace

void setFileReadNote(FileReadNote note) { g_fileReadNote = note; }

namespace {

struct ReaderSlot {
    FileReader reader = nullptr;
    void* context = nullptr;
};

// The state's file reader, kept in its registry; null when it has none.
ReaderSlot* readerSlot(lua_State* L, bool create) {
    // Only the address matters: it is a registry key that no other static shares.
    static const char key = 0;
    return registrySlot<ReaderSlot>(L, &key, create);
}

}  // namespace

void setFileReader(lua_State* L, FileReader reader, void* context) {
    // Clearing the reader of a state that never had one creates no slot.
    if (ReaderSlot* slot = readerSlot(L, reader != nullptr)) *slot = ReaderSlot{reader, context};
}
}  // namespace lua4

namespace lua4::host {

// 4.0 keeps the end of a long file name and the start of a string's first line, within the
// same 60 characters.
void fileChunkName(const char* name, char (&out)[kChunkNameSize]) {
    // 60 - 13 = 47 characters: a name of 70 keeps its last 47, where the file's own name stands.
    constexpr size_t room = 60 - sizeof("file `...%s'");
    size_t len = std::strlen(name);
    if (len > room)
        std::snprintf(out, sizeof out, "file `...%s'", name + (len - room));
    else
        std::snprintf(out, sizeof out, "file `%s'", name);
}

void stringChunkName(const char* text, size_t size, char (&out)[kChunkNameSize]) {
    constexpr size_t room = 60 - sizeof("string \"%.*s...\"");
    size_t len = 0;
    while (len < size && text[len] != '\n' && text[len] != '\0') ++len;
    // The dots stand for anything left out, further lines included: "x = 1\ny = 2" shows as string
    // "x = 1...", and a lone trailing newline is enough to bring them.
    bool cut = len < size || len > room;
    if (len > room) len = room;
    std::snprintf(out, sizeof out, cut ? "string \"%.*s...\"" : "string \"%.*s\"",
                  static_cast<int>(len), text);
}

namespace {

// Escape is the first byte of Lua's binary chunk signature.
bool isPrecompiled(const char* text, size_t size) { return size > 0 && text[0] == '\033'; }

int reportSyntax(lua_State* L, const char* message) {
    reportMessage(L, message);
    return ErrSyntax;
}

// 5.1 would load a binary chunk without checking it, so only source reaches it.
int load(lua_State* L, const std::string& code, const char* chunkName) {
    if (isPrecompiled(code.data(), code.size()))
        return reportSyntax(L, "cannot run pre-compiled code");
    char name51[kChunkNameSize + 1];
    // The leading "=" makes 5.1 show the rest of the name as it stands instead of wrapping it in
    // its own [string "..."] form.
    std::snprintf(name51, sizeof name51, "=%s", chunkName);
    int status = luaL_loadbuffer(L, code.data(), code.size(), name51);
    if (status == 0) return Ok;
    if (status == LUA_ERRMEM) {
        lua_pop(L, 1);
        return ErrMem;
    }
    size_t len = 0;
    const char* message = lua_tolstring(L, -1, &len);
    // `message` points into the string still on the stack, so that string stays until the reworded
    // one has been reported; then both are popped.
    pushSyntaxReworded(L, std::string_view(message, len), chunkName);
    reportMessage(L, lua_tostring(L, -1));
    lua_pop(L, 2);
    return ErrSyntax;
}

// With a call-site sink the chunk's sites go to it once the chunk translated.
lua4::Translation translateFor(lua_State* L, std::string_view source, const char* chunkName,
                               const char* fileName) {
    CallSiteSink* sink = callSiteSink(L);
    if (!sink) return lua4::translate(source, chunkName);
    SiteOptions options;
    options.watch = [sink](std::string_view name) { return sink->watches(name); };
    // Read before translating, as the ids are given out while the sites are recorded.
    options.firstId = sink->nextSiteId();
    std::vector<CallSite> sites;
    lua4::Translation t = lua4::translate(source, chunkName, options, sites);
    if (t.ok) sink->translated(fileName ? fileName : "", source, std::move(sites));
    return t;
}

int translateAndLoad(lua_State* L, const char* text, size_t size, const char* chunkName,
                     const char* fileName) {
    if (isPrecompiled(text, size)) return reportSyntax(L, "cannot run pre-compiled code");
    try {
        lua4::Translation t = translateFor(L, std::string_view(text, size), chunkName, fileName);
        if (!t.ok) return reportSyntax(L, t.error.c_str());
        return load(L, t.code, chunkName);
    } catch (const std::bad_alloc&) {
        return ErrMem;
    }
}

// How many protected calls (chunks, dofile, dostring, call) are running, kept with the state.
int& nestingSlot(lua_State* L) {
    static const char key = 0;
    lua_pushlightuserdata(L, const_cast<char*>(&key));
    lua_rawget(L, LUA_REGISTRYINDEX);
    int* slot = static_cast<int*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    if (!slot) {
        lua_pushlightuserdata(L, const_cast<char*>(&key));
        // The registry keeps this userdata alive and Lua does not move it, so the returned
        // reference stays good until the state is closed.
        slot = static_cast<int*>(lua_newuserdata(L, sizeof(int)));
        *slot = 0;
        lua_rawset(L, LUA_REGISTRYINDEX);
    }
    return *slot;
}

}  // namespace

int protectedCall(lua_State* L, int nargs, int nresults) {
    // With 5 values on the stack and 2 arguments, the function is at 3.
    int base = lua_gettop(L) - nargs;  // the function
    int& nesting = nestingSlot(L);
    if (nesting >= kMaxNesting) {
        // 4.0 runs out of stack here, on entering the function, which has no line yet.
        lua_settop(L, base - 1);
        reportMessage(L, "stack overflow");
        return ErrRun;
    }
    // Only the outermost call begins a run; calls nested in it belong to the same one.
    if (nesting == 0) beginScriptRun();
    ++nesting;
    lua_pushcfunction(L, messageHandler);
    // The handler takes the function's place at `base` and moves the function and its arguments up
    // by one. Removing it after the call lets the results slide down to where the function was.
    lua_insert(L, base);
    int status = lua_pcall(L, nargs, nresults, base);
    int result = Ok;
    if (status != 0) {
        // isHandlerFailure looks at the error value, so this comes before the pop.
        result = status == LUA_ERRMEM ? ErrMem
                 : status == LUA_ERRERR || isHandlerFailure(L, -1) ? ErrErr
                                                                    : ErrRun;
        lua_pop(L, 1);
    }
    lua_remove(L, base);
    // Lowered before the raise below, which would otherwise skip it; what is left then counts the
    // enclosing calls that can catch the error.
    --nesting;
    // A stopped script ends as a whole: no call, dofile or dostring inside it goes on.
    if (result != Ok && nesting > 0 && scriptStopCause() != STOP_NONE) raise(L, nullptr);
    return result;
}

int runChunk(lua_State* L, const char* text, size_t size, const char* chunkName,
             const char* fileName) {
    int status = translateAndLoad(L, text, size, chunkName, fileName);
    if (status != Ok) return status;
    // A successful load left the chunk's function on top of the stack.
    return protectedCall(L, 0, LUA_MULTRET);
}

namespace {

// The whole file, or false when it cannot be read (4.0 says nothing then).
bool readFile(const char* filename, std::string& out) {
    std::FILE* f = std::fopen(filename, "rb");
    if (!f) return false;
    char block[8192];
    size_t n;
    while ((n = std::fread(block, 1, sizeof block, f)) > 0) out.append(block, n);
    // fread returns 0 both at the end and on an error; only ferror tells them apart, and it needs
    // the file still open.
    bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

}  // namespace

int doFile(lua_State* L, const char* filename) {
    if (!filename) return ErrFile;  // 4.0 read standard input here; a show has none
    const ReaderSlot* slot = readerSlot(L, false);
    if (!slot || !slot->reader) {
        // Told only of names read straight from disk, before the open, so also of files that turn
        // out to be missing.
        if (g_fileReadNote) g_fileReadNote(filename);
    }
    std::string text;
    try {
        const bool read = slot && slot->reader ? slot->reader(slot->context, filename, text) : readFile(filename, text);
        if (!read) return ErrFile;
    } catch (const std::bad_alloc&) {
        return ErrMem;
    }
    char name[kChunkNameSize];
    fileChunkName(filename, name);
    return runChunk(L, text.data(), text.size(), name, filename);
}

int doBuffer(lua_State* L, const char* buffer, size_t size, const char* name) {
    if (!buffer) return ErrRun;
    char chunk[kChunkNameSize];
    // A given name is treated as a file name, for messages and for the sink alike; without one the
    // chunk is called string "?".
    if (name)
        fileChunkName(name, chunk);
    else
        stringChunkName("?", 1, chunk);
    return runChunk(L, buffer, size, chunk, name);
}

int doString(lua_State* L, const char* text) {
    if (!text) return ErrRun;
    size_t size = std::strlen(text);
    char chunk[kChunkNameSize];
    stringChunkName(text, size, chunk);
    // No file name, so a call-site sink gets an empty one.
    return runChunk(L, text, size, chunk, nullptr);
}

}  // namespace lua4::host
