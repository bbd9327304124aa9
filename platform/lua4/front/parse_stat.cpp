// Tokens, scopes and statements of the 4.0 parser.
#include "platform/lua4/front/parser.h"

#include "platform/lua4/helper_names.h"

namespace lua4::front {

namespace {

// Only tells that a block ends here. The caller checks that the token is the one it needs, so a
// stray `until` inside an `if` is reported there.
bool blockFollow(int tok) {
    return tok == TkElse || tok == TkElseif || tok == TkEnd || tok == TkUntil || tok == TkEos;
}

// Locals 5.1 keeps for its loops beyond the visible ones; they count against its limit.
const char kHidden[] = "(for)";
// Must match the number of kHidden entries that numericFor() and tableFor() hand to loopBlock();
// the assertion is in tableFor() alone.
constexpr int kHiddenForLocals = 3;

}  // namespace

bool isSpecialName(std::string_view name) {
    return name == "true" || name == "false" || name.substr(0, 3) == "__4";
}

// Since names with the `__4` prefix are renamed too, results cannot collide: `true` becomes
// `__4Ltrue`, and a local already called `__4Ltrue` becomes `__4L__4Ltrue`.
std::string localName(std::string_view name) {
    return isSpecialName(name) ? "__4L" + std::string(name) : std::string(name);
}

Parser::Parser(std::string_view source, std::string_view chunkName, Arena& arena)
    : lex_(source, chunkName), arena_(arena), source_(source) {}

void Parser::next() {
    prevEnd_ = t_.end;
    if (hasAhead_) {
        t_ = std::move(ahead_);
        hasAhead_ = false;
    } else {
        lex_.next(t_);
    }
}

// Holds a single token: a second call before next() would overwrite the first and lose it. t_
// stays current meanwhile.
void Parser::lookahead() {
    lex_.next(ahead_);
    hasAhead_ = true;
}

void Parser::error(std::string_view message) const { lex_.error(message, t_.tok); }

void Parser::errorExpected(int tok) const {
    error("`" + Lexer::tokenText(tok).substr(0, 20) + "' expected");
}

void Parser::check(int tok) {
    if (t_.tok != tok) errorExpected(tok);
    next();
}

void Parser::checkMatch(int what, int who, int line) {
    if (t_.tok == what) {
        next();
        return;
    }
    if (line == lex_.line()) errorExpected(what);
    error("`" + Lexer::tokenText(what) + "' expected (to close `" + Lexer::tokenText(who) +
          "' at line " + std::to_string(line) + ")");
}

bool Parser::optional(int tok) {
    if (t_.tok != tok) return false;
    next();
    return true;
}

std::string Parser::checkName() {
    if (t_.tok != TkName) error("<name> expected");
    // Taken before next(), which overwrites t_.
    std::string name = std::move(t_.text);
    next();
    return name;
}

// Depth 48 is accepted and the next level refused. Each call is paired with leave(), except in
// suffixes(), where primaryExpr() restores the count.
void Parser::enter() {
    if (++depth_ > kMaxDepth) error("chunk has too many syntax levels");
}

void Parser::addLocal(FuncState& fs, const std::string& name) {
    if (fs.actives.size() + 1 > static_cast<size_t>(kMaxLocals))
        error("too many local variables (limit=" + std::to_string(kMaxLocals) + ")");
    fs.actives.push_back({name, name == kHidden ? name : localName(name)});
}

int Parser::findLocal(const FuncState& fs, const std::string& name) const {
    // Searches from the newest entry back, so an inner local hides an outer one of the same name.
    for (size_t i = fs.actives.size(); i-- > 0;)
        if (fs.actives[i].name == name) return static_cast<int>(i);
    return -1;
}

FuncBody* Parser::parseChunk() {
    FuncState main;
    main.body = arena_.func();
    fs_ = &main;
    for (int i = 0; i < kHelperCount; ++i) main.actives.push_back({kHidden, kHidden});
    if (sites_) main.actives.push_back({kHidden, kHidden});  // the site helper's local
    next();
    Block* b = arena_.block();
    bool last = false;
    while (!last && !blockFollow(t_.tok)) {
        last = statement(*b);
        optional(';');
    }
    if (t_.tok != TkEos) error("<eof> expected");
    main.body->body = b;
    main.body->endLine = t_.line;
    fs_ = nullptr;
    if (sites_) placeSites();
    return main.body;
}

Block* Parser::block() {
    enter();
    Block* b = arena_.block();
    // Locals declared in the block lie above this mark and are dropped at its end, so the names
    // they hid become visible again.
    size_t mark = fs_->actives.size();
    bool last = false;
    while (!last && !blockFollow(t_.tok)) {
        last = statement(*b);
        optional(';');
    }
    fs_->actives.resize(mark);
    leave();
    return b;
}

Block* Parser::scopedBlock(const std::vector<std::string>& locals) {
    size_t mark = fs_->actives.size();
    // Added below the mark that block() takes, so they last for the whole body and are removed
    // here afterwards.
    for (const std::string& n : locals) addLocal(*fs_, n);
    Block* b = block();
    fs_->actives.resize(mark);
    return b;
}

Block* Parser::loopBlock(const std::vector<std::string>& locals) {
    // breakStat() accepts a `break` only while this count is above zero.
    ++fs_->loops;
    Block* b = scopedBlock(locals);
    --fs_->loops;
    return b;
}

// Returns true for `return` and `break`, which must end their block; the calling loop then stops.
bool Parser::statement(Block& b) {
    switch (t_.tok) {
        case TkIf: ifStat(b); return false;
        case TkWhile: whileStat(b); return false;
        case TkDo: doStat(b); return false;
        case TkFor: forStat(b); return false;
        case TkRepeat: repeatStat(b); return false;
        case TkFunction: functionStat(b); return false;
        case TkLocal: localStat(b); return false;
        case TkReturn: returnStat(b); return true;
        case TkBreak: breakStat(b); return true;
        case TkName: case '%': exprStat(b); return false;
        default: error("<statement> expected");
    }
}

static bool isCall(const Expr* e) { return e->kind == Ex::Call || e->kind == Ex::Method; }

void Parser::exprStat(Block& b) {
    int line = t_.line;
    Expr* v = primaryExpr();
    if (isCall(v)) {
        if (CallSite* site = siteOf(v)) site->statement = true;
        Stat* s = arena_.stat(St::Call, line);
        s->call = v;
        b.stats.push_back(s);
        return;
    }
    if (v->kind == Ex::Upvalue) error("syntax error");
    Stat* s = arena_.stat(St::Assign, line);
    s->targets.push_back(v);
    while (t_.tok == ',') {
        next();
        Expr* nv = primaryExpr();
        if (isCall(nv) || nv->kind == Ex::Upvalue) error("syntax error");
        s->targets.push_back(nv);
        if (s->targets.size() > static_cast<size_t>(kMaxAssignTargets))
            error("too many variables in a multiple assignment (limit=" +
                  std::to_string(kMaxAssignTargets) + ")");
    }
    check('=');
    explist(s->exprs);
    if (s->targets.size() == 1 && s->exprs.size() == 1 && s->targets[0]->kind != Ex::Index)
        if (CallSite* site = siteOf(s->exprs[0])) site->target = s->targets[0]->text;
    bool special = false;
    for (const Expr* t : s->targets) special = special || (t->kind == Ex::Global && isSpecialName(t->text));
    if (special && s->targets.size() + s->exprs.size() > 2 &&
        fs_->actives.size() + 1 > static_cast<size_t>(kMaxLocals))
        error("too many local variables (limit=" + std::to_string(kMaxLocals) + ")");
    b.stats.push_back(s);
}

void Parser::localStat(Block& b) {
    Stat* s = arena_.stat(St::Local, t_.line);
    next();
    std::vector<std::string> names;
    do {
        int line = t_.line;
        names.push_back(checkName());
        if (fs_->actives.size() + names.size() > static_cast<size_t>(kMaxLocals))
            error("too many local variables (limit=" + std::to_string(kMaxLocals) + ")");
        Expr* e = arena_.expr(Ex::Local, line);
        e->text = names.back();
        e->emitName = localName(names.back());
        s->targets.push_back(e);
    } while (optional(','));
    if (optional('=')) explist(s->exprs);
    if (names.size() == 1 && s->exprs.size() == 1)
        if (CallSite* site = siteOf(s->exprs[0])) site->target = names[0];
    for (const std::string& n : names) addLocal(*fs_, n);
    b.stats.push_back(s);
}

void Parser::functionStat(Block& b) {
    int line = t_.line;
    Stat* s = arena_.stat(St::Function, line);
    next();
    int nameLine = t_.line;
    std::string name = checkName();
    Expr* target = singleVar(name, *fs_, nameLine);
    bool method = false;
    // At most one `.` or `:` part is taken; `function a.b.c()` then fails in body(), which expects
    // `(`.
    if (t_.tok == '.' || t_.tok == ':') {
        method = t_.tok == ':';
        next();
        Expr* key = arena_.expr(Ex::String, t_.line);
        key->text = checkName();
        Expr* index = arena_.expr(Ex::Index, nameLine);
        index->items = {target, key};
        index->dotted = true;
        target = index;
    }
    // The call field holds the name or index being assigned, not a call.
    s->call = target;
    s->func = body(method, line);
    b.stats.push_back(s);
}

void Parser::ifStat(Block& b) {
    int line = t_.line;
    Stat* s = arena_.stat(St::If, line);
    do {
        // On the first pass exprs is empty, so the `if` line is not recorded. With `elseif`,
        // `else` and `end` added, lines[i] is the line of the token that closes blocks[i].
        if (!s->exprs.empty()) s->lines.push_back(t_.line);
        next();
        s->exprs.push_back(expr());
        check(TkThen);
        s->blocks.push_back(block());
    } while (t_.tok == TkElseif);
    if (t_.tok == TkElse) {
        s->lines.push_back(t_.line);
        next();
        s->blocks.push_back(block());
        s->hasElse = true;
    }
    s->lines.push_back(t_.line);
    checkMatch(TkEnd, TkIf, line);
    b.stats.push_back(s);
}

void Parser::whileStat(Block& b) {
    int line = t_.line;
    Stat* s = arena_.stat(St::While, line);
    next();
    s->exprs.push_back(expr());
    // The lines of a `while` are that of `do`, then that of `end`.
    s->lines.push_back(t_.line);
    check(TkDo);
    s->blocks.push_back(loopBlock({}));
    s->lines.push_back(t_.line);
    checkMatch(TkEnd, TkWhile, line);
    b.stats.push_back(s);
}

void Parser::repeatStat(Block& b) {
    int line = t_.line;
    Stat* s = arena_.stat(St::Repeat, line);
    next();
    s->blocks.push_back(loopBlock({}));
    s->lines.push_back(t_.line);
    checkMatch(TkUntil, TkRepeat, line);
    // Parsed after the body's scope has closed, so a local declared in the body is not visible
    // here: in `repeat local x = f() until x` the last `x` is an outer one or a global.
    s->exprs.push_back(expr());
    b.stats.push_back(s);
}

void Parser::forStat(Block& b) {
    int line = t_.line;
    next();
    int varLine = t_.line;
    std::string var = checkName();
    Stat* s = nullptr;
    switch (t_.tok) {
        case '=': s = arena_.stat(St::NumFor, line); numericFor(*s, var); break;
        case ',': s = arena_.stat(St::ForIn, line); tableFor(*s, var); break;
        default: error("`=' or `,' expected");
    }
    // The variable's name was consumed before its node was made, so the node carries a later
    // token's line until this corrects it. Both helpers must therefore push the loop variable
    // first.
    s->targets.front()->line = varLine;
    s->lines.push_back(t_.line);
    checkMatch(TkEnd, TkFor, line);
    b.stats.push_back(s);
}

void Parser::numericFor(Stat& s, const std::string& var) {
    Expr* v = arena_.expr(Ex::Local, t_.line);
    v->text = var;
    v->emitName = localName(var);
    s.targets.push_back(v);
    check('=');
    s.exprs.push_back(expr());
    check(',');
    s.exprs.push_back(expr());
    // exprs has two entries without a step and three with one.
    if (optional(',')) s.exprs.push_back(expr());
    s.lines.push_back(t_.line);
    check(TkDo);
    // The variable enters scope only now, so `for i = i, 10` starts from the outer `i`. Four slots
    // are needed: 196 active locals still fit, 197 do not.
    s.blocks.push_back(loopBlock({kHidden, kHidden, kHidden, var}));
}

void Parser::tableFor(Stat& s, const std::string& key) {
    check(',');
    int valueLine = t_.line;
    std::string value = checkName();
    check(TkIn);
    // The key comes before the value, as in the source. The cast gives both list elements the same
    // pointer type, since `key` is const and `value` is not.
    for (const std::string* n : {&key, static_cast<const std::string*>(&value)}) {
        Expr* v = arena_.expr(Ex::Local, valueLine);
        v->text = *n;
        v->emitName = localName(*n);
        s.targets.push_back(v);
    }
    s.exprs.push_back(expr());
    s.lines.push_back(t_.line);
    check(TkDo);
    static_assert(kHiddenForLocals == 3);
    // Three hidden entries and two names take five slots, so at most 195 locals may be active
    // before the loop.
    s.blocks.push_back(loopBlock({kHidden, kHidden, kHidden, key, value}));
}

void Parser::returnStat(Block& b) {
    Stat* s = arena_.stat(St::Return, t_.line);
    next();
    // A bare `return` leaves exprs empty; it is recognised by the end of the block or a `;`.
    if (!blockFollow(t_.tok) && t_.tok != ';') explist(s->exprs);
    b.stats.push_back(s);
}

void Parser::breakStat(Block& b) {
    // Tested while `break` is still the current token, so the message quotes it.
    if (fs_->loops == 0) error("no loop to break");
    b.stats.push_back(arena_.stat(St::Break, t_.line));
    next();
}

void Parser::doStat(Block& b) {
    int line = t_.line;
    Stat* s = arena_.stat(St::Do, line);
    next();
    // Uses block() and leaves the loop count alone, so a `break` inside `do ... end` still belongs
    // to the loop around it.
    s->blocks.push_back(block());
    s->lines.push_back(t_.line);
    checkMatch(TkEnd, TkDo, line);
    b.stats.push_back(s);
}

}  // namespace lua4::front
