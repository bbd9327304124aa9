// tonumber's conversion in bases other than 10: C's strtoul with a 32-bit unsigned long, as
// on the system scripts were written for (leading blanks, a sign, "0x" in base 16, saturation
// at 4294967295, a minus negating modulo 2^32), plus 4.0's rule that only blanks may follow.
#pragma once

namespace lua4::host {

bool parseUnsigned(const char* s, int base, double& out);

}  // namespace lua4::host
