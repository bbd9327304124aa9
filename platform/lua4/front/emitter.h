// Writes the 5.1 code of a parsed chunk. Every token goes out on the line of its source
// token, so that 5.1's line numbers are the script's own.
//
// Expressions are written in one of two modes. In a condition (if, while, until, and the
// operands of not/and/or there) 5.1's own booleans are fine; everywhere else a value is
// wanted, and comparisons and `not` are turned into 1 or nil, the only truth values 4.0 has.
#pragma once
#include <string>
#include <string_view>

#include "platform/lua4/front/ast.h"

namespace lua4::front {

class Emitter {
public:
    // With `sites`, every call that has a site id tells the state its id first, through
    // the helper `site` (platform/lua4/call_site_hook.h), on the call's own line.
    std::string run(const FuncBody& main, size_t sourceSize, bool sites = false);

private:
    void at(int line);
    void put(std::string_view text);
    void putAt(int line, std::string_view text) {
        at(line);
        put(text);
    }

    void block(const Block& b);
    void stat(const Stat& s);
    void assign(const Stat& s);
    void ifStat(const Stat& s);
    void loopStat(const Stat& s);
    void function(const FuncBody& f);
    void functionStat(const Stat& s);

    void value(const Expr& e);
    void cond(const Expr& e);
    void multi(const Expr& e);
    void explist(const List<Expr*>& list);
    void returnValues(const List<Expr*>& list);
    void negate(const Expr& e);
    void power(const Expr& e);
    void prefix(const Expr& e);
    void index(const Expr& e);
    void call(const Expr& e);
    void args(const Expr& e, size_t first);
    void table(const Expr& e);
    void listPart(const Expr& e);
    void recordPart(const Expr& e);
    void logicValue(const Expr& e);
    void logicCond(const Expr& e, size_t count);
    void compare(const Expr& e, bool asValue);
    void concat(const Expr& e);
    void binary(const Expr& e);
    void global(const Expr& e);
    void string(std::string_view bytes);

    std::string out_;
    int line_ = 1;
};

// True when the condition form of `e` may produce 5.1's `false`.
bool condCanFalse(const Expr& e);

}  // namespace lua4::front
