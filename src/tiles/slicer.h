#pragma once
// The slicer: a raster that is not a square of 1024, 2048 or 4096 pixels
// is cut into square chunks of the largest of these sizes that fits its
// smaller side, in a chunk folder beside it; the chunks are then checked
// and cut as a folder of pyramids, and the writer runs over them. Several
// rasters of one folder share a chunk folder: a run replaces only the
// files of its own raster's chunks, and the others' pyramids stay whole.
#include "intake/datasetinfo.h"
#include "intake/imagefolder.h"
#include "intake/outputmark.h"
#include "tiles/pyramid.h"

#include <functional>
#include <string>
#include <vector>

namespace orv {

struct SliceJob {
    std::string Projectimage; // the loaded raster
    std::string xsize, ysize; // Label1, Label2
    std::string projname;     // empty: "MyProject"
    TileOutput out;           // format, extension, transparency, band count (Label4)
};

using PyramidCutter = std::function<CutResult(int size, const CutJob&, const CutHooks&)>;

struct SliceHooks {
    CutHooks cut;          // the writer and the status line
    ConfirmFn confirm;     // the folder check's question for non-geographic chunks
    PyramidCutter cutter;  // none: the cutter of the chunk size (cutPyramid)
    // Asked, before anything is cut, about a file of the user's at the root
    // document's name (cutLoadedRaster); without an answer it stays.
    ReplaceQuestion replaceDocument;
    // The run's guard: the chunk folder is kept as it was until the run
    // succeeds. None: the slicer keeps its own.
    OutputGuard* guard = nullptr;
};

struct ChunkWindow {
    int col = 0, row = 0; // from 1, columns from the left, rows from the top
    int x = 0, y = 0;     // top-left pixel in the source
    std::string name;     // file name in the chunk folder
};

// Chunk size for a raster of w x h pixels: 4096, 2048, 1024, or 0 when a
// side is below 1024.
int chunkSize(int w, int h);
// The grid of S x S windows covering w x h; the last column and row start
// at w - S and h - S.
std::vector<ChunkWindow> chunkGrid(int w, int h, int s, const std::string& imagename, const std::string& ext);

struct SliceResult {
    bool ok = false;
    std::string message;   // failure text for a message box; empty on success
    std::string statlab;
    std::string projname;  // as used ("MyProject" when it was empty)
    std::string tilesdirr; // the chunk folder
    int chunksize = 0;
    std::vector<ChunkWindow> chunks;
    TileOutput out;        // "GTiff" for a one-band source not cut to PNG
    CutResult cut;         // what the cutter of the chunk size returned
};

extern const char* const kTooSmallToSlice;
// The file that marks a chunk folder as made by the slicer; no other
// folder of a chunk folder's name is written into. It lists, one line per
// raster sliced into the folder, the raster's base name, its path and the
// base names of its chunks: the files of a chunk are the ones named after
// it (its image, tiles, pieces, documents and their side files).
extern const char* const kChunkFolderMark;

// described, when given, receives the description of the chunks that the
// folder check leaves (as the main window shows it).
SliceResult Command3_Click(const SliceJob& job, const SliceHooks& hooks, DatasetInfo* described = nullptr);

} // namespace orv
