-- keys the studio writes back: plain numbers, computed ones, a loop, an assignment
logo = layer(0)   -- the logo
start(0,logo) setimagepos( 1 ,logo,  10,20 )  setimagepos(2, logo, 30, -40) -- two
	setimagescale(0.5, logo, 1e0, -2)
local t = 4
setimagecolor(t + 1, logo, 255, 255, 255, -0)
for i = 1, 3 do setimagepos(i * 2, logo, i, %t) end
function flash(at) setimagecolor(at, logo, 1, 1, 1, 1) end
flash(8)
stop(16, logo)
