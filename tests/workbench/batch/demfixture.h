#pragma once
// Small generated DEMs for the DEM tab's tests, and feature counts read
// back with ogrinfo.
#include "testutil.h"
#include "workbench/batch/demcontour.h"

#include <cpl_conv.h>
#include <gdal.h>
#include <ogr_srs_api.h>

#include <cmath>
#include <string>
#include <vector>

namespace demtest {

struct DemSpec {
    int width = 100, height = 80, bands = 1;
    int epsg = 32633;                 // 0: no coordinate system
    GDALDataType type = GDT_Float32;
    bool hasNoData = false;
    double noData = 0;
    bool voids = false;               // a block of no-data pixels in the middle of the hill
};

// A new GeoTIFF of 10 m pixels, west 500000, north 5000000, in the system
// epsg (0: none), for the caller to fill and close.
inline GDALDatasetH createDem(const std::string& path, int width, int height, int bands, GDALDataType type,
                              int epsg = 32633) {
    GDALAllRegister();
    GDALDatasetH ds = GDALCreate(GDALGetDriverByName("GTiff"), path.c_str(), width, height, bands, type, nullptr);
    double gt[6] = {500000, 10, 0, 5000000, 0, -10};
    GDALSetGeoTransform(ds, gt);
    if (epsg) {
        OGRSpatialReferenceH srs = OSRNewSpatialReference(nullptr);
        OSRImportFromEPSG(srs, epsg);
        char* wkt = nullptr;
        OSRExportToWkt(srs, &wkt);
        GDALSetProjection(ds, wkt);
        CPLFree(wkt);
        OSRDestroySpatialReference(srs);
    }
    return ds;
}

// A hill of about 50 to 1250 m on a tilted plane, 10 m pixels, west 500000,
// north 5000000.
inline void makeDem(const std::string& path, const DemSpec& s = {}) {
    GDALDatasetH ds = createDem(path, s.width, s.height, s.bands, s.type, s.epsg);
    std::vector<double> v(static_cast<size_t>(s.width) * s.height);
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x) {
            double z = 50 + 900 * std::exp(-((x - 50.0) * (x - 50) + (y - 40.0) * (y - 40)) / 800) + 3 * x;
            if (s.voids && x >= 40 && x < 60 && y >= 30 && y < 50) z = s.noData;
            if (s.voids && x < 5) z = s.noData; // a void along the west edge
            v[static_cast<size_t>(y) * s.width + x] = z;
        }
    for (int b = 1; b <= s.bands; ++b) {
        GDALRasterBandH band = GDALGetRasterBand(ds, b);
        if (s.hasNoData) GDALSetRasterNoDataValue(band, s.noData);
        CPLErr e = GDALRasterIO(band, GF_Write, 0, 0, s.width, s.height, v.data(), s.width, s.height, GDT_Float64, 0, 0);
        (void)e;
    }
    GDALClose(ds);
}

// Total features of every layer of a vector dataset, as ogrinfo reports
// them; -1 when ogrinfo fails.
inline long featureCount(const std::string& path) {
    std::string out;
    if (orvtest::runProgram({"ogrinfo", "-ro", "-so", "-al", path}, &out) != 0) return -1;
    long total = 0;
    const std::string key = "Feature Count: ";
    for (size_t p = out.find(key); p != std::string::npos; p = out.find(key, p + 1))
        total += std::stol(out.substr(p + key.size()));
    return total;
}

// gdal_contour run directly with these arguments into out; its feature count.
inline long directCount(const std::vector<std::string>& args, const std::string& dem, const std::string& out) {
    std::vector<std::string> argv = {"gdal_contour"};
    argv.insert(argv.end(), args.begin(), args.end());
    argv.push_back(dem);
    argv.push_back(out);
    std::string log;
    if (orvtest::runProgram(argv, &log) != 0) return -1;
    return featureCount(out);
}

// The DEM tab's run of one DEM as a batch job's result: its log lines
// make the error of a failed run.
inline orv::wb::JobResult demJob(const std::string& dem, const std::string& output, const std::string& format,
                                 const std::string& interval, const orv::wb::ReplaceCheck& check) {
    orv::DemContourRequest req;
    req.input = dem;
    req.output = output;
    req.format = format;
    req.interval = interval;
    const orv::DemContourPlan plan = orv::planDemContour(req);
    if (plan.status != orv::DemContourPlan::Status::Ready)
        return orv::wb::JobResult::failure("not ready: " + plan.message);
    const orv::DemContourResult r = orv::runDemContour(plan, req, check);
    orv::wb::JobResult j = r.ok ? orv::wb::JobResult::success() : orv::wb::JobResult::failure("");
    for (const auto& l : r.logLines) j.error += l + "\n";
    j.logLines = r.logLines;
    j.skipped = r.skipped;
    return j;
}

} // namespace demtest
