/*
 * Builds small georeferenced rasters for the batch tests, describes the jobs to run on them, and
 * reads the results back through GDAL. A test makes an input, hands the job to the batch code,
 * then compares size, type, extent or pixels of the file at the output path. The readers register
 * the GDAL drivers themselves, so they need no earlier setup call, and they report a file that
 * will not open by their return value.
 */
#include "raster_fixture.h"
#include "testutil.h"

#include "common/paths.h"
#include "workbench/batch/batchjob.h"

#include <cpl_conv.h>
#include <gdal.h>
#include <ogr_srs_api.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <stdexcept>

namespace rbtest {

void makeInt16Tiff(const std::string& path, int width, int height, double west, double north, double pixel, int epsg) {
    const std::string byte = path + ".byte.tif";
    orvtest::makeGeoTiff(byte, width, height, 1, west, north, pixel, pixel, epsg);
    // The scale is linear: Byte 0 becomes -100, 51 becomes 100 and 255 becomes 900.
    const int rc = orvtest::runProgram({"gdal_translate", "-q", "-ot", "Int16", "-scale", "0", "255", "-100", "900", byte, path});
    std::remove(byte.c_str());
    if (rc != 0) throw std::runtime_error("cannot make " + path);
}

orv::wb::RasterJobInput rasterJob(const std::string& input, const std::string& driver, const std::string& ext,
                             const std::string& src, const std::string& dst, bool warp, int int16) {
    orv::wb::RasterJobInput j;
    j.inputPath = input;
    j.outputPath = orv::wb::outputFileOf(input, ext);
    j.srcEpsg = src;
    j.dstEpsg = dst;
    j.driver = driver;
    j.ext = ext;
    j.warp = warp;
    j.int16 = int16;
    return j;
}

Info info(const std::string& path) {
    Info i;
    GDALAllRegister();
    CPLPushErrorHandler(CPLQuietErrorHandler);
    GDALDatasetH ds = GDALOpen(path.c_str(), GA_ReadOnly);
    CPLPopErrorHandler();
    if (!ds) return i;
    i.ok = true;
    i.width = GDALGetRasterXSize(ds);
    i.height = GDALGetRasterYSize(ds);
    i.bands = GDALGetRasterCount(ds);
    if (i.bands) i.type = GDALGetDataTypeName(GDALGetRasterDataType(GDALGetRasterBand(ds, 1)));
    double gt[6];
    if (GDALGetGeoTransform(ds, gt) == CE_None) {
        i.west = gt[0];
        i.north = gt[3];
        // East and south follow from the pixel size and count; gt[5] is negative in a north-up
        // raster, so south comes out below north.
        i.east = gt[0] + gt[1] * i.width;
        i.south = gt[3] + gt[5] * i.height;
    }
    OGRSpatialReferenceH srs = GDALGetSpatialRef(ds);
    if (srs) {
        const char* code = OSRGetAuthorityCode(srs, nullptr);
        if (code) i.epsg = code;
    }
    GDALClose(ds);
    return i;
}

std::vector<double> window(const std::string& path, int band, int x, int y, int w, int h) {
    // Row by row, w values to a row; bands count from 1. An empty vector means the read failed.
    std::vector<double> v(static_cast<size_t>(w) * h, -1);
    GDALAllRegister();
    GDALDatasetH ds = GDALOpen(path.c_str(), GA_ReadOnly);
    if (!ds) return {};
    if (GDALRasterIO(GDALGetRasterBand(ds, band), GF_Read, x, y, w, h, v.data(), w, h, GDT_Float64, 0, 0) != CE_None)
        v.clear();
    GDALClose(ds);
    return v;
}

} // namespace rbtest
