x = 1 < 2 and 'a' or 'b'
y = not x or nil and 3
if not (x == y) and x ~= nil then z = x .. y .. 1/3 end
print(true, false, a < b == c)
