/*
 * Parses a chunk into a tree held by a local arena, then emits the code from it before the arena
 * goes away. A SyntaxError becomes the error text, with ok left false.
 */
#include "platform/lua4/front/translate.h"

#include "platform/lua4/front/emitter.h"
#include "platform/lua4/front/parser.h"

namespace lua4 {

Translation translate(std::string_view source, std::string_view chunkName) {
    Translation t;
    try {
        front::Arena arena(source.size());
        front::Parser parser(source, chunkName, arena);
        const front::FuncBody* main = parser.parseChunk();
        t.code = front::Emitter().run(*main, source.size());
        t.ok = true;
    } catch (front::SyntaxError& e) {
        t.error = std::move(e.message);
    }
    return t;
}

}  // namespace lua4
