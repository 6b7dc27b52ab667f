#pragma once
// The tile export of a raster job: the raster (warped first into an Imagine
// intermediate when the job reprojects; cut to the job's crop window first
// when it has one) is cut into a grid of tiles of the job's tile size, every tile full size, the last column and row moved
// inward to end at the raster's edge. Tiles are named
// "<base>_<column>_<row>.<ext>", counted from 1, each with its world file,
// and land in the input's "Output" folder.
#include "workbench/batch/rasterbatch.h"

#include <string>
#include <vector>

namespace orv::wb {

// Left edges of the columns (or top edges of the rows) of a grid over a
// size of `size` pixels cut into pieces of `tile` (> 0) pixels.
std::vector<int> tileOrigins(int size, int tile);

// "<base>_<column>_<row>.<ext>"
std::string tileName(const std::string& base, int column, int row, const std::string& ext);

// The band and type choice and the creation options of every tile line.
struct TileOptions {
    BandChoice choice;
    bool compress = false;  // GTiff: LZW
};
TileOptions tileOptions(const RasterJobInput& job, int bands);

JobResult exportTiles(const RasterJobInput& job, const ReplaceCheck& mayReplace = {});

} // namespace orv::wb
