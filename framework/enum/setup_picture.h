// The picture at the top of the set-up dialog, made in code: 400 x 300 pixels, 24 bits.
#pragma once
#include <cstdint>

#include "framework/enum/setup_dialog.h"

constexpr int kSetupPictureBytes = kSetupPictureWidth * kSetupPictureHeight * 3;

// Fills `rgb` (kSetupPictureBytes, rows top-down, red-green-blue) with the picture.
void makeSetupPicture(std::uint8_t* rgb);
