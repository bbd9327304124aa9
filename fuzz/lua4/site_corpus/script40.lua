-- A show script that leans on 4.0: upvalues, table for, comparisons as 1 or nil.
setstarttime(0)
setendtime(10)
images = {"colour.png"; count = 3}
loadtexture(images[1])
layers = {}
i = 1
while i <= images.count do
  layers[i] = layer(0, images[1])
  i = i + 1
end
function keyer(l) return function(t, x) setimagepos(t, %l, x, 240) end end
for k, l in layers do
  start(k, l)
  local key = keyer(l)
  key(0, 100 * k)
  key(5, 200 * k)
  clear(l, k > 1, 1)
end
print("layers " .. getn(layers) .. ", third at " .. 1/3)
print(1 < 2, not 1)
