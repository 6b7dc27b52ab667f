#pragma once
// The raster tab's job queue, without widgets: one row per queued raster
// with its output, coordinate systems, target format, tile size and crop
// window, and the checks of the add and of the per-row updates. Every row
// keeps the description of its own input as it was opened at the add, so a
// row is always checked against its own raster, never against whatever was
// opened last elsewhere in the window.
#include "catalogue/catalogue.h"
#include "intake/datasetinfo.h"
#include "intake/inputlists.h"
#include "workbench/batch/batchjob.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace orv {

struct RasterJob {
    std::string input;                          // List14: full path
    std::string output;                         // List13: file, or "<folder>/Output/" for a tiled job
    std::string sourceEpsg, targetEpsg;         // List10, List11
    std::string width, height;                  // List21, List22 (pixels)
    std::string tileWidth = "0", tileHeight = "0"; // List23, List24; "0": not tiled
    std::string driver, int16, ext, terrian, warp; // List12, Tint16, Textenson, Terrianlist, Warplist
    std::string sourceId;                       // SourceID: key of the input's format in table Raster
    std::string bands;                          // SBand, without blanks
    CropWindow crop;                            // CropCheck .. CropYmax
    DatasetInfo source;                         // the input as opened at the add
    wb::OutputConsent agreed;                   // existing outputs the user agreed to have written over
    bool tiled() const { return tileWidth != "0"; }
};

struct RasterQueue {
    std::vector<RasterJob> jobs;
    int ivalo = -1;           // the current row; may name no row after a remove or clear
    std::string Projectimage; // the raster added last
    DatasetInfo lastAdded;    // its description

    RasterJob* current();     // nullptr when ivalo names no row
    // Removes a row and leaves no row current, so no later update can land
    // on the row that moved into its place; false when the row does not
    // exist.
    bool remove(int row);
    void clear();             // ivalo and the last added raster stay
};

// Texts of the tile frame.
struct TileBoxes {
    bool on = false;    // Check1
    std::string width;  // Twidth
    std::string height; // Theight
    // "In METERS" (Option2 index 1): the sizes are read from the map-unit
    // boxes and turned into pixels with the row's own pixel size.
    bool mapUnits = false;
    std::string unitsX; // Text6
    std::string unitsY; // Text7
};

// The tile size in pixels for a raster: the pixel boxes as they are, or the
// map-unit boxes divided by the raster's pixel size (empty when that cannot
// be computed, which the checks then report as a missing size).
TileBoxes tilesInPixels(const TileBoxes& t, const DatasetInfo& raster);

// What the add reads of the tab and the picker.
struct RasterAddOptions {
    std::string sourceName, targetName; // Label2, Label4
    std::string sourceEpsg, targetEpsg; // Text4, Text5
    int formatIndex = -1;               // position chosen in Combo4
    TileBoxes tiles;
    bool cropOn = false;                // Check2
    RasterCropBoxes crop;
};

extern const char* const kErrorLoadingImage;    // "Error Loading image..."
extern const char* const kErrorLoadingRaster;   // "Error Loading raster file..."
extern const char* const kTileValuesInvalid;    // the add's tile refusal
extern const char* const kEnterTiles;           // "Please enter the tiles Parameters!"
extern const char* const kCropNeedsSameCrs;
extern const char* const kElevationNeedsOneBand;
// The refusal of a raster whose format has no row in the catalogue.
std::string rasterFormatUnknownText(const std::string& path, const std::string& driver);

// The message that stops an add before any file is chosen; empty to go on.
std::string rasterAddPrecondition(const RasterAddOptions& o, const std::vector<RasterFormatRow>& formats);

// The key of the input's format in table Raster: the row of the driver
// that opened the file (the extension decides between rows of one driver),
// the dialog's filter key only when the driver has no row.
int inputFormatKey(const std::string& driver, const std::string& path, int filterKey,
                   const std::vector<RasterFormatRow>& all);

