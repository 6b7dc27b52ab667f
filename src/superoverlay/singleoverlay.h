#pragma once
// The single-overlay writer: a raster under 1999 pixels on both sides is
// shown in Google Earth without a pyramid, as one GroundOverlay. A raster
// not in EPSG 4326, or not north-up (south-up, mirrored, rotated), is first
// reprojected to WGS 84 with gdalwarp, one in 4326
// but not in a TIFF, JPEG, GIF or PNG file translated to GeoTIFF with
// gdal_translate. Either output, "<name>_.tif", carries this program's mark
// naming the raster (intake/outputmark.h). Every file the run writes (the
// document "<name>.kml", the converted raster and its side files) replaces
// a file of that name without a question only when the program made it
// from the same raster; any other is asked about before anything is
// written, and No writes nothing. A failed tool, a missing output or an
// output GDAL cannot read ends the run with a message, the folder as it
// was.
#include "common/runner.h"
#include "intake/outputmark.h"
#include "superoverlay.h"

#include <string>

namespace orv {

struct SingleOverlayInput {
    std::string epsgcode;          // Text1
    std::string projectimage;      // Projectimage: full path of the loaded raster
    std::string projdir;           // its folder, the work folder
    std::string imagename;         // its base name
    std::string bands;             // Label4, " 3"
    double west = 0, north = 0, east = 0, south = 0; // extent captions
    bool openWhenDone = false;     // Check3
    // Asked about a file at the name of the document, the converted raster
    // or its side files that this program did not make from this raster.
    ReplaceQuestion replaceDocument;
    OutputGuard* guard = nullptr;  // the run's guard; none: the writer keeps its own
    // The status line as the run goes, the closing text before the document
    // is opened. None: only the result's status.
    std::function<void(const std::string&)> status;
};

enum class SingleOverlayConversion { None, Reprojected, Translated };

struct SingleOverlayResult {
    bool ok = false;
    std::string message;           // empty when the user kept a file of the document's name
    std::string status;            // the main window's status line afterwards
    SingleOverlayConversion conversion = SingleOverlayConversion::None;
    // The raster the document shows (Projectimage afterwards). After a
    // reprojection the window reopens it and sets Text1 to "4326".
    std::string shownRaster;
    std::string imagename;         // base name afterwards ("name_" after a reprojection)
    std::string document;          // the document written
    GeoBox box;
    std::string opened;            // what was handed to the opener
    RunResult run;                 // the tool run, when one was made
};

// The input from the dataset description (Check3 is the caller's to add).
SingleOverlayInput singleOverlayInputFrom(const DatasetInfo& d);

SingleOverlayResult writeSingleOverlay(const SingleOverlayInput& in);

} // namespace orv
