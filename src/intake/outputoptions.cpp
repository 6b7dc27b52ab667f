/*
 * Settles an output format and a transparency box against the band caption and the raster's path,
 * using plain functions without shared state. Each returns the adjusted choice with any text to
 * show, and leaves showing it to the caller.
 */
#include "outputoptions.h"
#include "common/numtext.h"

namespace orv {

const char* const kOutputFormats[4] = {"GIF", "JPEG", "PNG", "GTiff"};

std::string tileExtension(const std::string& format) {
    if (format == "GIF") return "gif";
    if (format == "JPEG") return "jpg";
    if (format == "PNG") return "png";
    if (format == "GTiff") return "tif";
    return "";
}

FormatChoice applyFormatRules(const std::string& format, const std::string& bands) {
    FormatChoice c{format, ""};
    if (VbVal(bands) == 1) {
        // This swap sets no message; a caller can tell it only by comparing the returned format
        // with the one it passed.
        if (format == "JPEG") c.format = "GTiff";
    } else if (format == "GIF") {
        c.message = "GIF Format supports 1 band files only!";
        c.format = "JPEG";
    }
    return c;
}

TransparencyChoice applyTransparencyRules(bool checked, const std::string& bands, const std::string& rasterfile) {
    TransparencyChoice t;
    t.checked = checked;
    if (VbVal(bands) == 1) {
        t.checked = false;
        t.message = "This type of raster can not be transparent!";
    }
    if (!rasterfile.empty() && toLower(rasterfile).find(".png") == std::string::npos)
        t.pngWarning = "The source Raster file must be in PNG format to Preserve the Transparency. Please check the "
                       "Transparency Section in the Help!";
    // Taken after the one-band rule, so a one-band raster does not force PNG even when the click
    // checked the box.
    t.forcePng = t.checked;
    return t;
}

} // namespace orv
