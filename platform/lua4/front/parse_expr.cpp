// Expressions of the 4.0 parser: precedence, names and upvalues, calls, constructors and
// function bodies.
#include "platform/lua4/front/parser.h"

#include <algorithm>

namespace lua4::front {

namespace {

// Sits above `*` (6) and below the left priority of `^` (9), so `-x^2` parses as `-(x^2)` while
// `-a*b` is `(-a)*b`.
constexpr int kUnaryPriority = 7;

// 4.0's binary operators: left and right priority. `and` and `or` share the lowest level.
struct Level {
    // A left priority of 0 marks a token that is no binary operator, and chain() stops on it.
    int left = 0, right = 0;
    Ex kind = Ex::Nil;
};

// chain() recognises a level by its left priority alone, so no two levels may share one. Left
// above right, as for `..` and `^`, makes a level right-associative.
Level levelOf(int tok) {
    switch (tok) {
        case TkAnd: case TkOr: return {1, 1, Ex::Logic};
        case TkEq: case TkNe: case '<': case '>': case TkLe: case TkGe: return {2, 2, Ex::Compare};
        case TkConcat: return {4, 3, Ex::Concat};
        case '+': case '-': return {5, 5, Ex::Arith};
        case '*': case '/': return {6, 6, Ex::Arith};
        case '^': return {9, 8, Ex::Pow};
        default: return {};
    }
}

}  // namespace

// Resolves `name` as seen from `fs`, which is not always the current function: upvalue() passes
// the enclosing one.
Expr* Parser::singleVar(const std::string& name, FuncState& fs, int line) {
    int i = findLocal(fs, name);
    if (i >= 0) {
        Expr* e = arena_.expr(Ex::Local, line);
        e->text = name;
        e->emitName = fs.actives[i].emitName;
        return e;
    }
    // A local of an outer function needs the `%` form. Without this loop, such a name would
    // silently become a global.
    for (FuncState* p = fs.prev; p; p = p->prev)
        if (findLocal(*p, name) >= 0) lex_.syntaxError("cannot access a variable in outer scope", name);
    Expr* e = arena_.expr(Ex::Global, line);
    e->text = name;
    return e;
}

Expr* Parser::upvalue(const std::string& name, int line) {
    // 4.0 looks the name up from the current function outwards: a global of the enclosing
    // function, or a local of it, and nothing else.
    int level = 0;
    // `level` ends as the number of functions stepped out of: 0 for a local of the current
    // function, 1 for the enclosing one. A null owner means no function on the way has such a
    // local, so the name is global.
    FuncState* owner = fs_;
    while (owner && findLocal(*owner, name) < 0) {
        owner = owner->prev;
        ++level;
    }
    if (!owner && !fs_->prev) lex_.syntaxError("cannot access upvalue in main", name);
    if (owner && level != 1)
        lex_.syntaxError("upvalue must be global or local to immediately outer scope", name);
    // The two checks above leave only cases where fs_->prev exists, which the singleVar() call
    // below depends on.
    std::vector<Upvalue>& ups = fs_->body->upvalues;
    Expr* e = arena_.expr(Ex::Upvalue, line);
    e->text = name;
    e->emitName = "__4u_" + name;
    // A repeated `%x` gets a fresh node but shares the entry already made, so the limit counts
    // distinct names.
    for (const Upvalue& u : ups)
        if (u.name == name) return e;
    // The source is resolved in the enclosing function, giving a Local or a Global node there; the
    // new entry keeps it for the point where the function is created.
    Expr* source = singleVar(name, *fs_->prev, line);
    if (ups.size() + 1 > static_cast<size_t>(kMaxUpvalues))
        error("too many upvalues (limit=" + std::to_string(kMaxUpvalues) + ")");
    ups.push_back({name, std::string(e->emitName), source});
    return e;
}

void Parser::explist(List<Expr*>& out) {
    out.push_back(expr());
    while (optional(',')) out.push_back(expr());
}

Expr* Parser::expr() { return subexpr(0); }

// Parses one operand, then the operators whose left priority is above `limit`. With limit 5, the
// operand after `+` in `a+b*c` takes in `*` (6), but a second `+` (5) is left to the caller.
Expr* Parser::subexpr(int limit) {
    enter();
    Expr* e;
    if (t_.tok == TkNot || t_.tok == '-') {
        e = arena_.expr(t_.tok == TkNot ? Ex::Not : Ex::Neg, t_.line);
        next();
        e->items.push_back(subexpr(kUnaryPriority));
    } else {
        e = simpleExpr();
    }
    // A unary node goes through chain() too, so in `-a*b` the finished negation becomes the first
    // operand of the product.
    e = chain(e, limit);
    leave();
    return e;
}

// Collects every operator of one level into one node; operands are parsed at the level's
// right priority, or at its left one for the right-associative levels, whose chains are
// collected here instead of by recursion. Chains that 5.1 nests (comparisons, powers) count
// as nesting.
Expr* Parser::chain(Expr* first, int limit) {
    Expr* e = first;
    // Each pass builds one node for one level. In `a*b+c` the first pass makes the product; the
    // second sees `+` and wraps that product as the first operand of the sum.
    for (;;) {
        Level lv = levelOf(t_.tok);
        if (lv.left == 0 || lv.left <= limit) return e;
        Expr* node = arena_.expr(lv.kind, e->line);
        node->items.push_back(e);
        int extra = 0;
        while (levelOf(t_.tok).left == lv.left) {
            // The operator is stored before the test below, so ops[size - 2] is the one before it.
            node->ops.push_back({t_.tok, t_.line});
            // An `and` right after an `or` nests because 5.1 binds `and` tighter: `a or b and c`
            // means `(a or b) and c` here and needs its own grouping.
            bool nests = lv.kind == Ex::Compare || lv.kind == Ex::Pow ||
                         (t_.tok == TkAnd && !node->ops.empty() && node->ops.size() >= 2 &&
                          node->ops[node->ops.size() - 2].tok == TkOr);
            if (nests) ++extra;
            // `extra` is added only for the comparison; depth_ stays as it was, so the cost of the
            // chain ends with its level.
            if (depth_ + extra > kMaxDepth) error("chunk has too many syntax levels");
            next();
            bool rightAssoc = lv.left > lv.right;
            // In `a..b..c` each operand is parsed with limit 4, so it stops at the next `..` and
            // this loop collects all three in one node. With the right priority 3, the operand
            // would swallow the rest by recursion.
            node->items.push_back(subexpr(rightAssoc ? lv.left : lv.right));
        }
        e = node;
    }
}

Expr* Parser::simpleExpr() {
    Expr* e = nullptr;
    switch (t_.tok) {
        case TkNumber:
        case TkString:
            e = arena_.expr(t_.tok == TkNumber ? Ex::Number : Ex::String, t_.line);
            // Moving the text out empties the current token, so next() has to follow before
            // anything reads it again.
            e->text = std::move(t_.text);
            next();
            return e;
        case TkNil:
            e = arena_.expr(Ex::Nil, t_.line);
            next();
            return e;
        case '{': return constructor();
        case TkFunction: {
            int line = t_.line;
            next();
            e = arena_.expr(Ex::Function, line);
            // body() expects the current token to be the opening parenthesis; the `function`
            // keyword has already been consumed.
            e->func = body(false, line);
            return e;
        }
        case '(': {
            // The parentheses keep a node of their own, and no suffixes are read after it: in
            // `(f)(x)` the expression ends at the first `)`.
            e = arena_.expr(Ex::Paren, t_.line);
            next();
            e->items.push_back(expr());
            // Read before check(), which moves on to the next token and its line.
            e->closeLine = t_.line;
            check(')');
            return e;
        }
        case TkName:
        case '%': return primaryExpr();
        default: error("<expression> expected");
    }
}

Expr* Parser::primaryExpr() {
    int line = t_.line;
    const std::size_t nameBegin = t_.begin;
    Expr* e;
    if (optional('%')) {
        std::string name = checkName();
        e = upvalue(name, line);
    } else {
        std::string name = checkName();
        e = singleVar(name, *fs_, line);
    }
    int saved = depth_;
    e = suffixes(e, nameBegin);
    depth_ = saved;
    return e;
}

// Each suffix counts as a level: the emitter walks them recursively.
Expr* Parser::suffixes(Expr* e, std::size_t nameBegin) {
    for (;;) {
        int line = t_.line;
        switch (t_.tok) {
            case '.': {
                enter();
                next();
                Expr* key = arena_.expr(Ex::String, t_.line);
                key->text = checkName();
                Expr* index = arena_.expr(Ex::Index, line);
                index->items = {e, key};
                index->dotted = true;
                e = index;
                break;
            }
            case '[': {
                enter();
                next();
                Expr* index = arena_.expr(Ex::Index, line);
                index->items = {e, expr()};
                index->closeLine = t_.line;
                check(']');
                e = index;
                break;
            }
            case ':': {
                enter();
                next();
                Expr* m = arena_.expr(Ex::Method, line);
                m->text = checkName();
                m->items.push_back(e);
                e = callArgs(m);
                break;
            }
            case '(': case TkString: case '{': {
                enter();
                Expr* c = arena_.expr(Ex::Call, line);
                c->items.push_back(e);
                CallSite* site = sites_ && t_.tok == '(' ? watchedCall(*e, nameBegin, *c) : nullptr;
                if (!site) {
                    e = callArgs(c);
                    break;
                }
                // The site is found again by its index: recording the arguments' own calls
                // may move the list.
                const std::size_t index = static_cast<std::size_t>(c->site - siteOptions_->firstId);
                const int openLine = t_.line;
                c->argStyle = '(';
                c->openLine = openLine;
                next();
                if (t_.tok != ')') {
                    for (;;) {
                        ArgSite arg;
                        arg.begin = t_.begin;
                        Expr* value = expr();
                        arg.end = prevEnd_;
                        arg.literal = value->kind == Ex::Number ||
                                      (value->kind == Ex::Neg && value->items[0]->kind == Ex::Number);
                        c->items.push_back(value);
                        (*sites_)[index].args.push_back(arg);
                        if (!optional(',')) break;
                    }
                }
                c->closeLine = t_.line;
                checkMatch(')', '(', openLine);
                (*sites_)[index].end = prevEnd_;
                e = c;
                break;
            }
            default: return e;
        }
    }
}

Expr* Parser::callArgs(Expr* call) {
    call->argStyle = t_.tok == TkString ? '"' : t_.tok;
    call->openLine = t_.line;
    switch (t_.tok) {
        case '(': {
            int line = t_.line;
            next();
            // An empty argument list is tested here because explist() requires at least one
            // expression.
            if (t_.tok != ')') explist(call->items);
            call->closeLine = t_.line;
            checkMatch(')', '(', line);
            break;
        }
        case '{': call->items.push_back(constructor()); break;
        case TkString: {
            Expr* s = arena_.expr(Ex::String, t_.line);
            s->text = std::move(t_.text);
            next();
            call->items.push_back(s);
            break;
        }
        default: error("function arguments expected");
    }
    return call;
}

// Reads up to two parts separated by `;`, one list and one record, in either order. `{1,2; x=3}`
// gives kinds 1 and 2; `{x=3; 1,2}` gives 2 and 1 and sets recordFirst.
Expr* Parser::constructor() {
    int line = t_.line;
    Expr* table = arena_.expr(Ex::Table, line);
    table->openLine = line;
    check('{');
    int first = 0;
    constructorPart(*table, first);
    table->recordFirst = first == 2;
    if (optional(';')) {
        int second = 0;
        constructorPart(*table, second);
        // Equal kinds mean two parts of one sort, as in `{1;2}`. An empty part reports its token,
        // so `{;}` passes with `;` against `}`, but `{;;}` fails with `;` twice.
        if (first == second) error("invalid constructor syntax");
    }
    table->closeLine = t_.line;
    checkMatch('}', '{', line);
    return table;
}

// `kind`: 1 for a list part, 2 for a record part, the token for an empty one.
void Parser::constructorPart(Expr& table, int& kind) {
    bool record = false;
    switch (t_.tok) {
        case ';': case '}': kind = t_.tok; return;
        // A name may start either a field or an expression, and only the token after it tells
        // which: `{x=1}` is a record, `{x}` a list.
        case TkName: lookahead(); record = ahead_.tok == '='; break;
        case '[': record = true; break;
        default: break;
    }
    // The first item settles the whole part. In `{x=1, 2}` recordField() rejects the `2`; in `{1,
    // x=2}` the list ends at `=` and the check for the closing brace fails.
    kind = record ? 2 : 1;
    if (record) recordField(table); else table.items.push_back(expr());
    while (t_.tok == ',') {
        next();
        // Allows a trailing comma, as in `{1,2,}`.
        if (t_.tok == ';' || t_.tok == '}') break;
        if (record) recordField(table); else table.items.push_back(expr());
    }
}

void Parser::recordField(Expr& table) {
    Expr* key;
    bool isName = t_.tok == TkName;
    if (isName) {
        key = arena_.expr(Ex::String, t_.line);
        key->text = checkName();
    } else {
        if (t_.tok != '[') error("<name> or `[' expected");
        next();
        key = expr();
        check(']');
    }
    check('=');
    Expr* value = expr();
    table.record.push_back({key, value, isName});
}

// Parses from the parameter list through `end`. `line` is where the function began, for the
// message about a missing `end`.
FuncBody* Parser::body(bool method, int line) {
    enter();
    // Lives on the stack and is linked through fs_, so fs_ must go back to prev before this
    // returns. Its loop count starts at 0, which stops a `break` from reaching a loop outside the
    // function.
    FuncState fs;
    fs.prev = fs_;
    fs.body = arena_.func();
    fs.body->line = line;
    fs.body->method = method;
    fs_ = &fs;
    if (method) {
        // Added before the listed parameters, so it comes first and counts towards kMaxParams.
        addLocal(fs, "self");
        fs.body->params.push_back("self");
    }
    check('(');
    if (t_.tok != ')') {
        do {
            if (t_.tok == TkDots) {
                next();
                fs.body->vararg = true;
                // Leaves the loop without looking for a comma, so anything but `)` after `...` is
                // an error.
                break;
            }
            if (t_.tok != TkName) error("<name> or `...' expected");
            std::string name = checkName();
            addLocal(fs, name);
            fs.body->params.push_back(localName(name));
            if (fs.body->params.size() > static_cast<size_t>(kMaxParams))
                error("too many parameters (limit=" + std::to_string(kMaxParams) + ")");
        } while (optional(','));
    }
    // `arg` takes a local slot after the parameters but is not put in params.
    if (fs.body->vararg) addLocal(fs, "arg");
    check(')');
    fs.body->body = block();
    fs.body->endLine = t_.line;
    checkMatch(TkEnd, TkFunction, line);
    fs_ = fs.prev;
    leave();
    return fs.body;
}

}  // namespace lua4::front

