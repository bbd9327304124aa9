x = 2 ^ 3 ^ 0.5 print(x, "2" ^ 3, -0, -(0), - -x)
print(1 <= 2, 2 >= 1 > 0, "a" > "b", not (1 >= 2))
function two() return 1, 2 end
function f(n) if n > 0 then return f(n - 1) end return two() end
print(f(3), (two()))
print(call(function() return nil ^ 2 end, {}, "x"))
print(dostring("return 1 <= 'a'"))
