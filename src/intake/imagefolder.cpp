/*
 * Lists the images of a folder and examines them one by one, stopping at the first that is
 * refused. Loadf writes each image's description into the shared info as text, and the check reads
 * the numbers back from those texts. The info passed in is therefore overwritten with every image.
 * The size flags are set only after the whole list has passed.
 */
#include "imagefolder.h"

#include "common/numtext.h"
#include "common/paths.h"
#include "common/runner.h"

#include <cpl_error.h>
#include <gdal.h>

#include <algorithm>
#include <dirent.h>

namespace orv {

// The listing filters by its own array of endings, so a change here has to be made there too.
const char* const kImagePattern = "*.jpg;*.jp2;*.png;*.tif;*.gif;*.img";

std::vector<std::string> listFolderImages(const std::string& folder) {
    static const char* exts[] = {".jpg", ".jp2", ".png", ".tif", ".gif", ".img"};
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return names;
    while (dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        // The shortest name that can match is one character and a four-character ending; this also
        // keeps the substr start below from wrapping.
        if (name.size() < 5) continue;
        const std::string tail = toLower(name.substr(name.size() - 4));
        if (std::find_if(std::begin(exts), std::end(exts), [&](const char* x) { return tail == x; }) ==
            std::end(exts))
            continue;
        if (FileExists(joinPath(folder, name))) names.push_back(name);
    }
    ::closedir(dir);
    // readdir gives no fixed order; sorting makes it repeatable which image comes last and sets
    // the size flags.
    std::sort(names.begin(), names.end());
    return names;
}

bool Loadf(const std::string& path, DatasetInfo& info) {
    GDALAllRegister();
    CPLPushErrorHandler(CPLQuietErrorHandler);
    GDALDatasetH ds = GDALOpen(path.c_str(), GA_ReadOnly);
    CPLPopErrorHandler();
    // Emptied before the result of the open is tested, so a failed open leaves no values of the
    // previous image behind.
    info.pixelx = info.pixely = info.datum = info.projection = info.projcs = info.geogcs = "";
    info.xmin = info.ymax = info.xmax = info.ymin = info.xsize = info.ysize = info.bands = "";
    info.namesFromPicker = false;
    if (!ds) return false;
    info.xsize = wholeText(GDALGetRasterXSize(ds));
    info.ysize = wholeText(GDALGetRasterYSize(ds));
    info.bands = blankWholeText(GDALGetRasterCount(ds));
    double t[6] = {0, 1, 0, 0, 0, 1};
    // GDAL itself says whether the image is georeferenced: a west edge on
    // the prime meridian (x = 0) is a valid corner.
    const bool georef = GDALGetGeoTransform(ds, t) == CE_None;
    info.xmin = blankRealText(t[0]);
    info.ymax = blankRealText(t[3]);
    info.pixelx = blankRealText(t[1]);
    // The row step is negative in a north-up raster, so -0.5 is shown as " 0.5".
    info.pixely = blankRealText(-1 * t[5]);
    GDALClose(ds);
    pumpEvents();
    // An image that opens but has no geotransform also gives false, and the folder check then
    // refuses it with the same message as an unreadable one.
    return georef && t[1] != 0 && t[5] != 0;
}

DirCheckResult checkFolderImages(const std::string& folder, const std::vector<std::string>& images,
                                 DatasetInfo& info, const ConfirmFn& confirm) {
    DirCheckResult r;
    r.images = images;
    if (images.empty()) return r;
    for (const auto& name : images) {
        const std::string p = joinPath(folder, name);
        if (!Loadf(p, info)) {
            r.message = "Image (" + p + ") can not be loaded. Please remove it from the folder and try again!";
            return r;
        }
        const double north = VbVal(info.ymax), west = VbVal(info.xmin);
        // Only the upper-left corner is tested, and the limits themselves pass. A northing of
        // 5000000 leads to the question.
        if (north < -90 || north > 90 || west < -180 || west > 180) {
            const std::string q = "The raster image " + p +
                                  " is not in the 'Geodetic Lat/Lon' System ORV will attempt to Tranform it "
                                  "Do you want to continue?";
            // A missing confirm function counts as a no. The message stays empty then, so result 0
            // alone tells of the stop.
            if (!confirm || !confirm(q)) return r;
        }
        // Only an image small on both sides is refused: 1024 x 500 passes.
        if (VbVal(info.xsize) < 1024 && VbVal(info.ysize) < 1024) {
            r.message = "The raster image " + p +
                        " is smaller then the minimum acceptable image size (1024x1024 pixels), please remove "
                        "it from the folder.";
            return r;
        }
    }
    r.result = 1;
    const double w = VbVal(info.xsize), h = VbVal(info.ysize);
    // A last image of 2048 x 2048 sets sizeclass 0 and pyr2048 to 1, the other two flags to 0.
    if (w == h && (w == 4096 || w == 2048 || w == 1024)) {
        info.sizeclass = 0;
        info.pyr4096 = w == 4096;
        info.pyr2048 = w == 2048;
        info.pyr1024 = w == 1024;
    } else {
        info.sizeclass = 1;
    }
    return r;
}

DirCheckResult getdirinfo(const std::string& folder, DatasetInfo& info, const ConfirmFn& confirm) {
    return checkFolderImages(folder, listFolderImages(folder), info, confirm);
}

} // namespace orv
