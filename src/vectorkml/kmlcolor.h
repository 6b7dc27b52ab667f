#pragma once
#include <string>

namespace orv {
// KML colour aabbggrr in upper-case hex: alpha = opacity percent x 255 / 100
// rounded half to even, then blue, green, red of the RGB colour.
std::string KmlColor(int red, int green, int blue, double opacityPercent);
} // namespace orv
