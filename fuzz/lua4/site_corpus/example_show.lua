-- The example show: image layers, a grid warp and a captured picture over a
-- synthesised loop, and a flash on every beat of the music.
-- Every texture and the music are made at build time by examples/generator.

IMAGE, CAPTURE, MUGLU = 0, 3, 4
BEGIN, END = 0, 1
ZERO, ONE = 1, 2
SRCCOLOR, INVSRCCOLOR = 3, 4
SRCALPHA, INVSRCALPHA = 5, 6

setstarttime(0)
setendtime(24)
setmusicstarttime(0)
setclearcolor(12, 6, 28, 255)

loadmusic("data/music.ogg")
loadtexture("backdrop.png")
loadtexture("disc.png")
loadtexture("tile.png")
loadalphatexture("logo.png", "logo_alpha.png")
loadtexture("grid.png")
createcapturetexture("panel", 256, 256)

-- Backdrop: opaque, stretched over the whole virtual screen, slowly breathing.
bg = layer(IMAGE, "backdrop.png", ONE, ZERO, 1)
start(0, bg)
stop(24, bg)
clear(bg, 1, 1)
setimagescale(0, bg, 2.5, 1.875)
setimagescale(12, bg, 2.8, 2.1)
setimagescale(24, bg, 2.5, 1.875)
setimagecolor(0, bg, 40, 40, 70, 255)
setimagecolor(4, bg, 160, 140, 200, 255)
setimagecolor(20, bg, 160, 140, 200, 255)
setimagecolor(24, bg, 0, 0, 0, 255)

