#pragma once
// Image-folder mode: the check of a folder of images before the cutters run
// over it (each image opens, is georeferenced, lies in geographic
// coordinates or the user agrees, and is large enough), and the size flags
// that pick the cutter.
#include "intake/datasetinfo.h"

#include <functional>
#include <string>
#include <vector>

namespace orv {

// Patterns of the image lists of folder mode.
extern const char* const kImagePattern; // "*.jpg;*.jp2;*.png;*.tif;*.gif;*.img"

// The file names (no folder) in folder that match the image patterns, case
// ignored, sorted by name. Empty when the folder cannot be read.
std::vector<std::string> listFolderImages(const std::string& folder);

// Opens one image and writes its size, bands, upper-left corner and pixel
// sizes into info (the other description fields are emptied). True when it
// opened and GDAL reports a geotransform with non-zero pixel sizes.
bool Loadf(const std::string& path, DatasetInfo& info);

// Asked for an image whose upper-left corner is outside the geographic
// range; true goes on with it.
using ConfirmFn = std::function<bool(const std::string& question)>;

struct DirCheckResult {
    int result = 0;                  // 1: every image accepted
    std::string message;             // refusal text; empty when none
    std::vector<std::string> images; // the images looked at (the File1 list)
};

// Checks the given images of folder in order; on 1 sets the size flags
// from the last image. The description describes the last image examined.
DirCheckResult checkFolderImages(const std::string& folder, const std::vector<std::string>& images,
                                 DatasetInfo& info, const ConfirmFn& confirm);

// The same over every image the folder lists.
DirCheckResult getdirinfo(const std::string& folder, DatasetInfo& info, const ConfirmFn& confirm);

} // namespace orv
