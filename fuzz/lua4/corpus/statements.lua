#!/usr/bin/lua
-- comment --[[ not a block
local a, b = [[long [[nested]] string]], "esc\65\n\
continued"
repeat local q = 1 until q
while a do a = nil break end
obj = {v = 1}
function obj:m(x) return self.v + x end
print(obj:m(2), obj:m"3", obj:m{4})
do local true = 1 end
true = false
