// The tree the parser builds and the emitter walks. Names are resolved while parsing, so a
// name node already says how 5.1 code reaches it. Chains of operators of one level are
// single nodes, so that long chains do not make the tree deep.
#pragma once
#include <memory>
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

struct Expr {
    Ex kind;
    int line = 0;                 // line of the node's first token
    std::string text;             // number text, string bytes, names
    std::string emitName;
    std::vector<Expr*> items;     // operands, or call arguments after `items[0]`
    std::vector<int> ops;         // operator tokens between operands
    std::vector<int> opLines;
    bool dotted = false;
    int openLine = 0, closeLine = 0;  // brackets of calls and constructors
    int argStyle = 0;             // call arguments: '(', '{' or a string
    FuncBody* func = nullptr;
    // Table: items are the list values; `keys`/`values` the record part in order.
    std::vector<Expr*> keys, values;
    std::vector<bool> keyIsName;
    bool recordFirst = false;     // `{x = 1; 2}`
};

struct Stat;

struct Block {
    std::vector<Stat*> stats;
};

enum class St { Local, Assign, Call, If, While, Repeat, NumFor, ForIn, Function, Return, Break, Do };

struct Stat {
    St kind;
    int line = 0;
    std::vector<Expr*> targets;   // Local: names (Local exprs); Assign: variables
    std::vector<Expr*> exprs;     // right-hand sides, conditions, for expressions, returns
    std::vector<Block*> blocks;   // If: one per branch (`else` last when hasElse)
    std::vector<int> lines;       // keyword lines: elseif/else/end, do, until...
    bool hasElse = false;
    Expr* call = nullptr;         // Call statement; Function statement: the target variable
    FuncBody* func = nullptr;
    std::string methodName;       // `function a:m()`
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

// Owns every node of one translation.
struct Arena {
    std::vector<std::unique_ptr<Expr>> exprs;
    std::vector<std::unique_ptr<Stat>> stats;
    std::vector<std::unique_ptr<Block>> blocks;
    std::vector<std::unique_ptr<FuncBody>> funcs;

    Expr* expr(Ex k, int line) {
        exprs.push_back(std::make_unique<Expr>());
        exprs.back()->kind = k;
        exprs.back()->line = line;
        return exprs.back().get();
    }
    Stat* stat(St k, int line) {
        stats.push_back(std::make_unique<Stat>());
        stats.back()->kind = k;
        stats.back()->line = line;
        return stats.back().get();
    }
    Block* block() {
        blocks.push_back(std::make_unique<Block>());
        return blocks.back().get();
    }
    FuncBody* func() {
        funcs.push_back(std::make_unique<FuncBody>());
        return funcs.back().get();
    }
};

}  // namespace lua4::front
