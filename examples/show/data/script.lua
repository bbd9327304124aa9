-- The example show: image layers over a synthesised loop.
-- Every texture and the music are made at build time by examples/generator.

IMAGE = 0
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
