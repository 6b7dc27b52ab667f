/*
 * Makes the roads shapefile by handing a small CSV of WKT geometries to ogr2ogr, and reads a
 * vector file's first layer back through GDAL into counts, an extent and a list of texts. The
 * first half runs a separate program; the second registers drivers and sets DXF options inside the
 * test process, where they stay set for later GDAL calls.
 */
#include "vector_fixture.h"
#include "testutil.h"

#include <cpl_conv.h>
#include <gdal.h>
#include <ogr_api.h>

#include <gtest/gtest.h>

namespace orvtest {

void makeRoads(const std::string& path) {
    // The last four characters are cut off as the extension: /d/roads.shp gives /d/roads_src.csv,
    // beside the result.
    const std::string csv = path.substr(0, path.size() - 4) + "_src.csv";
    writeFile(csv,
              "WKT,NAME\n"
              "\"LINESTRING (500000 5500000,501000 5501000)\",Москва\n"
              "\"MULTILINESTRING ((502000 5502000,503000 5503000),(504000 5504000,505000 5505000))\",Two parts\n"
              "\"LINESTRING (503000 5500000,504000 5500500)\",Third\n");
    int rc = runProgram({"ogr2ogr", "-f", "ESRI Shapefile", "-a_srs", "EPSG:32633", "-lco", "ENCODING=UTF-8",
                         "-oo", "KEEP_GEOM_COLUMNS=NO", "-nlt", "MULTILINESTRING", path, csv});
    // A failed ASSERT ends this function but not the calling test, and the CSV then stays.
    ASSERT_EQ(rc, 0) << "ogr2ogr could not make " << path;
    std::remove(csv.c_str());
}

LayerFacts layerFacts(const std::string& path) {
    LayerFacts f;
    GDALAllRegister();
    // A drawing's extended data as values, its text as UTF-8.
    CPLSetConfigOption("DXF_INCLUDE_RAW_CODE_VALUES", "TRUE");
    CPLSetConfigOption("DXF_ENCODING", "UTF-8");
    GDALDatasetH ds = GDALOpenEx(path.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
    if (!ds) return f;
    f.driver = GDALGetDriverShortName(GDALGetDatasetDriver(ds));
    if (GDALDatasetGetLayerCount(ds) > 0) {
        f.opened = true;
        OGRLayerH l = GDALDatasetGetLayer(ds, 0);
        f.features = OGR_L_GetFeatureCount(l, TRUE);
        OGREnvelope env;
        if (OGR_L_GetExtent(l, &env, TRUE) == OGRERR_NONE) {
            f.xmin = env.MinX;
            f.ymin = env.MinY;
            f.xmax = env.MaxX;
            f.ymax = env.MaxY;
        }
        // Counting and measuring may have moved the read cursor, so the walk starts again from the
        // first feature.
        OGR_L_ResetReading(l);
        while (OGRFeatureH feat = OGR_L_GetNextFeature(l)) {
            if (OGRGeometryH g = OGR_F_GetGeometryRef(feat)) {
                int n = OGR_G_GetGeometryCount(g);
                const auto flat = wkbFlatten(OGR_G_GetGeometryType(g));
                // A multi geometry adds its members. A simple one adds 1, because its own count
                // would mislead: 0 for a line, the number of rings for a polygon.
                f.geometryParts += (flat == wkbMultiLineString || flat == wkbMultiPolygon || flat == wkbMultiPoint ||
                                    flat == wkbGeometryCollection)
                                       ? n
                                       : 1;
            }
            for (int i = 0; i < OGR_F_GetFieldCount(feat); ++i) {
                if (!OGR_F_IsFieldSetAndNotNull(feat, i)) continue;
                const OGRFieldType t = OGR_Fld_GetType(OGR_F_GetFieldDefnRef(feat, i));
                if (t == OFTString) f.texts.push_back(OGR_F_GetFieldAsString(feat, i));
                if (t == OFTStringList)
                    for (char** v = OGR_F_GetFieldAsStringList(feat, i); v && *v; ++v) f.texts.push_back(*v);
            }
            OGR_F_Destroy(feat);
        }
    }
    GDALClose(ds);
    return f;
}

} // namespace orvtest
