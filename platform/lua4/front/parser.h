// The Lua 4.0 parser: builds the tree of a chunk, resolving names the way 4.0 does (locals
// of the current function, `%` upvalues of the enclosing one, globals) and reporting 4.0's
// syntax errors.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "platform/lua4/front/ast.h"
#include "platform/lua4/front/call_sites.h"
#include "platform/lua4/front/lexer.h"

namespace lua4::front {

// Deepest nesting of blocks and expressions accepted; deeper input is refused with a syntax
// error, so that neither this parser nor 5.1's runs out of stack.
constexpr int kMaxDepth = 48;
constexpr int kMaxLocals = 200;
constexpr int kMaxUpvalues = 32;
constexpr int kMaxAssignTargets = 100;
constexpr int kMaxParams = 100;

// True for names 5.1 reserves, and for names of the translator's own prefix: such names are
// renamed when they are locals and reached by name when they are globals.
bool isSpecialName(std::string_view name);
std::string localName(std::string_view name);

class Parser {
public:
    Parser(std::string_view source, std::string_view chunkName, Arena& arena);
    // Parses the whole chunk; throws SyntaxError.
    FuncBody* parseChunk();
    // Before parseChunk: records the calls `options` watches into `out` (lines and columns
    // are filled in by parseChunk).
    void recordSites(const SiteOptions& options, std::vector<CallSite>& out);

private:
    struct LocalVar {
        std::string name, emitName;
    };
    struct FuncState {
        FuncState* prev = nullptr;
        FuncBody* body = nullptr;
        std::vector<LocalVar> actives;
        int loops = 0;
    };

    // tokens
    void next();
    void lookahead();
    void check(int tok);
    void checkMatch(int what, int who, int line);
    bool optional(int tok);
    std::string checkName();
    [[noreturn]] void error(std::string_view message) const;
    [[noreturn]] void errorExpected(int tok) const;
    void enter();
    void leave() { --depth_; }

    // scopes and names
    void addLocal(FuncState& fs, const std::string& name);
    int findLocal(const FuncState& fs, const std::string& name) const;
    Expr* singleVar(const std::string& name, FuncState& fs, int line);
    Expr* upvalue(const std::string& name, int line);

    // statements
    Block* block();
    bool statement(Block& b);
    void exprStat(Block& b);
    void localStat(Block& b);
    void functionStat(Block& b);
    void ifStat(Block& b);
    void whileStat(Block& b);
    void repeatStat(Block& b);
    void forStat(Block& b);
    void numericFor(Stat& s, const std::string& var);
    void tableFor(Stat& s, const std::string& key);
    void returnStat(Block& b);
    void breakStat(Block& b);
    void doStat(Block& b);
    Block* scopedBlock(const std::vector<std::string>& locals);
    Block* loopBlock(const std::vector<std::string>& locals);

    // expressions
    Expr* expr();
    Expr* subexpr(int limit);
    Expr* chain(Expr* first, int limit);
    Expr* simpleExpr();
    Expr* primaryExpr();
    Expr* suffixes(Expr* e, std::size_t nameBegin);
    Expr* callArgs(Expr* call);
    CallSite* watchedCall(const Expr& callee, std::size_t nameBegin, Expr& call);
    CallSite* siteOf(const Expr* e);
    void placeSites();
    Expr* constructor();
    void constructorPart(Expr& table, int& kind);
    void recordField(Expr& table);
    FuncBody* body(bool method, int line);
    void explist(List<Expr*>& out);

    Lexer lex_;
    Arena& arena_;
    Token t_, ahead_;
    std::size_t prevEnd_ = 0;  // end of the token before t_
    std::string_view source_;
    const SiteOptions* siteOptions_ = nullptr;
    std::vector<CallSite>* sites_ = nullptr;
    bool hasAhead_ = false;
    FuncState* fs_ = nullptr;
    int depth_ = 0;
};

}  // namespace lua4::front
