// Random expressions of nil, numbers, and/or/not, comparisons and `+`, written with as few
// parentheses as 4.0's precedence allows: the translated code must give what a plain model of
// 4.0's rules gives, as a value (never a 5.1 boolean) and as a condition.
#include <gtest/gtest.h>

#include <lua.hpp>
#include <memory>
#include <optional>
#include <random>
#include <string>

#include "platform/lua4/runtime/runtime.h"
#include "platform/lua4/front/translate.h"

namespace {

// Grows a random expression tree, writes it as 4.0 source and compares two results: the model's,
// computed on the tree by eval, and the one from the translated text run in 5.1. Both become
// strings such as "2.000000 true", so value and condition are checked at once. The order of these
// enumerators matters: generate casts a random number from 1 to 7 to an operator, and text uses
// the operator as an index into its spellings.
enum Op { Leaf, Not, And, Or, Less, Equal, NotEqual, Plus };

struct Node {
    Op op = Leaf;
    std::string leaf;
    std::unique_ptr<Node> l, r;
};

// A model value: nil, a number, or the error a run-time check raises.
struct Value {
    bool error = false;
    std::optional<double> number;
};

// Higher binds tighter; text uses these numbers to decide where parentheses are needed.
int priority(const Node& n) {
    switch (n.op) {
        case Leaf: return 10;
        case Not: return 7;
        case Plus: return 5;
        case Less: case Equal: case NotEqual: return 2;
        default: return 1;  // and, or: one level in 4.0
    }
}

std::unique_ptr<Node> generate(std::mt19937& rng, int depth) {
    auto n = std::make_unique<Node>();
    // Above depth 0 one pick in eight is still a leaf, so trees come out uneven.
    int pick = depth == 0 ? 0 : static_cast<int>(rng() % 8);
    if (pick == 0) {
        const char* leaves[] = {"1", "2", "nil", "a", "b", "c"};
        n->leaf = leaves[rng() % 6];
        return n;
    }
    n->op = static_cast<Op>(pick);
    n->l = generate(rng, depth - 1);
    if (n->op != Not) n->r = generate(rng, depth - 1);
    return n;
}

std::string text(const Node& n, std::mt19937& rng) {
    auto wrap = [&](const Node& child, bool needed) {
        std::string s = text(child, rng);
        // About one child in ten gets parentheses it does not need, to cover those as well.
        return needed || rng() % 10 == 0 ? "(" + s + ")" : s;
    };
    const char* ops[] = {"", "not ", " and ", " or ", " < ", " == ", " ~= ", " + "};
    if (n.op == Leaf) return n.leaf;
    if (n.op == Not) return ops[Not] + wrap(*n.l, priority(*n.l) < 7);
    int p = priority(n);
    // Equal priorities group to the left, so only the right child needs parentheses at the same
    // level: (a or b) and c loses them, a or (b and c) keeps them.
    return wrap(*n.l, priority(*n.l) < p) + ops[n.op] + wrap(*n.r, priority(*n.r) <= p);
}

// Must agree with the assignment to a, b and c at the head of the script in run; b falls through
// to nil.
Value leafValue(const std::string& s) {
    if (s == "1" || s == "a") return {false, 1.0};
    if (s == "2" || s == "c") return {false, 2.0};
    return {};
}

Value truth(bool b) { return b ? Value{false, 1.0} : Value{}; }

Value eval(const Node& n) {
    if (n.op == Leaf) return leafValue(n.leaf);
    Value l = eval(*n.l);
    if (l.error) return l;
    switch (n.op) {
        case Not: return truth(!l.number);
        // The right side is evaluated only when its value is used, so nil and (1 + nil) is nil and
        // not an error.
        case And: return l.number ? eval(*n.r) : l;
        case Or: return l.number ? l : eval(*n.r);
        default: break;
    }
    Value r = eval(*n.r);
    if (r.error) return r;
    switch (n.op) {
        // Two empty optionals are equal, which matches nil == nil; nil never equals a number.
        case Equal: return truth(l.number == r.number);
        case NotEqual: return truth(l.number != r.number);
        case Less:
            if (!l.number || !r.number) return {true, {}};
            return truth(*l.number < *r.number);
        default:
            if (!l.number || !r.number) return {true, {}};
            return {false, *l.number + *r.number};
    }
}

// Runs `r = E` and `if E then t = 1 else t = 0 end`; "error" when it raised.
std::string run(lua_State* L, const std::string& e) {
    std::string script = "a, b, c = 1, nil, 2 r = " + e + "\nif " + e + " then t = 1 else t = 0 end";
    lua4::Translation t = lua4::translate(script, "file `x'");
    if (!t.ok) return "syntax: " + t.error;
    if (luaL_loadbuffer(L, t.code.data(), t.code.size(), "=x") || lua_pcall(L, 0, 0, 0)) {
        // A failed load and a failed call each leave one message; popping it keeps the shared
        // state's stack level over 3000 rounds.
        lua_pop(L, 1);
        return "error";
    }
    lua_getglobal(L, "r");
    lua_getglobal(L, "t");
    // A boolean would show up here by its type name and so never match the model.
    std::string out = lua_isnil(L, -2)      ? "nil"
                      : lua_isnumber(L, -2) ? std::to_string(lua_tonumber(L, -2))
                                            : std::string("a 5.1 ") + luaL_typename(L, -2);
    out += lua_tonumber(L, -1) == 1 ? " true" : " false";
    lua_pop(L, 2);
    return out;
}

std::string expected(const Value& v) {
    if (v.error) return "error";
    return (v.number ? std::to_string(*v.number) : "nil") + (v.number ? " true" : " false");
}

TEST(TruthModel, TranslatedExpressionsMatchThe40Rules) {
    // The fixed seed repeats the same expressions in every run with the same library.
    std::mt19937 rng(40);
    lua_State* L = luaL_newstate();
    lua4::openRuntime(L);
    for (int i = 0; i < 3000; ++i) {
        // Depth limits cycle through 1 to 5.
        std::unique_ptr<Node> n = generate(rng, 1 + i % 5);
        std::string e = text(*n, rng);
        ASSERT_EQ(run(L, e), expected(eval(*n))) << e;
    }
    lua_close(L);
}

}  // namespace
