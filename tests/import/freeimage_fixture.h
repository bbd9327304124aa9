// Image files written by FreeImage for the importer's tests (kinds no simpler writer makes).
#pragma once
#include <string>

namespace importtest {

// A 2 x 2 OpenEXR file in floating-point RGBA: top row red and green, bottom row blue and
// white (components 0 or 1).
std::string exrFile();

}  // namespace importtest
