// Shapefiles made by ogr2ogr, converted by Drovik and read back by GDAL's DXF
// driver: the same vertices in the same order, the layer name and the
// name=value list of each shape.
#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <sstream>

#include "drovik_fixtures.h"

using namespace dvtest;

namespace {

struct Feature {
    std::string layer;
    std::vector<std::string> xdata;               // the 1000 values
    std::vector<std::vector<double>> groups;      // innermost coordinate lists, x y only
};

std::vector<std::vector<double>> coordinateGroups(const std::string& wkt) {
    std::vector<std::vector<double>> groups;
    static const std::regex inner(R"(\(([^()]*)\))");
    for (auto it = std::sregex_iterator(wkt.begin(), wkt.end(), inner); it != std::sregex_iterator(); ++it) {
        std::vector<double> g;
        std::string body = (*it)[1];
        std::stringstream vertices(body);
        std::string vertex;
        while (std::getline(vertices, vertex, ',')) {
            std::istringstream vs(vertex);
            double x, y;
            vs >> x >> y;
            g.push_back(x);
            g.push_back(y);
        }
        groups.push_back(g);
    }
    return groups;
}

// Features as ogrinfo prints them; each vertex is read as its x and y.
std::vector<Feature> ogrFeatures(const std::string& path, bool rawCodes) {
    std::vector<std::string> argv{"ogrinfo", "-al", "-q"};
    if (rawCodes) argv.insert(argv.end(), {"--config", "DXF_INCLUDE_RAW_CODE_VALUES", "TRUE"});
    argv.push_back(path);
    const RunResult r = run(argv);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::vector<Feature> features;
    std::istringstream in(r.out);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("OGRFeature(", 0) == 0) {
            features.emplace_back();
            continue;
        }
        if (features.empty()) continue;
        Feature& f = features.back();
        if (line.rfind("  Layer (String) = ", 0) == 0) f.layer = line.substr(19);
        const std::string raw = "  RawCodeValues (StringList) = (";
        if (line.rfind(raw, 0) == 0) {
            std::string list = line.substr(raw.size(), line.size() - raw.size() - 1);
            list = list.substr(list.find(':') + 1);
            std::stringstream items(list);
            std::string item;
            while (std::getline(items, item, ','))
                if (item.rfind("1000 ", 0) == 0) f.xdata.push_back(item.substr(5));
        }
        static const std::regex geom(R"(^  (POINT|MULTIPOINT|LINESTRING|MULTILINESTRING|POLYGON|MULTIPOLYGON)\b.*)");
        if (std::regex_match(line, geom)) f.groups = coordinateGroups(line);
    }
    return features;
}

// Converts base.shp (made by ogr2ogr from `geojson`) and checks the drawing
// against GDAL's own reading of the shapefile; `xdata` holds the expected
// name=value list of each source feature that has a geometry.
void convertAndCompare(const std::string& geojson, const std::vector<std::vector<std::string>>& xdata,
                       const std::function<void(const std::string& dbf)>& patch = nullptr) {
    TempDir dir;
    writeFile(dir.file("src.geojson"), geojson);
    const RunResult made = run({"ogr2ogr", "-f", "ESRI Shapefile", dir.file("layer.one.shp"), dir.file("src.geojson")});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    if (patch) patch(dir.file("layer.one.dbf"));

    const RunResult conv = runDrovik({"layer.one.shp", "out.dxf"}, dir.path());
    ASSERT_EQ(conv.exitCode, 0) << conv.out << conv.err;

    std::vector<Feature> expected;
    size_t k = 0;
    for (const Feature& src : ogrFeatures(dir.file("layer.one.shp"), false)) {
        if (src.groups.empty()) continue;  // null geometry: nothing written
        ASSERT_LT(k, xdata.size());
        for (const auto& g : src.groups) expected.push_back(Feature{"layer", xdata[k], {g}});
        ++k;
    }
    EXPECT_EQ(k, xdata.size());
    const std::vector<Feature> got = ogrFeatures(dir.file("out.dxf"), true);
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].layer, expected[i].layer) << i;
        EXPECT_EQ(got[i].xdata, expected[i].xdata) << i;
        ASSERT_EQ(got[i].groups.size(), 1u) << i;
        // x and y of each vertex (the drawing's z is 0).
        EXPECT_EQ(got[i].groups[0], expected[i].groups[0]) << "feature " << i;
    }
}

std::string collection(const std::vector<std::string>& features) {
    std::string s = R"({"type":"FeatureCollection","features":[)";
    for (size_t i = 0; i < features.size(); ++i) s += (i ? "," : "") + features[i];
    return s + "]}";
}

std::string feature(const std::string& props, const std::string& geometry) {
    return R"({"type":"Feature","properties":{)" + props + R"(},"geometry":)" + geometry + "}";
}

}  // namespace

