// Operator chains of the emitter. 4.0 gives `and` and `or` one level, so a mixed chain is
// regrouped for 5.1; comparisons and `not` used as values become 1 or nil.
#include "platform/lua4/front/emitter.h"

#include "platform/lua4/front/lexer.h"

namespace lua4::front {

namespace {

const char* opText(int op) {
    switch (op) {
        case TkAnd: return "and";
        case TkOr: return "or";
        case TkEq: return "==";
        case TkNe: return "~=";
        case '<': case TkGe: return "<";  // see compare
        case TkLe: case '>': return "<=";
        case '+': return "+";
        case '-': return "-";
        case '*': return "*";
        case '/': return "/";
        default: return "^";
    }
}

bool canFalseBefore(const Expr& e, size_t count) {
    for (size_t i = 0; i < count; ++i)
        if (condCanFalse(*e.items[i])) return true;
    return false;
}

}  // namespace

// The first `count` operands in condition form, left to right: an `and` after an `or`
// applies to everything before it, so that prefix is closed in parentheses.
void Emitter::logicCond(const Expr& e, size_t count) {
    int opens = 0;
    for (size_t i = 1; i + 1 < count; ++i)
        if (e.ops[i].tok == TkAnd && e.ops[i - 1].tok == TkOr) ++opens;
    if (opens) put(std::string(static_cast<size_t>(opens), '('));
    cond(*e.items[0]);
    for (size_t i = 1; i < count; ++i) {
        if (i >= 2 && e.ops[i - 1].tok == TkAnd && e.ops[i - 2].tok == TkOr) put(")");
        putAt(e.ops[i - 1].line, opText(e.ops[i - 1].tok));
        cond(*e.items[i]);
    }
}

// `P and x` gives P's false when P fails, so everything up to the last `and` is a condition
// and `or nil` turns a false into nil; the `or` operands after it are values already.
void Emitter::logicValue(const Expr& e) {
    size_t lastAnd = 0;  // operand index after the last `and`, 0 for none
    for (size_t i = 0; i < e.ops.size(); ++i)
        if (e.ops[i].tok == TkAnd) lastAnd = i + 1;
    size_t next = 1;
    if (lastAnd == 0) {
        value(*e.items[0]);
    } else {
        bool wrap = lastAnd >= 2 && e.ops[lastAnd - 2].tok == TkOr;
        if (wrap) put("(");
        logicCond(e, lastAnd);
        if (wrap) put(")");
        putAt(e.ops[lastAnd - 1].line, "and");
        value(*e.items[lastAnd]);
        if (canFalseBefore(e, lastAnd)) put("or nil");
        next = lastAnd + 1;
    }
    for (size_t i = next; i < e.items.size(); ++i) {
        putAt(e.ops[i - 1].line, "or");
        value(*e.items[i]);
    }
}

// a < b < c compares (a < b) as a value with c; only the last comparison of a condition
// may stay a 5.1 boolean.
//
// 4.0 has only "less than": `a > b` is `b < a`, `a <= b` is `not (b < a)` and `a >= b` is
// `not (a < b)`, which decides the operands of an "lt" tag method, while a failed comparison
// names the operands' types in the order they were written. 5.1 names them in the order of its
// own < and <= (5.1 turns `a > b` into `b < a`), and its <= without a __le method is `not (b <
// a)`. So `a < b` and `a <= b` stay, `a > b` becomes `not (a <= b)` and `a >= b` `not (a < b)`.
void Emitter::compare(const Expr& e, bool asValue) {
    size_t n = e.items.size();
    size_t converted = asValue ? n - 1 : n - 2;
    auto negated = [&](size_t i) {
        int op = e.ops[i - 1].tok;
        return op == '>' || op == TkGe;
    };
    std::string opens;
    for (size_t i = n - 1; i >= 1; --i) {
        if (i <= converted) opens += '(';
        if (negated(i)) opens += "not(";
    }
    if (!opens.empty()) put(opens);
    value(*e.items[0]);
    for (size_t i = 1; i < n; ++i) {
        putAt(e.ops[i - 1].line, opText(e.ops[i - 1].tok));
        value(*e.items[i]);
        if (negated(i)) put(")");
        if (i <= converted) put("and 1 or nil)");
    }
}

void Emitter::binary(const Expr& e) {
    value(*e.items[0]);
    for (size_t i = 1; i < e.items.size(); ++i) {
        putAt(e.ops[i - 1].line, opText(e.ops[i - 1].tok));
        value(*e.items[i]);
    }
}

}  // namespace lua4::front
