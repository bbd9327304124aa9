/*
 * Rewrites error texts by matching their fixed 5.1 wording and copying the pieces into a
 * luaL_Buffer, whose finished string is left on the Lua stack. Run-time messages from the virtual
 * machine are tried as type errors, then as unnamed concatenations, and otherwise only have their
 * quotes changed. Syntax messages are taken apart into line, text and token and put together in a
 * new order.
 */
#include "platform/lua4/reword.h"

#include <cstdio>
#include <lua.hpp>

namespace lua4::host {

namespace {

void add(luaL_Buffer& b, std::string_view s) { luaL_addlstring(&b, s.data(), s.size()); }

// An apostrophe inside a word, as in can't, follows a letter and so opens nothing.
bool opensQuote(std::string_view s, size_t i) {
    return s[i] == '\'' && (i == 0 || s[i - 1] == ' ' || s[i - 1] == '(');
}

// 'x' becomes `x' wherever a quote opens a quoted word.
void addRequoted(luaL_Buffer& b, std::string_view s) {
    size_t i = 0;
    while (i < s.size()) {
        size_t close;
        // Without a closing quote the character is copied as it stands.
        if (opensQuote(s, i) && (close = s.find('\'', i + 1)) != std::string_view::npos) {
            luaL_addchar(&b, '`');
            add(b, s.substr(i + 1, close - i));
            i = close + 1;
        } else {
            luaL_addchar(&b, s[i++]);
        }
    }
}

struct Operation {
    std::string_view in, out;
};
constexpr Operation kOperations[] = {
    {"call ", "call "},
    {"index ", "index "},
    {"perform arithmetic on ", "perform arithmetic on "},
    {"concatenate ", "concat "},
};

// "attempt to OP KIND 'NAME' (a TYPE value)". 4.0 names only globals, locals and fields
// (a method is a field to it); an upvalue, or a field under a key that is not a name ("?"),
// goes unnamed.
bool addTypeError(luaL_Buffer& b, std::string_view s) {
    // Each return of false comes before the first add, so the caller can still hand the same
    // buffer to addConcatUnnamed.
    constexpr std::string_view lead = "attempt to ";
    if (s.substr(0, lead.size()) != lead) return false;
    s.remove_prefix(lead.size());
    for (const Operation& op : kOperations) {
        if (s.substr(0, op.in.size()) != op.in) continue;
        std::string_view rest = s.substr(op.in.size());
        size_t open = rest.find(" '");
        // The last match is taken, so a name that itself contains this text is not cut short.
        size_t value = rest.rfind("' (a ");
        if (open == std::string_view::npos || value == std::string_view::npos || value <= open)
            return false;
        std::string_view kind = rest.substr(0, open);
        std::string_view name = rest.substr(open + 2, value - open - 2);
        std::string_view type = rest.substr(value + 2);  // "(a TYPE value)"
        if (type.size() < 2) return false;
        add(b, lead);
        add(b, op.out);
        // Dropping the parentheses turns "index upvalue 'x' (a nil value)" into "index a nil
        // value".
        if (kind == "upvalue" || name == "?") {
            add(b, type.substr(1, type.size() - 2));
            return true;
        }
        add(b, kind == "method" ? "field" : kind);
        add(b, " `");
        add(b, name);
        add(b, "' ");
        add(b, type);
        return true;
    }
    return false;
}

void addConcatUnnamed(luaL_Buffer& b, std::string_view s) {
    constexpr std::string_view from = "attempt to concatenate ";
    if (s.substr(0, from.size()) == from) {
        add(b, "attempt to concat ");
        add(b, s.substr(from.size()));
    } else {
        addRequoted(b, s);
    }
}

// Messages of 5.1's own API functions that 4.0 words differently.
constexpr Operation kLibraryTexts[] = {
    {"invalid key to 'next'", "invalid key for `next'"},
};

}  // namespace

void pushReworded(lua_State* L, std::string_view message, bool fromVm) {
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    if (fromVm) {
        if (!addTypeError(b, message)) addConcatUnnamed(b, message);
    } else {
        std::string_view text = message;
        // Only an exact match of the whole message is replaced.
        for (const Operation& t : kLibraryTexts)
            if (message == t.in) text = t.out;
        add(b, text);
    }
    luaL_pushresult(&b);
}

void pushSyntaxReworded(lua_State* L, std::string_view message, std::string_view chunk) {
    int line = 0;
    if (message.substr(0, chunk.size()) == chunk && message.size() > chunk.size() &&
        message[chunk.size()] == ':') {
        std::string_view rest = message.substr(chunk.size() + 1);
        size_t colon = rest.find(": ");
        if (colon != std::string_view::npos) {
            for (char c : rest.substr(0, colon)) line = c >= '0' && c <= '9' ? line * 10 + (c - '0') : line;
            message = rest.substr(colon + 2);
        }
    }
    std::string_view token;
    size_t near = message.rfind(" near '");
    if (near != std::string_view::npos && message.back() == '\'') {
        // The 8 is the seven characters of the searched text plus the closing quote. When no token
        // is found, the output shows an empty pair of quotes.
        token = message.substr(near + 7, message.size() - near - 8);
        message = message.substr(0, near);
    }
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    addRequoted(b, message);
    add(b, ";\n  last token read: `");
    add(b, token);
    char tail[32];
    std::snprintf(tail, sizeof tail, "' at line %d in ", line);
    add(b, tail);
    add(b, chunk);
    luaL_pushresult(&b);
}

}  // namespace lua4::host