namespace lua4::front {

void Parser::recordSites(const SiteOptions& options, std::vector<CallSite>& out) {
    siteOptions_ = &options;
    sites_ = &out;
}

// A call of a watched global by its bare name gets a site (its arguments are recorded by
// the caller).
CallSite* Parser::watchedCall(const Expr& callee, std::size_t nameBegin, Expr& call) {
    if (callee.kind != Ex::Global || !siteOptions_->watch || !siteOptions_->watch(callee.text))
        return nullptr;
    CallSite& site = sites_->emplace_back();
    site.id = siteOptions_->firstId + static_cast<int>(sites_->size() - 1);
    site.function = callee.text;
    site.begin = nameBegin;
    site.nested = fs_->prev != nullptr || fs_->loops > 0;
    call.site = site.id;
    return &site;
}

CallSite* Parser::siteOf(const Expr* e) {
    if (!sites_ || !e || e->kind != Ex::Call || e->site == 0) return nullptr;
    return &(*sites_)[static_cast<std::size_t>(e->site - siteOptions_->firstId)];
}

// Lines and columns of every recorded site and argument, from their offsets.
void Parser::placeSites() {
    std::vector<std::size_t> lineStarts{0};
    for (std::size_t i = 0; i < source_.size(); ++i)
        if (source_[i] == '\n') lineStarts.push_back(i + 1);
    auto place = [&](std::size_t offset, int& line, int& column) {
        const auto it = std::upper_bound(lineStarts.begin(), lineStarts.end(), offset);
        const std::size_t l = static_cast<std::size_t>(it - lineStarts.begin());
        line = static_cast<int>(l);
        column = static_cast<int>(offset - lineStarts[l - 1]) + 1;
    };
    for (CallSite& site : *sites_) {
        place(site.begin, site.line, site.column);
        int endColumn = 0;
        place(site.end > 0 ? site.end - 1 : 0, site.endLine, endColumn);
        for (ArgSite& arg : site.args) place(arg.begin, arg.line, arg.column);
    }
}

}  // namespace lua4::front
