// Statements, blocks and functions of the emitter.
#include "platform/lua4/front/emitter.h"

#include "platform/lua4/helper_names.h"
#include "platform/lua4/front/parser.h"

namespace lua4::front {

void Emitter::at(int line) {
    if (line > line_) {
        out_.append(static_cast<size_t>(line - line_), '\n');
        line_ = line;
    }
}

// The space keeps neighbouring tokens apart: without it the two minus signs of `a - -b` would join
// and start a comment. Code that needs a name right behind `.` or `:` appends to out_ directly.
void Emitter::put(std::string_view text) {
    if (!out_.empty() && out_.back() != '\n') out_ += ' ';
    out_.append(text);
}

// Good for one call per Emitter, since out_ is moved out at the end and line_ is not reset.
std::string Emitter::run(const FuncBody& main, size_t sourceSize, bool sites) {
    out_.reserve(sourceSize * 2 + 256);
    std::string names, fields;
    for (const HelperName& h : kHelpers) {
        names += names.empty() ? "" : ", ";
        names += h.local;
        fields += fields.empty() ? "(true)." : ", (true).";
        fields += h.field;
    }
    put("local " + names + " = " + fields + ";");
    // call() writes `__4k(` for every call with a site id, so a tree holding such ids has to be
    // run with `sites` set, or the name would be read as a global.
    if (sites) put("local __4k = (true).site;");
    block(*main.body);
    at(main.endLine);
    return std::move(out_);
}

void Emitter::block(const Block& b) {
    for (const Stat* s : b.stats) stat(*s);
}

void Emitter::stat(const Stat& s) {
    at(s.line);
    switch (s.kind) {
        case St::Local:
            put("local");
            for (size_t i = 0; i < s.targets.size(); ++i) {
                if (i) put(",");
                putAt(s.targets[i]->line, s.targets[i]->emitName);
            }
            if (!s.exprs.empty()) {
                put("=");
                // explist leaves a final call open, so `local a, b = f()` fills both names.
                explist(s.exprs);
            }
            break;
        case St::Assign: assign(s); break;
        case St::Call: call(*s.call); break;
        case St::If: ifStat(s); break;
        case St::While:
        case St::Repeat:
        case St::NumFor:
        case St::ForIn: loopStat(s); break;
        case St::Function: functionStat(s); break;
        case St::Return:
            put("return");
            returnValues(s.exprs);
            break;
        case St::Break: put("break"); break;
        case St::Do:
            put("do");
            block(*s.blocks[0]);
            putAt(s.lines[0], "end");
            break;
    }
}

// lines[0] is the line of the word after the loop's head or body (`do`, or `until` for Repeat);
// lines[1] is that of `end`, which Repeat does not have.
void Emitter::loopStat(const Stat& s) {
    switch (s.kind) {
        case St::While:
            put("while");
            cond(*s.exprs[0]);
            putAt(s.lines[0], "do");
            block(*s.blocks[0]);
            putAt(s.lines[1], "end");
            return;
        case St::Repeat:
            // 4.0 closes the body's scope before `until`; the inner do-end does so in 5.1.
            put("repeat do");
            block(*s.blocks[0]);
            putAt(s.lines[0], "end until");
            cond(*s.exprs[0]);
            return;
        case St::NumFor:
            put("for");
            put(s.targets[0]->emitName);
            put("=");
            // Two expressions, or three when the script gives a step.
            for (size_t i = 0; i < s.exprs.size(); ++i) {
                if (i) put(",");
                value(*s.exprs[i]);
            }
            putAt(s.lines[0], "do");
            block(*s.blocks[0]);
            putAt(s.lines[1], "end");
            return;
        case St::ForIn:
            put("for");
            put(s.targets[0]->emitName);
            put(",");
            put(s.targets[1]->emitName);
            // 5.1's generic `for` wants an iterator where the script has just a table, so the
            // expression goes through a helper.
            put("in __4f(");
            value(*s.exprs[0]);
            put(")");
            putAt(s.lines[0], "do");
            block(*s.blocks[0]);
            putAt(s.lines[1], "end");
            return;
        default: return;
    }
}

// `lines` holds one entry per `elseif`, then `else` if there is one, then `end`. For
// if/elseif/else that is two conditions, three blocks and three lines: the `elseif` reads
// lines[0], `else` lines[1] (size - 2) and `end` lines[2].
void Emitter::ifStat(const Stat& s) {
    for (size_t i = 0; i < s.exprs.size(); ++i) {
        if (i) at(s.lines[i - 1]);
        put(i ? "elseif" : "if");
        cond(*s.exprs[i]);
        put("then");
        block(*s.blocks[i]);
    }
    if (s.hasElse) {
        putAt(s.lines[s.lines.size() - 2], "else");
        block(*s.blocks.back());
    }
    putAt(s.lines.back(), "end");
}

static bool isSpecialGlobal(const Expr* e) {
    return e->kind == Ex::Global && isSpecialName(e->text);
}

// Globals that 5.1 cannot name (`true = 1`) are set through a helper; with several targets
// the values are first gathered in a table, as an assignment evaluates all of them first.
void Emitter::assign(const Stat& s) {
    bool special = false;
    for (const Expr* t : s.targets) special = special || isSpecialGlobal(t);
    if (!special) {
        for (size_t i = 0; i < s.targets.size(); ++i) {
            if (i) put(",");
            prefix(*s.targets[i]);
        }
        put("=");
        explist(s.exprs);
        return;
    }
    // Only one target with one value takes this short way; `true = 1, f()` goes on to the table
    // below, so that f still runs.
    if (s.targets.size() == 1 && s.exprs.size() == 1) {
        put("__4s(");
        string(s.targets[0]->text);
        put(",");
        value(*s.exprs[0]);
        put(")");
        return;
    }
    // `true, x = 1, 2` becomes `do local __4t = __4p(1, 2) __4s("true", __4t[1]) x = __4t[2] end`.
    // The do-end keeps the temporary out of the rest of the block.
    put("do local __4t = __4p(");
    explist(s.exprs);
    put(")");
    for (size_t i = 0; i < s.targets.size(); ++i) {
        std::string temp = "__4t[" + std::to_string(i + 1) + "]";
        if (isSpecialGlobal(s.targets[i])) {
            put("__4s(");
            string(s.targets[i]->text);
            put(", " + temp + ")");
        } else {
            prefix(*s.targets[i]);
            put("= " + temp);
        }
    }
    put("end");
}

// `function t.f() ... end` goes out as `t.f = function() ... end`; s.call is the target variable
// here, not a call.
void Emitter::functionStat(const Stat& s) {
    if (isSpecialGlobal(s.call)) {
        put("__4s(");
        string(s.call->text);
        put(",");
        function(*s.func);
        put(")");
        return;
    }
    prefix(*s.call);
    put("=");
    function(*s.func);
}

// A function with upvalues is made inside a wrapper called at once with their current
// values: each instantiation freezes the values of that moment, as 4.0 does.
void Emitter::function(const FuncBody& f) {
    at(f.line);
    // With a local y, `function(x) return x + %y end` becomes `(function(p) return function(x)
    // return x + p end end)(y)`, where p stands for u.param. Parameters here and arguments at the
    // end both follow the order of f.upvalues and must keep doing so.
    if (!f.upvalues.empty()) {
        std::string params;
        for (const Upvalue& u : f.upvalues) params += (params.empty() ? "" : ", ") + u.param;
        put("(function(" + params + ") return");
    }
    // f.method is not looked at here, so a method's `self` must already be first in params.
    std::string params;
    for (const std::string& p : f.params) params += (params.empty() ? "" : ", ") + p;
    if (f.vararg) params += params.empty() ? "..." : ", ...";
    put("function(" + params + ")");
    // 4.0 hands the extra arguments over as a table named `arg`, so the body finds them under that
    // name.
    if (f.vararg) put("local arg = __4p(...)");
    block(*f.body);
    putAt(f.endLine, "end");
    if (!f.upvalues.empty()) {
        put("end)(");
        for (size_t i = 0; i < f.upvalues.size(); ++i) {
            if (i) put(",");
            // These are read in the enclosing function's scope. They stay on the line of the
            // closing `end`, even if their own line is earlier, as at() does not go back.
            value(*f.upvalues[i].source);
        }
        put(")");
    }
}

}  // namespace lua4::front
