#pragma once
// Synthetic tile pyramids for the writer tests: the folders the cutters
// make, "Tgroup1.txt" and one small generated tile per node, named by its
// quadrant path, optionally georeferenced (world file) with the extent of
// the source window the path names.
#include <string>
#include <vector>

namespace sotest {

struct Extent {
    double north = 0, south = 0, east = 0, west = 0;
};

struct TestPyramid {
    int size = 2048;          // 1024, 2048 or 4096
    std::string root;         // R
    std::string base;         // base name of the source
    Extent top;               // the source's extent
    std::string ext = "jpg";  // written into Tgroup1.txt
    std::string fileExt;      // extension of the tile files (default: ext)
    bool georef = true;       // tiles get world files
};

int levelsOf(int size);
// Folder of the tiles of one level, from the cutters' layout.
std::string tileFolder(int size, const std::string& R, int level);
// Every folder below R that a cutter makes, kml folders included.
void makeFolders(int size, const std::string& R);
// Tgroup1.txt and every tile of one source.
void makeTiles(const TestPyramid& pyr);
// The tile of a path of tile digits (0 to 3).
std::string tilePath(const TestPyramid& pyr, const std::vector<int>& tileDigits);
// The extent of the source window that a path of tile digits names.
Extent windowExtent(const Extent& top, const std::vector<int>& tileDigits);

// A source chunk image of edge x edge pixels with a world file beside it
// (written by GDAL: lines 5 and 6 hold the centre of the upper-left pixel).
void makeChunk(const std::string& path, int edge, double west, double north, double pixel);
// The extent GDAL reads for a georeferenced image.
Extent gdalExtent(const std::string& path);

} // namespace sotest
