/*
 * Turns a colour and an opacity into KML's hex text, with the packed-colour form unpacking its
 * bytes and handing them to the form that formats.
 */
#include "kmlcolor.h"
#include "common/numtext.h"

#include <algorithm>
#include <cstdio>

namespace orv {
std::string KmlColor(int red, int green, int blue, double opacityPercent) {
    // Red 255, 0, 0 at 50 percent gives 127.5, rounded to 128, so "800000FF".
    int a = static_cast<int>(VbRound(opacityPercent * 255.0 / 100.0));
    auto clamp = [](int v) { return std::clamp(v, 0, 255); };
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02X%02X%02X%02X", clamp(a), clamp(blue), clamp(green), clamp(red));
    return buf;
}

std::string KmlColor(std::uint32_t colour, const std::string& opacityText) {
    return KmlColor(static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                    static_cast<int>((colour >> 16) & 0xFF), VbVal(opacityText));
}
} // namespace orv
