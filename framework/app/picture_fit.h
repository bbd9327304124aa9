// Where a picture of a fixed aspect lies in a frame of another size: as large as fits and
// centred, with bars left and right (pillarbox) or above and below (letterbox).
#pragma once

struct PictureBox {
    unsigned x = 0, y = 0, width = 0, height = 0;
};

// The box of a picture of aspect showWidth:showHeight in a width x height frame; the whole
// frame with `stretch` (or without an aspect).
inline PictureBox fitPicture(unsigned width, unsigned height, unsigned showWidth, unsigned showHeight,
                             bool stretch = false) {
    if (stretch || !showWidth || !showHeight) return {0, 0, width, height};
    // Compared in whole numbers: width / height against showWidth / showHeight.
    const unsigned long long wide = 1ull * width * showHeight, tall = 1ull * height * showWidth;
    PictureBox box{0, 0, width, height};
    if (wide > tall)
        box.width = static_cast<unsigned>((1ull * height * showWidth + showHeight / 2) / showHeight);
    else if (wide < tall)
        box.height = static_cast<unsigned>((1ull * width * showHeight + showWidth / 2) / showWidth);
    box.x = (width - box.width) / 2;
    box.y = (height - box.height) / 2;
    return box;
}
