#pragma once
// What a tool run was asked to write, and the check that it did: every
// image is there, GDAL can open it, and it has the size asked for. A tool
// that exits 0 without writing (or writing an empty file) is caught here
// before anything links to its output.
#include "common/runner.h"

#include <string>
#include <vector>

namespace orv {

struct ExpectedImage {
    std::string tool;  // the program that was to write it
    std::string path;  // its last argument
    int width = 0, height = 0; // from "-outsize W H"; 0: any size
};

ExpectedImage expectedOutput(const ToolCommand& c);

// The first problem in the order given, or "" when every image is good.
// The images are opened side by side.
std::string checkWrittenImages(const std::vector<ExpectedImage>& images);

} // namespace orv
