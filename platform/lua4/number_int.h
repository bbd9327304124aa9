// The one conversion of a Lua number to an integer, for the run-time, the libraries and the
// script functions. 4.0.1 converts with a C cast, which on x86 truncates toward zero and gives
// the "integer indefinite" value INT_MIN for NaN and for anything outside the int range; this
// gives the same results without the cast's undefined behaviour, so the messages match 4.0.1's
// ("-2147483648 is not a valid tag" for settagmethod(1e30, ...)).
#pragma once
#include <climits>

namespace lua4 {

constexpr int numberToInt(double d) {
    if (!(d > -2147483649.0 && d < 2147483648.0)) return INT_MIN;
    return static_cast<int>(d);
}

}  // namespace lua4
