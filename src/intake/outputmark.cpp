#include "outputmark.h"
#include "common/paths.h"

#include <cpl_error.h>
#include <gdal.h>

#include <cstdio>

namespace orv {

namespace {

// The name the reprojection's outputs have always carried; translated
// outputs carry the same item, so that one test serves every output.
const char* kMarkerKey = "ORV_WARPED_FROM";

struct Dataset {
    GDALDatasetH h = nullptr;
    Dataset(const std::string& path, GDALAccess access) {
        GDALAllRegister();
        CPLPushErrorHandler(CPLQuietErrorHandler);
        h = GDALOpen(path.c_str(), access);
        CPLPopErrorHandler();
    }
    ~Dataset() {
        if (h) GDALClose(h);
    }
    Dataset(const Dataset&) = delete;
    Dataset& operator=(const Dataset&) = delete;
};

} // namespace

bool carriesOutputMark(const std::string& path) {
    Dataset ds(path, GA_ReadOnly);
    return ds.h && GDALGetMetadataItem(ds.h, kMarkerKey, nullptr) != nullptr;
}

bool markOutput(const std::string& path, const std::string& source) {
    Dataset ds(path, GA_Update);
    if (!ds.h) return false;
    return GDALSetMetadataItem(ds.h, kMarkerKey, source.c_str(), nullptr) == CE_None;
}

void removeOutput(const std::string& path) {
    std::remove(path.c_str());
    std::remove((path + ".aux.xml").c_str());
}

std::string makeWayForOutput(const std::string& path, const std::vector<std::string>& companions) {
    auto notOurs = [](const std::string& f) {
        return "The file " + f +
               " already exists and was not made by this program. Please move or rename it and try again.";
    };
    if (!FileExists(path)) {
        for (const std::string& c : companions)
            if (FileExists(c)) return notOurs(c);
        return {};
    }
    if (!carriesOutputMark(path)) return notOurs(path);
    removeOutput(path);
    if (FileExists(path)) return "Unable to replace " + path + ".";
    return {};
}

} // namespace orv
