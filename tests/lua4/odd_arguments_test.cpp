// Every library function called with every combination of awkward arguments (NaN, infinities,
// huge magnitudes, wrong types) either works or raises an error: no crash, no undefined
// behaviour (the sanitizer build checks), and the state stays usable.
#include "tests/lua4/harness.h"

namespace lua4test {
namespace {

TEST_F(HostTest, LibraryFunctionsSurviveOddArguments) {
    const char* script = R"(
-- fresh tables for every call: the functions under test may change them
function value(i)
  local v = {nil, 0, -1, 2.5, 1e300, -1e300, 0/0, 1/0, -1/0, '', '12', 'zz', {}, {3, 1, 2},
             function(a, b) return a end}
  return v[i]
end
count = 15
names = {'tostring', 'tonumber', 'type', 'next', 'rawget', 'rawset', 'getglobal', 'setglobal',
         'error', 'assert', 'collectgarbage', 'dofile', 'dostring', 'call', 'getn', 'tinsert',
         'tremove', 'foreach', 'foreachi', 'sort', 'abs', 'sin', 'cos', 'tan', 'asin', 'acos',
         'atan', 'atan2', 'ceil', 'floor', 'mod', 'frexp', 'ldexp', 'sqrt', 'min', 'max', 'log',
         'log10', 'exp', 'deg', 'rad', 'random', 'randomseed'}
three = {tinsert = 1, rawset = 1, call = 1, random = 1, min = 1, max = 1}
calls = 0
function try(f, args)
  calls = calls + 1
  call(f, args, 'x', nil)
end
i = 1
while i <= getn(names) do
  local name = names[i]
  local f = getglobal(name)
  try(f, {n = 0})
  local a = 1
  while a <= count do
    try(f, {value(a); n = 1})
    local b = 1
    while b <= count do
      try(f, {value(a), value(b); n = 2})
      if three[name] then
        local c = 1
        while c <= count do
          try(f, {value(a), value(b), value(c); n = 3})
          c = c + 1
        end
      end
      b = b + 1
    end
    a = a + 1
  end
  i = i + 1
end
print('alive', calls)
)";
    Output o = run(script);
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(o.out, "alive\t30613\n");
}

}  // namespace
}  // namespace lua4test