// The tile size check of a raster of W x H pixels: both sizes whole numbers
// above 0 and below nine tenths of the raster. Empty when it passes,
// otherwise `invalid`, or kEnterTiles for an empty box.
std::string tileSizeRefusal(const TileBoxes& t, double W, double H, const char* invalid);

// The tiles of a row with a crop window are cut from that window: the same
// check against the window's size in pixels. Empty when the tiles or the
// crop are off, or the tiles fit; otherwise `invalid` followed by the two
// sizes.
std::string tilesInCropRefusal(const TileBoxes& t, const CropWindow& crop, const DatasetInfo& raster,
                               const char* invalid);

struct RasterAddResult {
    bool added = false;
    bool opened = false;        // GDAL opened the file: the preview can run
    bool startEnabled = false;  // the run button is enabled from here on
    bool describedPanel = false; // `panel` describes the new raster
    DatasetInfo panel;
    std::string refusal;        // why nothing was appended (empty: no message)
    std::vector<std::string> warnings; // shown; the add went on
    std::string statlab;        // status line text, empty to keep it
};

// Everything of the add after the file was chosen. `confirm` asks the
// overwrite question (true for Yes) when files of the row's output exist
// (rasterOutputsExisting); the row keeps the consent. Nothing is deleted
// here, the run replaces outputs. filterKey is the 1-based key of the
// dialog's filter.
RasterAddResult addRasterJob(RasterQueue& q, const std::string& path, int filterKey, const RasterAddOptions& o,
                             const std::vector<RasterFormatRow>& formats, const Catalogue& cat,
                             const std::function<bool(const std::string&)>& confirm);

// Per-row updates of the current row. stored: something was written;
// untick: the frame's check box is unticked afterwards.
struct RowUpdate {
    bool stored = false;
    bool untick = false;
    std::string message;
};

// The tile frame's Update. A tiled row stores the sizes and its output
// folder; an untiled row "0", "0" and its output file with the row's own
// extension.
RowUpdate updateRowTiles(RasterQueue& q, const TileBoxes& t);

// The crop frame's Update, checked against the row's own raster.
RowUpdate updateRowCrop(RasterQueue& q, bool cropOn, const RasterCropBoxes& b);

// The coordinate systems chosen now into the current row; the status line
// text, or empty when nothing was stored.
std::string updateRowCrs(RasterQueue& q, const std::string& sourceEpsg, const std::string& targetEpsg);

// Calc and Calc2: a tile size in map units from pixels (pixel size times
// pixels) and back (whole pixels, rounded down); nullopt when a box is
// empty or the result cannot be computed, so the box keeps its text.
std::optional<std::string> mapUnitsFromPixels(const std::string& pixels, const std::string& pixelSize);
std::optional<std::string> pixelsFromMapUnits(const std::string& units, const std::string& pixelSize);

// The existing files in "Output" that a row would write over: the result
// file with its world file and ".aux.xml" or, for a tiled row, every
// "<base>_<column>_<row>" tile with its world file and ".aux.xml".
std::vector<std::string> rasterOutputsExisting(const std::string& input, bool tiled, const std::string& ext);

// The record of the tiles a tiled job of input delivered into its "Output"
// folder: the file ".orv-tiles-<base>" there, a first line and then the name
// of each file delivered, one a line. The record is written only where
// none stands or over an earlier record (false, and nothing written, when
// a file or folder of another kind bears its name).
std::string tileRecordPath(const std::string& input);
bool writeTileRecord(const std::string& input, const std::vector<std::string>& names);

// The earlier tile set of input in its "Output" folder, all in `removed`:
// the files its record names, and the files that only look like its tiles
// (rasterOutputsExisting for the extension ext), which are `unrecorded` too.
wb::Replacement earlierTileSet(const std::string& input, const std::string& ext);

// The output of a row: "<folder>/Output/" when tiled, else
// "<folder>/Output/<base>.<ext>".
std::string rasterJobOutput(const std::string& input, bool tiled, const std::string& ext);

} // namespace orv