-- A grid of glowing lines added over the backdrop and warped: two centres run
-- on closed curves (one turn every 2 pi seconds from the interval's start) and
-- pull the picture toward them. Drawn before the clear at 10 s, which wipes it.
w = layer(MUGLU, "grid.png", ONE, ONE, 1)
start(3, w)
stop(21, w)
setmugluradius1(3, w, 0.02, 0.02)
setmugluradius1(8, w, 0.12, 0.12)
setmugluradius2(3, w, 0.02, 0.02)
setmugluradius2(8, w, 0.08, 0.1)
setmuglutrackradius1(3, w, 0.3, 0.6)
setmuglutrackradius1(15, w, 0.2, 0.8)
setmuglutrackoffset2(3, w, 0.3, 0.5)
setmuglutrackoffset2(21, w, 0.6, 0.5)

-- A ring of discs turning about the centre: the pivot puts each disc's corner
-- away from the point it turns about. Additive blending.
for i = 0, 5 do
  local d = layer(IMAGE, "disc.png", ONE, ONE, 1)
  start(1, d)
  stop(23, d)
  setimagepivot(0, d, 80, -32)
  setimagerot(0, d, i * 60)
  setimagerot(23, d, i * 60 + 720)
  setimagecolor(0, d, 0, 0, 0, 255)
  setimagecolor(3, d, 60 + i * 30, 120, 255 - i * 30, 255)
  setimagecolor(21, d, 255, 80 + i * 20, 40, 255)
  setimagecolor(23, d, 0, 0, 0, 255)
end

-- A tile that appears twice, with a gap between its intervals: it spins and
-- stretches along the screen's x axis, half transparent.
t = layer(IMAGE, "tile.png", SRCALPHA, INVSRCALPHA, 0)
start(2, t)
stop(8, t)
start(12, t)
stop(20, t)
setimagepos(0, t, 120, 360)
setimagepos(20, t, 520, 120)
setimagerot(0, t, 0)
setimagerot(20, t, 360)
setimagescale(0, t, 1, 1)
setimagescale(10, t, 2.5, 1)
setimagescale(20, t, 1, 1)
setimagecolor(0, t, 255, 255, 255, 128)

-- A quarter second where a layer that draws nothing visible (blend zero, one)
-- clears the target to the clear colour.
f = layer(IMAGE, "tile.png", ZERO, ONE, 1)
start(10, f)
stop(10.25, f)
clear(f, 1, 0)

-- The logo, its alpha taken from a second image, fading in and out.
l = layer(IMAGE, "logo.png", SRCALPHA, INVSRCALPHA, 1)
start(6, l)
stop(22, l)
setimagepos(0, l, 320, 240)
setimagecolor(6, l, 255, 255, 255, 0)
setimagecolor(9, l, 255, 255, 255, 255)
setimagecolor(19, l, 255, 255, 255, 255)
setimagecolor(22, l, 255, 255, 255, 0)
setimagescale(6, l, 0.5, 0.5)
setimagescale(22, l, 1.5, 1.5)

-- The scene: a chrome cube and its instance turning about a dummy with a glowing
-- satellite, a glass pane, a two-sided leaf, an alpha-mapped sign and a waving flag,
-- under a point and a spot light, seen through the camera "main". The scene runs at
-- 30 frames per second and loops every 10 seconds; it pauses for the quarter second of
-- clear and starts its animation again after it. Fog rolls in towards the end.
SCENE = 2
loady3d("scene.y3d")
s = layer(SCENE, "scene.y3d", "main", 30, 0, 1, 1000)
start(4, s)
stop(10, s)
clear(s, 0, 1)
start(10.25, s)
stop(22, s)
clear(s, 0, 1)
setfogdensity(14, s, 0)
setfogdensity(15, s, 1)
setfogstart(0, s, 90)
setfogend(0, s, 400)
setfogend(20, s, 160)
setfogcolor(0, s, 0.05, 0.02, 0.11, 1)

-- A picture drawn into the capture texture "panel" (256 x 256; the virtual
-- screen maps onto it while it is the target): the backdrop, cleared first, and
-- a tile spinning on it. The end marker switches back to the screen, and a last
-- image layer shows the panel turned and growing in the lower right corner,
-- fading in and out.
cb = layer(CAPTURE, "panel", BEGIN)
start(12, cb)
stop(23, cb)
pb = layer(IMAGE, "backdrop.png", ONE, ZERO, 1)
start(12, pb)
stop(23, pb)
clear(pb, 1, 1)
setimagescale(0, pb, 2.5, 1.875)
pt = layer(IMAGE, "tile.png", ONE, ZERO, 1)
start(12, pt)
stop(23, pt)
setimagescale(0, pt, 3, 4)
setimagerot(12, pt, 0)
setimagerot(23, pt, 720)
ce = layer(CAPTURE, "panel", END)
start(12, ce)
stop(23, ce)
p = layer(IMAGE, "panel", SRCALPHA, INVSRCALPHA, 1)
start(12, p)
stop(23, p)
setimagepos(0, p, 500, 360)
setimagerot(12, p, -30)
setimagerot(23, p, 30)
setimagescale(12, p, 0.3, 0.3)
setimagescale(16, p, 0.7, 0.7)
setimagescale(23, p, 0.55, 0.55)
setimagecolor(12, p, 255, 255, 255, 0)
setimagecolor(13, p, 255, 255, 255, 255)
setimagecolor(21, p, 255, 255, 255, 255)
setimagecolor(23, p, 255, 255, 255, 0)

-- A disc in the upper left corner that flashes on every beat of the music, brighter
-- and larger on the first beat of each bar. data/beats.lua is written at build time
-- by demo-beats from the music; its times are music time. The music (8 s) loops and
-- starts at the music start time, so a beat at music time b of the r-th time round
-- is at show time b + r * MUSICLENGTH - MUSICSTART. It pauses for the quarter second
-- of clear, like the scene.
MUSICSTART, MUSICLENGTH = 0, 8
dofile("data/beats.lua")
isbar = {}
for i = 1, getn(bars) do isbar[bars[i]] = 1 end
b = layer(IMAGE, "disc.png", ONE, ONE, 1)
start(0, b)
stop(10, b)
start(10.25, b)
stop(24, b)
setimagepos(0, b, 80, 70)
setimagecolor(0, b, 0, 0, 0, 255)
for r = 0, 2 do
  for i = 1, getn(beats) do
    local t = beats[i] + r * MUSICLENGTH - MUSICSTART
    local size, glow = 0.45, 150
    if isbar[beats[i]] then size, glow = 0.6, 255 end
    setimagecolor(t - 0.01, b, 0, 0, 0, 255)
    setimagecolor(t, b, glow, glow * 0.8, glow * 0.4, 255)
    setimagecolor(t + 0.25, b, 0, 0, 0, 255)
    setimagescale(t - 0.01, b, 0.35, 0.35)
    setimagescale(t, b, size, size)
    setimagescale(t + 0.25, b, 0.35, 0.35)
  end
end
