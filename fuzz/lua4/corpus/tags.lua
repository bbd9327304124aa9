T = newtag()
settagmethod(T, "index", function(t, k) return k end)
settagmethod(T, "add", function(a, b, e) return e end)
settagmethod(tag(nil), "getglobal", function(n) return n end)
a = settag({}, T)
b = a.x .. (a + 1) .. undefined
old = globals({})
globals(old)
