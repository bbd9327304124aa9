// The 4.0 mathematical library, as globals, with angles in degrees.
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/lua4/host.h"
#include "platform/lua4/libcheck.h"
#include "platform/lua4/runtime/runtime.h"

namespace lua4::host {

namespace {

constexpr int kNumberTag = 2;
constexpr double kPi = 3.14159265358979323846;
constexpr double kRadiansPerDegree = kPi / 180.0;

// The trigonometric functions convert on the way in, so 90 degrees become about 1.5708; their
// inverses pass the result through fromRad.
double toRad(double a) { return a * kRadiansPerDegree; }
double fromRad(double a) { return a / kRadiansPerDegree; }

int push(lua_State* L, double n) {
    lua_pushnumber(L, n);
    return 1;
}

int mathAbs(lua_State* L) { return push(L, std::fabs(checkNumber(L, 1))); }
int mathSin(lua_State* L) { return push(L, std::sin(toRad(checkNumber(L, 1)))); }
int mathCos(lua_State* L) { return push(L, std::cos(toRad(checkNumber(L, 1)))); }
int mathTan(lua_State* L) { return push(L, std::tan(toRad(checkNumber(L, 1)))); }
int mathAsin(lua_State* L) { return push(L, fromRad(std::asin(checkNumber(L, 1)))); }
int mathAcos(lua_State* L) { return push(L, fromRad(std::acos(checkNumber(L, 1)))); }
int mathAtan(lua_State* L) { return push(L, fromRad(std::atan(checkNumber(L, 1)))); }
int mathAtan2(lua_State* L) {
    // Argument 1 is read first because C++ leaves the evaluation order of call arguments open;
    // with both bad, the error names argument 1.
    double y = checkNumber(L, 1);
    return push(L, fromRad(std::atan2(y, checkNumber(L, 2))));
}
int mathCeil(lua_State* L) { return push(L, std::ceil(checkNumber(L, 1))); }
int mathFloor(lua_State* L) { return push(L, std::floor(checkNumber(L, 1))); }
int mathMod(lua_State* L) {
    double a = checkNumber(L, 1);
    // The result takes the sign of a: mod(-5, 3) is -2, where 5.1's % operator gives 1.
    return push(L, std::fmod(a, checkNumber(L, 2)));
}
int mathSqrt(lua_State* L) { return push(L, std::sqrt(checkNumber(L, 1))); }
int mathLog(lua_State* L) { return push(L, std::log(checkNumber(L, 1))); }
int mathLog10(lua_State* L) { return push(L, std::log10(checkNumber(L, 1))); }
int mathExp(lua_State* L) { return push(L, std::exp(checkNumber(L, 1))); }
int mathDeg(lua_State* L) { return push(L, fromRad(checkNumber(L, 1))); }
int mathRad(lua_State* L) { return push(L, toRad(checkNumber(L, 1))); }

// Returns two values, mantissa then exponent: frexp(8) gives 0.5 and 4, as 0.5 * 2^4 is 8.
int mathFrexp(lua_State* L) {
    int e = 0;
    lua_pushnumber(L, std::frexp(checkNumber(L, 1), &e));
    lua_pushnumber(L, e);
    return 2;
}

int mathLdexp(lua_State* L) {
    double m = checkNumber(L, 1);
    // checkInt cuts the exponent toward zero, so ldexp(0.5, 4.9) is 0.5 * 2^4 = 8.
    return push(L, std::ldexp(m, checkInt(L, 2)));
}

int mathMin(lua_State* L) {
    int n = lua_gettop(L);
    // An empty call fails here, so best always starts from a real argument. A NaN in first place
    // stays the result, since no comparison with it holds; a later NaN is passed over.
    double best = checkNumber(L, 1);
    for (int i = 2; i <= n; ++i) {
        double d = checkNumber(L, i);
        if (d < best) best = d;
    }
    return push(L, best);
}

int mathMax(lua_State* L) {
    int n = lua_gettop(L);
    double best = checkNumber(L, 1);
    for (int i = 2; i <= n; ++i) {
        double d = checkNumber(L, i);
        if (d > best) best = d;
    }
    return push(L, best);
}

// The number tag's "pow" method, the only meaning `^` has: called as pow(a, b, "pow").
int mathPow(lua_State* L) {
    // Numeric strings pass this check and are converted below. The message spells out the name
    // pow, where argError would ask call information for it.
    for (int i = 1; i <= 2; ++i) {
        if (lua_isnumber(L, i)) continue;
        char message[80];
        std::snprintf(message, sizeof message, "bad argument #%d to `pow' (number expected, got %.8s)", i,
                      lua_type(L, i) == LUA_TNONE ? "no value" : luaL_typename(L, i));
        raise(L, message);
    }
    return push(L, std::pow(lua_tonumber(L, 1), lua_tonumber(L, 2)));
}

// 4.0 draws from C's rand; the modulo keeps r below 1.
int mathRandom(lua_State* L) {
    // The remainder lies between 0 and RAND_MAX - 1, so a draw of exactly RAND_MAX becomes 0.
    double r = static_cast<double>(std::rand() % RAND_MAX) / static_cast<double>(RAND_MAX);
    switch (lua_gettop(L)) {
        case 0:
            return push(L, r);
        case 1: {
            int u = checkInt(L, 1);
            if (u < 1) argError(L, 1, "interval is empty");
            // As r is below 1, the result stays within 1 to u: u = 6 and r = 0.5 give floor(3) + 1
            // = 4.
            return push(L, std::floor(r * u) + 1);
        }
        case 2: {
            int l = checkInt(L, 1);
            int u = checkInt(L, 2);
            if (l > u) argError(L, 2, "interval is empty");
            // The width is computed in double because u - l + 1 can overflow int. For l = 3, u = 5
            // and r = 0.9 the result is floor(2.7) + 3 = 5.
            return push(L, std::floor(r * (static_cast<double>(u) - l + 1)) + l);
        }
        default:
            raise(L, "wrong number of arguments");
    }
}

// The seed belongs to C's rand and so to the whole process, not to one lua_State. Fractions are
// dropped, so 1 and 1.9 start the same sequence.
int mathRandomseed(lua_State* L) {
    std::srand(static_cast<unsigned>(checkInt(L, 1)));
    return 0;
}

}  // namespace

void openMath(lua_State* L) {
    static const luaL_Reg functions[] = {
        {"abs", mathAbs},     {"sin", mathSin},     {"cos", mathCos},
        {"tan", mathTan},     {"asin", mathAsin},   {"acos", mathAcos},
        {"atan", mathAtan},   {"atan2", mathAtan2}, {"ceil", mathCeil},
        {"floor", mathFloor}, {"mod", mathMod},     {"frexp", mathFrexp},
        {"ldexp", mathLdexp}, {"sqrt", mathSqrt},   {"min", mathMin},
        {"max", mathMax},     {"log", mathLog},     {"log10", mathLog10},
        {"exp", mathExp},     {"deg", mathDeg},     {"rad", mathRad},
        {"random", mathRandom}, {"randomseed", mathRandomseed}, {nullptr, nullptr},
    };
    for (const luaL_Reg* f = functions; f->name; ++f) lua_register(L, f->name, f->func);
    lua_pushnumber(L, kPi);
    lua_setfield(L, LUA_GLOBALSINDEX, "PI");
    lua4::openRuntime(L);
    // mathPow reaches setTagMethod on the stack; it is not in the table above, so that table gives
    // scripts no global pow.
    lua_pushcfunction(L, mathPow);
    lua4::setTagMethod(L, kNumberTag, "pow");
}

}  // namespace lua4::host
