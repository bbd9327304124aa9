// Expressions of the emitter: value and condition forms, calls, constructors, chains.
#include "platform/lua4/front/emitter.h"

#include <cstdio>
#include <cstdlib>

#include "platform/lua4/front/lexer.h"
#include "platform/lua4/front/parser.h"

namespace lua4::front {

namespace {

bool isCall(const Expr& e) { return e.kind == Ex::Call || e.kind == Ex::Method; }

// 4.0 keeps a parenthesised call open: `return (f())` still returns all its results.
const Expr* openCall(const Expr& e) {
    const Expr* p = &e;
    while (p->kind == Ex::Paren) p = p->items[0];
    return isCall(*p) ? p : nullptr;
}

// How 4.0 names an operand in its messages: "local `s'", "global `x'", "field `f'".
std::string describe(const Expr& e) {
    switch (e.kind) {
        case Ex::Local: return std::string("l").append(e.text);
        case Ex::Global: return std::string("g").append(e.text);
        case Ex::Index:
            if (e.items[1]->kind == Ex::String && e.items[1]->text.find('\1') == std::string::npos &&
                e.items[1]->text.find('\0') == std::string::npos)
                return std::string("f").append(e.items[1]->text);
            return "";
        default: return "";
    }
}

bool foldsToZero(const Expr& e) {
    switch (e.kind) {
        case Ex::Number: return std::strtod(e.text.c_str(), nullptr) == 0;
        case Ex::Paren:
        case Ex::Neg: return foldsToZero(*e.items[0]);
        default: return false;
    }
}

}  // namespace

bool condCanFalse(const Expr& e) {
    switch (e.kind) {
        case Ex::Compare:
        case Ex::Not: return true;
        case Ex::Paren: return condCanFalse(*e.items[0]);
        case Ex::Logic:
            for (const Expr* x : e.items)
                if (condCanFalse(*x)) return true;
            return false;
        default: return false;
    }
}

void Emitter::string(std::string_view bytes) {
    std::string s = "\"";
    for (unsigned char c : bytes) {
        if (c == '"' || c == '\\') {
            s += '\\';
            s += static_cast<char>(c);
        } else if (c < 32 || c == 127) {
            char buff[8];
            std::snprintf(buff, sizeof buff, "\\%03u", c);
            s += buff;
        } else {
            s += static_cast<char>(c);
        }
    }
    s += '"';
    put(s);
}

void Emitter::global(const Expr& e) {
    if (!isSpecialName(e.text)) {
        put(e.text);
        return;
    }
    put("__4g(");
    string(e.text);
    put(")");
}

void Emitter::value(const Expr& e) {
    // Suffixed expressions start with their object, which places itself.
    if (e.kind != Ex::Index && e.kind != Ex::Call && e.kind != Ex::Method) at(e.line);
    switch (e.kind) {
        case Ex::Nil: put("nil"); break;
        case Ex::Number: put(e.text); break;
        case Ex::String: string(e.text); break;
        case Ex::Local:
        case Ex::Upvalue: put(e.emitName); break;
        case Ex::Global: global(e); break;
        case Ex::Index: index(e); break;
        case Ex::Call:
        case Ex::Method: call(e); break;
        case Ex::Function: function(*e.func); break;
        case Ex::Table: table(e); break;
        case Ex::Paren:
            put("(");
            value(*e.items[0]);
            put(")");
            break;
        case Ex::Not:
            put("(not");
            cond(*e.items[0]);
            put("and 1 or nil)");
            break;
        case Ex::Neg: negate(e); break;
        case Ex::Logic: logicValue(e); break;
        case Ex::Compare: compare(e, true); break;
        case Ex::Concat: concat(e); break;
        case Ex::Arith: binary(e); break;
        case Ex::Pow: power(e); break;
    }
}

void Emitter::cond(const Expr& e) {
    at(e.line);
    switch (e.kind) {
        case Ex::Paren:
            put("(");
            cond(*e.items[0]);
            put(")");
            break;
        case Ex::Not:
            put("not");
            cond(*e.items[0]);
            break;
        case Ex::Logic: logicCond(e, e.items.size()); break;
        case Ex::Compare: compare(e, false); break;
        default: value(e);
    }
}

void Emitter::multi(const Expr& e) {
    const Expr* c = openCall(e);
    if (c) {
        at(e.line);
        call(*c);
    } else {
        value(e);
    }
}

void Emitter::explist(const List<Expr*>& list) {
    for (size_t i = 0; i < list.size(); ++i) {
        if (i) put(",");
        if (i + 1 == list.size())
            multi(*list[i]);
        else
            value(*list[i]);
    }
}

// 4.0 has no proper tail calls: `return f(x)` keeps the caller's frame, so that endless
// recursion ends in a stack overflow as it does there. The results pass through a helper,
// which keeps them all.
void Emitter::returnValues(const List<Expr*>& list) {
    if (list.empty()) return;
    bool tail = list.size() == 1 && openCall(*list[0]);
    if (tail) put("__4r(");
    explist(list);
    if (tail) put(")");
}

// 4.0 folds the minus into a numeric literal when it compiles the chunk, and an integral
// literal is negated as an integer: `-0`, `-(0)` and `- -0` are 0, while `-z` of a zero is -0.
void Emitter::negate(const Expr& e) {
    const Expr& operand = *e.items[0];
    if (!foldsToZero(operand)) put("-");
    value(operand);
}

// `^` is the "pow" tag method of the operands (the number tag's comes from the mathematical
// library); a ^ b ^ c is a ^ (b ^ c).
void Emitter::power(const Expr& e) {
    size_t n = e.items.size();
    for (size_t i = 0; i + 1 < n; ++i) {
        at(e.items[i]->line);
        put("__4w(");
        value(*e.items[i]);
        put(",");
    }
    value(*e.items[n - 1]);
    put(std::string(n - 1, ')'));
}

// A variable or call in the place where 5.1 wants a prefix expression.
void Emitter::prefix(const Expr& e) { value(e); }

void Emitter::index(const Expr& e) {
    prefix(*e.items[0]);
    const Expr& key = *e.items[1];
    if (e.dotted && key.text != "true" && key.text != "false") {
        put(".");
        out_ += key.text;
        return;
    }
    if (e.dotted) {
        put("[");
        string(key.text);
    } else {
        put("[");
        value(key);
    }
    if (e.closeLine) at(e.closeLine);
    put("]");
}

void Emitter::call(const Expr& e) {
    if (e.kind == Ex::Method && (e.text == "true" || e.text == "false")) {
        put("__4m(");
        value(*e.items[0]);
        put(",");
        string(e.text);
        if (e.items.size() > 1) put(",");
        args(e, 1);
        put(")");
        return;
    }
    if (e.site) {
        put("__4k(" + std::to_string(e.site) + ",");
        prefix(*e.items[0]);
        put(")");
    } else {
        prefix(*e.items[0]);
    }
    if (e.kind == Ex::Method) {
        put(":");
        out_ += e.text;
    }
    // A call's `(` stays on the line of its function: 5.1 would take a line break before it
    // for the start of a new statement.
    put("(");
    args(e, 1);
    if (e.closeLine) at(e.closeLine);
    put(")");
}

void Emitter::args(const Expr& e, size_t first) {
    for (size_t i = first; i < e.items.size(); ++i) {
        if (i > first) put(",");
        if (i + 1 == e.items.size())
            multi(*e.items[i]);
        else
            value(*e.items[i]);
    }
}

void Emitter::table(const Expr& e) {
    at(e.openLine);
    put("{");
    bool list = !e.items.empty(), record = !e.record.empty();
    if (e.recordFirst) recordPart(e); else listPart(e);
    if (list && record) put(";");
    if (e.recordFirst) listPart(e); else recordPart(e);
    at(e.closeLine);
    put("}");
}

// 4.0 takes one value from every list item, the last call included.
void Emitter::listPart(const Expr& e) {
    for (size_t i = 0; i < e.items.size(); ++i) {
        if (i) put(",");
        const Expr& item = *e.items[i];
        if (i + 1 == e.items.size() && isCall(item)) {
            put("(");
            value(item);
            put(")");
        } else {
            value(item);
        }
    }
}

void Emitter::recordPart(const Expr& e) {
    for (size_t i = 0; i < e.record.size(); ++i) {
        if (i) put(",");
        const Field& f = e.record[i];
        const Expr& key = *f.key;
        if (f.keyIsName && key.text != "true" && key.text != "false") {
            putAt(key.line, key.text);
        } else {
            at(key.line);
            put("[");
            if (f.keyIsName) string(key.text); else value(key);
            put("]");
        }
        put("=");
        value(*f.value);
    }
}

// Numbers become "%.16g" text and the errors name the operand as 4.0 does, so the helper
// gets the operands' names first.
void Emitter::concat(const Expr& e) {
    std::string names;
    bool named = false;
    for (size_t i = 0; i < e.items.size(); ++i) {
        std::string d = describe(*e.items[i]);
        named = named || !d.empty();
        if (i) names += '\1';
        names += d;
    }
    put("__4c(");
    if (named) string(names); else put("nil");
    for (size_t i = 0; i < e.items.size(); ++i) {
        put(",");
        const Expr& item = *e.items[i];
        if (i + 1 == e.items.size() && isCall(item)) {
            put("(");
            value(item);
            put(")");
        } else {
            value(item);
        }
    }
    put(")");
}

}  // namespace lua4::front
