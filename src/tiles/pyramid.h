#pragma once
// The tile pyramid: folders, marker files, tile names and the three cutters
// (1024, 2048, 4096) that fill it with 256 x 256 tiles through gdal_translate.
// Plain C++ taking a snapshot of the main window's state; the super-overlay
// writer plugs in as a callback that runs once the tiles exist.
#include <functional>
#include <string>
#include <vector>

namespace orv {

// Folders of the pyramid being cut.
struct PyramidPaths {
    std::string root4096;  // R of a 4096 pyramid
    std::string root2048;  // R of a 2048 pyramid; the Tgroup2 folder during a 4096 cut
    std::string group1dir; // R/Tgroup1; the root of a lone 1024 pyramid
    std::string sub1dir;   // R/Tgroup1/Sgroup1
    std::string sub2dir;   // R/Tgroup1/Sgroup2 (a lone 1024 pyramid: = sub1dir)
};

// The output image options.
struct TileOutput {
    std::string format = "JPEG"; // Combo2: "GIF", "JPEG", "PNG", "GTiff"
    std::string ext = "jpg";     // Combo2ext
    bool transparent = false;    // Check4 "Preserve Transparency"
    std::string bands;           // Label4, band count as the caption holds it (" 3")
};

// The tile name of a source's base name and its quadrant digits
// (0 north-west, 1 north-east, 2 south-west, 3 south-east).
std::string QuadPath(const std::string& base, const std::vector<int>& digits);

// Base name b of a listed image: the name before the first place where "."
// and its lower-case extension occur in the lower-cased name.
std::string tileBaseName(const std::string& fileName);

// Whether tiles in this format can be cut from a raster of this band
// count; the refusal text, or "" when they can.
std::string tileFormatProblem(const std::string& format, const std::string& bandsText);

// Images of one folder run whose tile names would overwrite each other
// (equal base names, or "pic" beside "pic_1"); the refusal text or "".
std::string tileNameCollision(const std::vector<std::string>& images, int levels);

// The refusal of tile names too long for the pyramid's folders: the
// deepest tile of `base` (with the side file GDAL may write beside it)
// below root, naming it; empty when every name fits.
std::string tileNameProblem(const std::string& root, const std::string& base, int levels, const std::string& ext);

// What the super-overlay writer is given once the tiles of a run exist.
struct PyramidWriteRequest {
    int size = 0;            // 1024, 2048 or 4096
    bool singlemode = true;  // the loaded raster; false: a folder of images
    std::string root;        // R
    PyramidPaths paths;
    std::string tileExt;     // as written into R/Tgroup1.txt
    std::vector<std::string> images; // folder mode: the source images in R
    bool deleteImages = false;       // folder mode: the images are the slicer's own chunks
};
struct WriteOutcome {
    bool ok = false;
    std::string message; // failure text for a message box
    std::string statlab; // status line after the writer
};
using PyramidWriter = std::function<WriteOutcome(const PyramidWriteRequest&)>;

using StatusFn = std::function<void(const std::string&)>;

struct CutHooks {
    PyramidWriter writer; // none: the run ends after the tiles
    StatusFn status;      // status line texts
};

// The state a cutter works on.
struct CutJob {
    bool singlemode = true;
    // The loaded raster (single-image mode).
    std::string Projectimage, projdir, imagename;
    // Folder mode: the images in the root folder to cut (the File1 list).
    std::vector<std::string> images;
    bool deleteImages = false; // passed on to the writer
    PyramidPaths paths;        // the root of the size is set by the caller
    TileOutput out;
};

struct CutResult {
    bool ok = false;
    std::string message;  // failure text for a message box; empty on success
    std::string statlab;  // status line at the end
    PyramidPaths paths;   // as the cutter left them
    TileOutput out;       // "PNG"/"png" when transparency was asked for
    std::string tilebase, fileext; // of the last image cut
    int toolRuns = 0;     // gdal_translate runs made
};

// The cutters. Each cuts the loaded raster (singlemode) or every image of
// job.images in the root folder, checks every tool run, removes its
// intermediate pieces and then calls hooks.writer; a failure stops the run
// before the writer and is reported in the result.
CutResult Command22_Click(const CutJob& job, const CutHooks& hooks);  // 2048, root = paths.root2048
CutResult Command2_Click(const CutJob& job, const CutHooks& hooks);   // 1024, root = paths.group1dir
CutResult Command20_Click(const CutJob& job, const CutHooks& hooks);  // 4096, root = paths.root4096

// The cutter of a pyramid size.
CutResult cutPyramid(int size, const CutJob& job, const CutHooks& hooks);

} // namespace orv
