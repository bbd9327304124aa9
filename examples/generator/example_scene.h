// The example show's scene, written with the scene writer: a hierarchy turning about a
// dummy, a camera with a target and keys, a point and a spot light, textured, transparent,
// additive, two-sided, reflective and alpha-mapped materials, an instance and a morph mesh.
#pragma once
#include <cstdint>
#include <vector>

std::vector<std::uint8_t> buildExampleScene();
