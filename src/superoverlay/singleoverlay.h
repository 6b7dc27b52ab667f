#pragma once
// The single overlay of a small raster: the raster is brought into a form
// Google Earth drapes (reprojected to geographic WGS 84 with gdalwarp, or
// translated to GeoTIFF with gdal_translate when its file type is not one
// Google Earth reads), and one KML 2.1 document with one Region and one
// GroundOverlay of the whole raster is written beside it.
#include "common/runner.h"

#include <functional>
#include <string>

namespace orv {

struct SingleOverlayInput {
    std::string epsgcode;           // Text1; exactly "4326" is WGS 84
    std::string bands;              // Label4 (" 3")
    std::string projdir;            // folder of the raster, work folder
    std::string imagename;          // base name
    std::string completerfilename;  // file name with extension
    std::string Projectimage;       // full path of the raster
    double north = 0, south = 0, east = 0, west = 0;  // extent captions
    bool openWhenDone = false;      // Check3
};

enum class SingleOverlayConversion { None, Reproject, Translate };

// The conversion the raster needs, by its code and file extension.
SingleOverlayConversion singleOverlayConversion(const std::string& epsgcode, const std::string& completerfilename);

// The tool command of the conversion (empty program for None); its output
// is imagename + "_.tif" in projdir.
ToolCommand singleOverlayCommand(const SingleOverlayInput& in, SingleOverlayConversion c);

// The lines of the document (CR LF ends).
std::string singleOverlayKml(const std::string& name, const std::string& rasterPath, double north, double south,
                             double east, double west);

struct SingleOverlayResult {
    bool ok = false;
    std::string message;        // failure text for a message box
    std::string status;         // status line afterwards
    SingleOverlayConversion conversion = SingleOverlayConversion::None;
    std::string shown;          // the raster the document shows (Projectimage afterwards)
    std::string document;       // the document written
    std::string opened;         // handed to the opener
};

// Opens the converted raster as the loaded dataset after a reprojection and
// gives back the description it now holds (imagename, projdir and the
// extent); false when it could not be opened.
using SingleOverlayReopen = std::function<bool(const std::string& path, SingleOverlayInput& updated)>;

// The writer. A failed tool run, a missing output or a failed reopen ends
// it with a message and no document.
SingleOverlayResult Command32_Click(const SingleOverlayInput& in, const SingleOverlayReopen& reopen);

} // namespace orv
