#pragma once
// The super-overlay writers: once a tile pyramid of 1024, 2048 or 4096
// pixels has been cut, they write its KML 2.1 documents (a root document and
// one document per tile node, each with its Region, Lod, child links and tile
// overlay) and open the root document when asked.
//
// The cutters call one of the three entry points with a snapshot of the main
// window's state. Everything is checked before the first document is
// written (the tile extension file, the kml folders, every world file, every
// tile); the root document is written last and whole, so a failed run never
// leaves a root document behind nor reports success.
#include "intake/datasetinfo.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace orv {

struct SuperOverlayInput {
    // true: the loaded raster (pyramid root projdir/imagename, extent below);
    // false: every image of the folder `root` (the slicer's chunks), each
    // with its world file beside it.
    bool singlemode = true;
    std::string root;          // pyramid root R in folder mode
    std::string projdir;       // folder of the loaded raster; the root document goes there
    std::string imagename;     // base name of the loaded raster; root document name
    std::string source;        // the loaded raster, named in the root document's mark
    // Extent of the loaded raster in degrees (single mode).
    double west = 0, north = 0, east = 0, south = 0;
    std::string quality = "LOW";   // Combo4: exactly "HIGH" is high quality
    bool webHosting = false;       // Check1
    std::string webAddress;        // Text11
    bool openWhenDone = false;     // Check3
    // The status line as the run goes: the writing, then the closing text
    // before the root document is opened. None: only the result's status.
    std::function<void(const std::string&)> status;
    // Folder mode: the file names (no folder) of the source images in R, in
    // order. When not given, R is listed (jpg, jp2, png, tif, gif, img, any
    // case, sorted by name). Listed images are deleted with their ".wld"
    // world files after the documents are written.
    std::optional<std::vector<std::string>> images;
};

struct GeoBox {
    double west = 180, south = 90, east = -180, north = -90; // empty box
};

// The refusal of an extent that cannot be one in degrees (not finite, empty, or a
// latitude beyond the poles, as a raster without georeferencing given the
// code 4326 has); empty when the box is usable. what names the dataset.
std::string degreeBoxRefusal(const GeoBox& box, const std::string& what);

struct SuperOverlayResult {
    bool ok = false;
    std::string message;       // the status text on success, the failure otherwise
    std::string status;        // the main window's status line afterwards
    std::string rootDocument;  // the root document written (empty after a failure)
    std::string opened;        // what was handed to the opener (empty when nothing)
    GeoBox runningBox;         // the box over all source images
    int nodeDocuments = 0;     // node documents written
    std::vector<std::string> deleted; // folder mode: intermediate images removed
};

// The loaded raster's part of the input, from the dataset description:
// projdir, imagename and the extent captions read as numbers. The caller
// adds the mode, root, quality and the options of the main window.
SuperOverlayInput superOverlayInputFrom(const DatasetInfo& d);

SuperOverlayResult writeSuperOverlay1024(const SuperOverlayInput& in);
SuperOverlayResult writeSuperOverlay2048(const SuperOverlayInput& in);
SuperOverlayResult writeSuperOverlay4096(const SuperOverlayInput& in);

// Which of the three writers a pyramid size calls (0 for any other size).
using SuperOverlayWriter = SuperOverlayResult (*)(const SuperOverlayInput&);
SuperOverlayWriter superOverlayWriterFor(int pyramidSize);

// The mode test of the 4096 cutter and writer: a single image when no chunk
// folder is set and the loaded raster's folder, path and name are known.
bool singleModeFor4096(const std::string& tilesdirr, const std::string& projdir,
                       const std::string& projectimage, const std::string& imagename);

// An href for a local path: XML is escaped by the caller; here only the
// characters that would end or alter a URL path ("%", "#", "?") are encoded.
std::string hrefFromPath(const std::string& path);

} // namespace orv
