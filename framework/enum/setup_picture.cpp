/*
 * Computes the dialog's picture pixel by pixel from plain formulas, with no image file. Each pixel
 * starts as a sky gradient, gets the sun or its glow, and may then be covered by a ridge.
 */
#include "framework/enum/setup_picture.h"

#include <algorithm>
#include <cmath>

namespace {

// Clamping comes first because the glow can push a channel above 1, and converting a float too
// large for a byte is undefined. 0.5 becomes 128.
std::uint8_t toByte(float v) {
    return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
}

}  // namespace

// A dusk sky over rolling ridges with interference rings for a sun: cheap to compute, and
// recognisable at a glance as the player's own.
void makeSetupPicture(std::uint8_t* rgb) {
    const float w = kSetupPictureWidth, h = kSetupPictureHeight;
    const float sunX = 0.68f * w, sunY = 0.36f * h;
    for (int y = 0; y < kSetupPictureHeight; ++y) {
        for (int x = 0; x < kSetupPictureWidth; ++x) {
            const float u = x / w, v = y / h;
            float r = 0.10f + 0.55f * v, g = 0.05f + 0.20f * v, b = 0.30f - 0.15f * v;
            const float d = std::hypot(x - sunX, y - sunY);
            if (d < 46.0f) {
                // The cosine repeats about every 11.4 pixels, so a radius of 46 holds about four
                // rings.
                const float ring = 0.5f + 0.5f * std::cos(d * 0.55f);
                r = 1.0f;
                g = 0.55f + 0.35f * ring;
                b = 0.20f * ring;
            } else {
                const float glow = 30.0f / (d + 1.0f);
                r += glow * 0.9f;
                g += glow * 0.45f;
            }
            const float ridge1 = 0.70f + 0.06f * std::sin(u * 9.0f) + 0.03f * std::sin(u * 23.0f);
            const float ridge2 = 0.82f + 0.05f * std::sin(u * 5.0f + 1.3f);
            // The lower ridge is tested first, so it hides the one behind it where both cover a
            // pixel.
            if (v > ridge2) {
                r = 0.04f; g = 0.02f; b = 0.08f;
            } else if (v > ridge1) {
                const float t = (v - ridge1) * 6.0f;
                r = 0.25f - 0.15f * t; g = 0.08f; b = 0.22f - 0.1f * t;
            }
            std::uint8_t* p = rgb + (y * kSetupPictureWidth + x) * 3;
            p[0] = toByte(r);
            p[1] = toByte(g);
            p[2] = toByte(b);
        }
    }
}
