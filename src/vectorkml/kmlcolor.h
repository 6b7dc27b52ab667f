#pragma once
#include <cstdint>
#include <string>

namespace orv {
// KML colour aabbggrr in upper-case hex: alpha = opacity percent x 255 / 100
// rounded half to even, then blue, green, red of the RGB colour.
std::string KmlColor(int red, int green, int blue, double opacityPercent);

// The same for a colour as the style dialogs keep it (red in the low byte,
// then green, then blue) and an opacity as its caption text; the text's
// leading number counts (C locale), no number counts as 0.
std::string KmlColor(std::uint32_t colour, const std::string& opacityText);
} // namespace orv