TEST(RoundTrip, PointsWithEveryFieldTypeTheDriverWrites) {
    const std::string props1 = R"("s":"Zürich = A","i":42,"i64":12345678901,"r":-2.5,"d":"2004-12-31")";
    const std::string props2 = R"("s":"B","i":null,"i64":null,"r":null,"d":null)";
    convertAndCompare(collection({feature(props1, R"({"type":"Point","coordinates":[1234567.5,0.00001]})"),
                                  feature(props2, "null"),
                                  feature(props2, R"({"type":"Point","coordinates":[-3.25,7]})")}),
                      {{"s=Zürich = A", "i=42", "i64=12345678901", "r=-2.5", "d=2004-12-31"},
                       {"s=B", "i=0", "i64=0", "r=0", "d=1900"}});  // null dates are written as zeros
}

TEST(RoundTrip, MultipointsGiveOnePointEachWithTheSameData) {
    convertAndCompare(
        collection({feature(R"("k":1)", R"({"type":"MultiPoint","coordinates":[[1,2],[3,4],[5,6]]})"),
                    feature(R"("k":2)", R"({"type":"MultiPoint","coordinates":[[7,8]]})")}),
        {{"k=1"}, {"k=2"}});
}

TEST(RoundTrip, LinesAndMultilines) {
    convertAndCompare(
        collection({feature(R"("k":1)", R"({"type":"LineString","coordinates":[[0,0],[1,1],[2,0.5]]})"),
                    feature(R"("k":2)", "null"),
                    feature(R"("k":3)",
                            R"({"type":"MultiLineString","coordinates":[[[10,10],[11,11]],[[20,20],[21,22],[23,24]]]})")}),
        {{"k=1"}, {"k=3"}});
}

TEST(RoundTrip, PolygonsWithHolesAndMultipolygons) {
    convertAndCompare(
        collection(
            {feature(R"("k":1)",
                     R"({"type":"Polygon","coordinates":[[[0,0],[10,0],[10,10],[0,10],[0,0]],[[2,2],[2,4],[4,4],[4,2],[2,2]]]})"),
             feature(R"("k":2)",
                     R"({"type":"MultiPolygon","coordinates":[[[[20,20],[21,20],[21,21],[20,20]]],[[[30,30],[31,30],[31,31],[30,30]]]]})")}),
        {{"k=1"}, {"k=2"}});
}

namespace {

// Changes the type letter of descriptor `field` (0-based) and overwrites the
// value bytes of `row` (1-based) of that field.
void patchDbf(const std::string& path, int field, char type, int row, const std::string& value) {
    std::string b = readFile(path);
    const int hdr = static_cast<unsigned char>(b[8]) | static_cast<unsigned char>(b[9]) << 8;
    const int rec = static_cast<unsigned char>(b[10]) | static_cast<unsigned char>(b[11]) << 8;
    b[32 + 32 * field + 11] = type;
    int offset = 1;
    for (int f = 0; f < field; ++f) offset += static_cast<unsigned char>(b[32 + 32 * f + 16]);
    if (row > 0) b.replace(hdr + (row - 1) * rec + offset, value.size(), value);
    writeFile(path, b);
}

}  // namespace

TEST(RoundTrip, BytePatchedFloatLogicalAndBadDateFields) {
    // r becomes an F field, b (written as N) an L field; row 2's date
    // gets letters in its month and row 3's float is no number.
    const std::string g = R"({"type":"Point","coordinates":[1,1]})";
    convertAndCompare(collection({feature(R"("r":1.5,"b":1,"d":"2001-02-03")", g),
                                  feature(R"("r":0.25,"b":0,"d":"2001-02-03")", g),
                                  feature(R"("r":7,"b":1,"d":"2001-02-03")", g)}),
                      {{"r=1.5", "b=True", "d=2001-02-03"},
                       {"r=0.25", "b=False", "d=1900"},
                       {"r=0", "b=True", "d=2001-02-03"}},
                      [](const std::string& dbf) {
                          patchDbf(dbf, 0, 'F', 3, "  not a number");
                          patchDbf(dbf, 1, 'L', 1, "T");  // a truth value is its first byte
                          patchDbf(dbf, 1, 'L', 2, "?");
                          patchDbf(dbf, 1, 'L', 3, "y");
                          patchDbf(dbf, 2, 'D', 2, "2001xx03");
                      });
}

TEST(RoundTrip, ZShapesAreWrittenAsTheirXY) {
    convertAndCompare(
        collection({feature(R"("k":1)", R"({"type":"LineString","coordinates":[[0,0,5],[1,1,6],[2,0.5,7]]})"),
                    feature(R"("k":2)", R"({"type":"LineString","coordinates":[[3,3,1],[4,4,1]]})")}),
        {{"k=1"}, {"k=2"}});
}
