settagmethod(tag(nil), "gettable", function(t, k) return k end)
settagmethod(tag(nil), "concat", function(a, b) return "" end)
settagmethod(tag(1), "function", function(f, a) return f + a end)
V = newtag() W = newtag()
settagmethod(V, "lt", function(a, b) return 1 end) copytagmethods(W, V)
x = settag({}, V) < settag({}, W)
n = 5 print(undefined.field, n(1), "a" .. undefined, x)
function f(...) local t = {n = arg.n; arg[1], arg[2]} return t, %n end
