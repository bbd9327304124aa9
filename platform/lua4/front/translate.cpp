/*
 * Parses one 4.0 chunk into a tree and emits 5.1 source from it. Both public overloads share run
 * and differ only in whether call sites are recorded.
 */
#include "platform/lua4/front/translate.h"

#include "platform/lua4/front/emitter.h"
#include "platform/lua4/front/parser.h"

namespace lua4 {

namespace {

Translation run(std::string_view source, std::string_view chunkName, const SiteOptions* sites,
                std::vector<CallSite>* recorded) {
    Translation t;
    try {
        // Holds the tree the parser builds, so the emitter must finish within this scope; only the
        // generated text outlives it.
        front::Arena arena(source.size());
        front::Parser parser(source, chunkName, arena);
        if (sites) parser.recordSites(*sites, *recorded);
        const front::FuncBody* main = parser.parseChunk();
        t.code = front::Emitter().run(*main, source.size(), sites != nullptr);
        t.ok = true;
    } catch (front::SyntaxError& e) {
        t.error = std::move(e.message);
        // Sites gathered before the syntax error would belong to code that is never returned.
        if (recorded) recorded->clear();
    }
    return t;
}

}  // namespace

Translation translate(std::string_view source, std::string_view chunkName) {
    return run(source, chunkName, nullptr, nullptr);
}

Translation translate(std::string_view source, std::string_view chunkName,
                      const SiteOptions& sites, std::vector<CallSite>& recorded) {
    recorded.clear();
    return run(source, chunkName, &sites, &recorded);
}

}  // namespace lua4
