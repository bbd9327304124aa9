-- A small show: a background image, a faded overlay with its own alpha, a capture.
setstarttime(2)
setendtime(12.5)
setmusicstarttime(1)
setclearcolor(0, 0, 64, 255)

loadtexture("colour.png")
loadalphatexture("colour.png", "grey.png")
loadalphatexture("overlay.png", "grey.png")
createcapturetexture("target", 256, 128)

back = layer(0, "colour.png", 5, 6, 1)
start(0, back)
stop(10, back)
clear(back, 1, 1)
setimagepos(0, back, 320, 240)
setimagepos(10, back, 400, 240)

front = layer(0, "overlay.png")
start(5, front)
start(8, front)
stop(9, front)
setimagecolor(5, front, 255, 255, 255, 0)

print("layers", back, front)
