#pragma once
// The rules that tie the output image format to the loaded raster.
#include <string>

namespace orv {

// The four output formats of the tiles, in list order.
extern const char* const kOutputFormats[4]; // "GIF", "JPEG", "PNG", "GTiff"

// Tile file extension of a format ("JPEG" -> "jpg"); empty for any other text.
std::string tileExtension(const std::string& format);

struct FormatChoice {
    std::string format;  // the format after the rules
    std::string message; // shown when the choice was replaced with a reason
};

// A one-band raster cannot be JPEG (it becomes GTiff); GIF only suits one
// band (otherwise it becomes JPEG, with a message). bands is the caption.
FormatChoice applyFormatRules(const std::string& format, const std::string& bands);

struct TransparencyChoice {
    bool checked = false;   // the box after the rules
    std::string message;    // "This type of raster can not be transparent!"
    std::string pngWarning; // the source is no PNG
    bool forcePng = false;  // the format becomes PNG and is locked
};

// The Preserve Transparency rules for a click that leaves the box at
// `checked`. rasterfile is the loaded raster's path (empty: none).
TransparencyChoice applyTransparencyRules(bool checked, const std::string& bands, const std::string& rasterfile);

} // namespace orv
