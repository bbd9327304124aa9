local t = {1, 2; n = 2}
function f(a, ...)
  local b = a
  return function(c) %b.x = c return %b, %print, arg.n end
end
for k, v in t do s = k .. v end
for i = 1, 10, 2 do t[i] = -i ^ 2 ^ -1 end
