// The tree the parser builds and the emitter walks. Names are resolved while parsing, so a
// name node already says how 5.1 code reaches it. Chains of operators of one level are
// single nodes, so that long chains do not make the tree deep.
#pragma once
#include <deque>
#include <memory_resource>
#include <string>
#include <vector>

namespace lua4::front {

struct Expr;
struct Block;
struct FuncBody;

enum class Ex {
    Nil, Number, String,
    Local,      // `emitName` is the 5.1 local
    Global,     // `text` is the global's name
    Upvalue,    // `%text`: `emitName` is the parameter that holds the frozen value
    Index,      // a[b]; `dotted` when written a.name (the key is a String)
    Call,       // a(args)
    Method,     // a:name(args)
    Function, Table, Paren,
    Not, Neg,
    Logic,      // and/or chain, left to right (4.0 gives both one level)
    Compare,    // == ~= < > <= >= chain, left to right
    Arith,      // + - or * / chain of one level
    Concat,     // a .. b .. c
    Pow         // a ^ b ^ c, right to left
};

// Nodes draw their strings and lists from the arena's buffer, which is released as a whole.
template <typename T>
using List = std::pmr::vector<T>;
using Text = std::pmr::string;

struct Op {
    int tok, line;
};

struct Field {
    Expr* key;
    Expr* value;
    bool keyIsName;  // written `name = value`
};

struct Expr {
    explicit Expr(std::pmr::memory_resource* r)
        : text(r), emitName(r), items(r), ops(r), record(r) {}
    Ex kind = Ex::Nil;
    int line = 0;                 // line of the node's first token
    Text text;                    // number text, string bytes, names
    Text emitName;
    List<Expr*> items;            // operands, or call arguments after `items[0]`
    List<Op> ops;                 // operators between operands
    bool dotted = false;
    int openLine = 0, closeLine = 0;  // brackets of calls and constructors
    int argStyle = 0;             // call arguments: '(', '{' or a string
    FuncBody* func = nullptr;
    // Table: items are the list values; `record` the record part in order.
    List<Field> record;
    bool recordFirst = false;     // `{x = 1; 2}`
    int site = 0;                 // Call: the id of its recorded call site, 0 for none
};

struct Stat;

struct Block {
    explicit Block(std::pmr::memory_resource* r) : stats(r) {}
    List<Stat*> stats;
};

enum class St { Local, Assign, Call, If, While, Repeat, NumFor, ForIn, Function, Return, Break, Do };

struct Stat {
    explicit Stat(std::pmr::memory_resource* r) : targets(r), exprs(r), blocks(r), lines(r) {}
    St kind = St::Do;
    int line = 0;
    List<Expr*> targets;          // Local: names (Local exprs); Assign: variables
    List<Expr*> exprs;            // right-hand sides, conditions, for expressions, returns
    List<Block*> blocks;          // If: one per branch (`else` last when hasElse)
    List<int> lines;              // keyword lines: elseif/else/end, do, until...
    bool hasElse = false;
    Expr* call = nullptr;         // Call statement; Function statement: the target variable
    FuncBody* func = nullptr;
};

struct Upvalue {
    std::string name;       // as written after `%`
    std::string param;      // parameter of the wrapper that freezes it
    Expr* source = nullptr; // how the enclosing function reads it at instantiation
};

struct FuncBody {
    int line = 0, endLine = 0;
    std::vector<std::string> params;  // 5.1 names
    bool vararg = false;
    bool method = false;              // gets `self` first
    std::vector<Upvalue> upvalues;
    Block* body = nullptr;
};

// Owns every node of one translation. Expressions, statements and blocks keep all their
// memory in the arena's buffer, so they are never destroyed one by one: the buffer goes as a
// whole, which is most of what makes translating fast.
struct Arena {
    explicit Arena(size_t sourceSize) : buffer(sourceSize * 8 + 4096) {}

    std::pmr::monotonic_buffer_resource buffer;
    std::deque<FuncBody> funcs;

    template <typename T>
    T* make() {
        return new (buffer.allocate(sizeof(T), alignof(T))) T(&buffer);
    }
    Expr* expr(Ex k, int line) {
        Expr* e = make<Expr>();
        e->kind = k;
        e->line = line;
        return e;
    }
    Stat* stat(St k, int line) {
        Stat* s = make<Stat>();
        s->kind = k;
        s->line = line;
        return s;
    }
    Block* block() { return make<Block>(); }
    FuncBody* func() { return &funcs.emplace_back(); }
};

}  // namespace lua4::front
