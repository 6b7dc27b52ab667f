/*
 * Makes the shapefiles that the conversion tests start from and reads the resulting KML back.
 * Input rows pass through a temporary CSV to ogr2ogr; results return through the GDAL C API as
 * features with flat vertex lists. An unreadable result gives an empty list, so callers check its
 * size, whereas a failed input throws.
 */
#include "vkml_support.h"

#include "testutil.h"

#include <gdal.h>
#include <ogr_api.h>
#include <ogr_srs_api.h>

#include <cstdio>

#include <stdexcept>

namespace vkmltest {

namespace {
// Polygons and collections keep their vertices in their parts, so the recursion goes down to
// rings, lines and points. The three lists grow together, so one index is one vertex.
void collect(OGRGeometryH g, KmlFeature& f) {
    int n = OGR_G_GetGeometryCount(g);
    if (n > 0) {
        for (int i = 0; i < n; ++i) collect(OGR_G_GetGeometryRef(g, i), f);
        return;
    }
    for (int i = 0; i < OGR_G_GetPointCount(g); ++i) {
        f.x.push_back(OGR_G_GetX(g, i));
        f.y.push_back(OGR_G_GetY(g, i));
        f.z.push_back(OGR_G_GetZ(g, i));
    }
}
} // namespace

std::vector<KmlFeature> readKml(const std::string& path) {
    std::vector<KmlFeature> out;
    GDALAllRegister();
    GDALDatasetH ds = GDALOpenEx(path.c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr);
    if (!ds) return out;
    for (int li = 0; li < GDALDatasetGetLayerCount(ds); ++li) {
        OGRLayerH l = GDALDatasetGetLayer(ds, li);
        OGR_L_ResetReading(l);
        // The caller owns the feature and must destroy it; the geometry below is only borrowed
        // from it.
        while (OGRFeatureH f = OGR_L_GetNextFeature(l)) {
            KmlFeature k;
            int iName = OGR_F_GetFieldIndex(f, "Name");
            int iDesc = OGR_F_GetFieldIndex(f, "Description");
            if (iName >= 0) k.name = OGR_F_GetFieldAsString(f, iName);
            if (iDesc >= 0) k.description = OGR_F_GetFieldAsString(f, iDesc);
            if (OGRGeometryH g = OGR_F_GetGeometryRef(f)) {
                k.geometryType = OGR_G_GetGeometryName(g);
                collect(g, k);
            }
            out.push_back(k);
            OGR_F_Destroy(f);
        }
    }
    GDALClose(ds);
    return out;
}

bool wellFormed(const std::string& path) { return orvtest::runProgram({"xmllint", "--noout", path}) == 0; }

int countOf(const std::string& hay, const std::string& needle) {
    int n = 0;
    // Matches do not overlap, and the needle must not be empty, because the search advances by its
    // length.
    for (size_t p = hay.find(needle); p != std::string::npos; p = hay.find(needle, p + needle.size())) ++n;
    return n;
}

void makeShapefile(const std::string& path, const std::string& geomType, const std::vector<Row>& rows) {
    const std::string csv = path + ".csv";
    std::string text = "WKT,NAME,H\n";
    // Only the WKT is quoted, for its commas; a name or height must contain none.
    for (const Row& r : rows) text += "\"" + r.wkt + "\"," + r.name + "," + r.h + "\n";
    orvtest::writeFile(csv, text);
    const std::string nlt = geomType == "point" ? "POINT25D" : geomType == "line" ? "MULTILINESTRING" : "MULTIPOLYGON";
    // Type detection makes H numeric, so comparisons such as H > 12 work.
    int rc = orvtest::runProgram({"ogr2ogr", "-f", "ESRI Shapefile", "-a_srs", "EPSG:32633", "-nlt", nlt, path, csv,
                                  "-oo", "GEOM_POSSIBLE_NAMES=WKT", "-oo", "KEEP_GEOM_COLUMNS=NO", "-oo",
                                  "AUTODETECT_TYPE=YES"});
    // Removed before the result is checked, so the CSV does not stay behind on failure either.
    std::remove(csv.c_str());
    if (rc != 0) throw std::runtime_error("ogr2ogr could not make " + path);
}

std::string sourcePath(const std::string& rel) { return std::string(ORV_SOURCE_DIR) + "/" + rel; }

} // namespace vkmltest
