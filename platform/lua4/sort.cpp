// sort(t [, lt]): 4.0's quicksort (median of three, smaller half first), so that elements
// that compare equal end up where 4.0 puts them.
#include "platform/lua4/libcheck.h"

namespace lua4::host {

namespace {

using Index = long long;

void get(lua_State* L, Index i) {
    lua_pushnumber(L, static_cast<double>(i));
    lua_rawget(L, 1);
}

// t[i] = top, t[j] = the value below it; both popped.
void set2(lua_State* L, Index i, Index j) {
    lua_pushnumber(L, static_cast<double>(i));
    lua_insert(L, -2);
    lua_rawset(L, 1);
    lua_pushnumber(L, static_cast<double>(j));
    lua_insert(L, -2);
    lua_rawset(L, 1);
}

// Is the value at a less than the one at b (both negative indices)?
bool less(lua_State* L, int a, int b) {
    if (lua_isnil(L, 2)) return lua_lessthan(L, a, b);
    lua_pushvalue(L, 2);
    lua_pushvalue(L, a - 1);
    lua_pushvalue(L, b - 2);
    lua_call(L, 2, 1);
    bool result = lua_toboolean(L, -1);
    lua_pop(L, 1);
    return result;
}

// Orders a[l], a[(l+u)/2], a[u]; returns false when the range has no more than three.
bool medianOfThree(lua_State* L, Index l, Index u) {
    get(L, l);
    get(L, u);
    if (less(L, -1, -2))
        set2(L, l, u);
    else
        lua_pop(L, 2);
    if (u - l == 1) return false;
    Index i = (l + u) / 2;
    get(L, i);
    get(L, l);
    if (less(L, -2, -1)) {
        set2(L, i, l);
    } else {
        lua_pop(L, 1);
        get(L, u);
        if (less(L, -1, -2))
            set2(L, i, u);
        else
            lua_pop(L, 2);
    }
    return u - l != 2;
}

// Splits a[l..u] around the pivot a[(l+u)/2]; returns its final index.
Index partition(lua_State* L, Index l, Index u) {
    get(L, (l + u) / 2);
    lua_pushvalue(L, -1);
    get(L, u - 1);
    set2(L, (l + u) / 2, u - 1);
    Index i = l, j = u - 1;
    for (;;) {
        while (get(L, ++i), less(L, -1, -2)) {
            if (i > u) raise(L, "invalid order function for sorting");
            lua_pop(L, 1);
        }
        while (get(L, --j), less(L, -3, -1)) {
            if (j < l) raise(L, "invalid order function for sorting");
            lua_pop(L, 1);
        }
        if (j < i) {
            lua_pop(L, 3);
            break;
        }
        set2(L, i, j);
    }
    get(L, u - 1);
    get(L, i);
    set2(L, u - 1, i);
    return i;
}

void auxSort(lua_State* L, Index l, Index u) {
    while (l < u) {
        if (!medianOfThree(L, l, u)) return;
        Index p = partition(L, l, u);
        Index j, i;
        if (p - l < u - p) {
            j = l;
            i = p - 1;
            l = p + 1;
        } else {
            j = p + 1;
            i = u;
            u = p - 1;
        }
        auxSort(L, j, i);
    }
}

}  // namespace

int tableSort(lua_State* L) {
    checkType(L, 1, LUA_TTABLE);
    int n = getn(L, 1);
    if (n > 1) {
        if (!lua_isnone(L, 2)) checkType(L, 2, LUA_TFUNCTION);
        lua_settop(L, 2);
        auxSort(L, 1, n);
    }
    return 0;
}

}  // namespace lua4::host
