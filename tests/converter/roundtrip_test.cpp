// Shapefiles made by ogr2ogr, converted by Drovik and read back by GDAL's DXF
// driver: the same vertices in the same order, the layer name and the
// name=value list of each shape.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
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

namespace {

std::string upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// The 1000 values of every shape in a drawing, as GDAL reads them.
std::vector<std::vector<std::string>> drawingXData(const std::string& dxf) {
    std::vector<std::vector<std::string>> out;
    for (const Feature& f : ogrFeatures(dxf, true)) out.push_back(f.xdata);
    return out;
}

// Every group 1000 value line of a drawing's bytes.
std::vector<std::string> group1000Lines(const std::string& bytes) {
    std::vector<std::string> values;
    for (size_t at = bytes.find("\r\n1000\r\n"); at != std::string::npos; at = bytes.find("\r\n1000\r\n", at + 1)) {
        const size_t from = at + 8;
        values.push_back(bytes.substr(from, bytes.find("\r\n", from) - from));
    }
    return values;
}

}  // namespace

TEST(RoundTrip, SideFilesInAnyLetterCase) {
    TempDir dir;
    writeFile(dir.file("src.geojson"), collection({feature(R"("n":"a")", R"({"type":"Point","coordinates":[1,2]})")}));
    ASSERT_EQ(run({"ogr2ogr", "-f", "ESRI Shapefile", dir.file("up.shp"), dir.file("src.geojson")}).exitCode, 0);
    for (const char* ext : {"shp", "shx", "dbf"})
        std::rename(dir.file(std::string("up.") + ext).c_str(), dir.file(std::string("UP.") + upper(ext)).c_str());
    const RunResult r = runDrovik({"UP.SHP", "out.dxf"}, dir.path());
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_EQ(drawingXData(dir.file("out.dxf")), (std::vector<std::vector<std::string>>{{"n=a"}}));
}

TEST(RoundTrip, TextOfAUtf8TableGoesIntoTheDrawingsCodePage) {
    // "Zürich" reads back as itself; a character Windows-1252 lacks becomes
    // its \U+ escape; a Latin-1 table (no .cpg) keeps its bytes.
    TempDir dir;
    writeFile(dir.file("src.geojson"),
              collection({feature(R"("s":"Zürich","t":"Ωmega €")", R"({"type":"Point","coordinates":[1,2]})")}));
    ASSERT_EQ(run({"ogr2ogr", "-f", "ESRI Shapefile", "-lco", "ENCODING=UTF-8", dir.file("u.shp"),
                   dir.file("src.geojson")}).exitCode, 0);
    ASSERT_EQ(run({"ogr2ogr", "-f", "ESRI Shapefile", dir.file("l.shp"), dir.file("src.geojson"), "-select", "s"})
                  .exitCode, 0);
    for (const char* base : {"u", "l"}) ASSERT_EQ(runDrovik({base}, dir.path()).exitCode, 0) << base;
    // GDAL reads the drawing's bytes as Latin-1, so only the euro sign's
    // byte (0x80) is compared below, not what GDAL makes of it.
    const auto u = drawingXData(dir.file("u.dxf"));
    ASSERT_EQ(u.size(), 1u);
    ASSERT_EQ(u[0].size(), 2u);
    EXPECT_EQ(u[0][0], "s=Zürich");
    EXPECT_EQ(u[0][1].rfind("t=\\U+03A9mega ", 0), 0u) << u[0][1];
    EXPECT_EQ(group1000Lines(readFile(dir.file("u.dxf"))), (std::vector<std::string>{"s=Z\xFCrich", "t=\\U+03A9mega \x80"}));
    EXPECT_EQ(group1000Lines(readFile(dir.file("l.dxf"))), std::vector<std::string>{"s=Z\xFCrich"});
    EXPECT_EQ(drawingXData(dir.file("l.dxf")), (std::vector<std::vector<std::string>>{{"s=Zürich"}}));
}

TEST(RoundTrip, TheLayerNameIsWrittenInTheCodePageOfTheAttributes) {
    // The layer is named after the file, whose UTF-8 name goes into the
    // drawing's code page as the table's texts do; a character Windows-1252
    // lacks becomes its \U+ escape. GDAL reads name and values back alike.
    TempDir dir;
    writeFile(dir.file("src.geojson"),
              collection({feature(R"("s":"Straße Übergang")", R"({"type":"Point","coordinates":[1,2]})")}));
    ASSERT_EQ(run({"ogr2ogr", "-f", "ESRI Shapefile", "-lco", "ENCODING=UTF-8", dir.file("Straße Ü.shp"),
                   dir.file("src.geojson")}).exitCode, 0);
    ASSERT_EQ(run({"ogr2ogr", "-f", "ESRI Shapefile", dir.file("Ωmega.shp"), dir.file("src.geojson")}).exitCode, 0);
    for (const char* shp : {"Straße Ü.shp", "Ωmega.shp"}) {
        const RunResult r = runDrovik({shp}, dir.path());
        ASSERT_EQ(r.exitCode, 0) << shp << r.out << r.err;
    }
    auto layerGroups = [](const std::string& bytes) {
        std::vector<std::string> names;
        for (size_t at = bytes.find("\r\n  8\r\n"); at != std::string::npos; at = bytes.find("\r\n  8\r\n", at + 1)) {
            const size_t from = at + 7;
            names.push_back(bytes.substr(from, bytes.find("\r\n", from) - from));
        }
        return names;
    };
    const std::string strasse = readFile(dir.file("Straße Ü.dxf"));
    EXPECT_EQ(layerGroups(strasse), std::vector<std::string>{"Stra\xDF" "e \xDC"});
    EXPECT_EQ(group1000Lines(strasse), std::vector<std::string>{"s=Stra\xDF" "e \xDC" "bergang"});
    const std::vector<Feature> read = ogrFeatures(dir.file("Straße Ü.dxf"), true);
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].layer, "Straße Ü");
    EXPECT_EQ(read[0].xdata, std::vector<std::string>{"s=Straße Übergang"});
    const std::string omega = readFile(dir.file("Ωmega.dxf"));
    EXPECT_EQ(layerGroups(omega), std::vector<std::string>{"\\U+03A9mega"});
    EXPECT_EQ(group1000Lines(omega), std::vector<std::string>{"s=Stra\xDF" "e \xDC" "bergang"});
}

TEST(RoundTrip, ATableShorterThanItsCountGivesEmptyValues) {
    TempDir dir;
    writeShapefile(dir.file("s"), 1, 0, 0, 3, 3,
                   {shpRecord(1, pointContent(1, 1)), shpRecord(2, pointContent(2, 2)), shpRecord(3, pointContent(3, 3))},
                   "");
    std::string dbf = dbfFile({{"NAME", 'C', 4, 0}, {"K", 'N', 3, 0}}, {{"ab", "7"}});
    dbf.replace(4, 4, le32(3));  // the header counts three rows, the file holds one
    writeFile(dir.file("s.dbf"), dbf);
    const RunResult r = runDrovik({"s"}, dir.path());
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_EQ(drawingXData(dir.file("s.dxf")),
              (std::vector<std::vector<std::string>>{{"NAME=ab", "K=7"}, {"NAME=", "K=0"}, {"NAME=", "K=0"}}));
}

TEST(RoundTrip, ExtendedDataValuesStayWithin255Bytes) {
    // A 254-character field with its name would make 256 bytes; a UTF-8 text
    // of escapes is cut between two escapes, never inside one.
    TempDir dir;
    const std::string longText(254, 'x');
    std::string omegas;
    for (int i = 0; i < 40; ++i) omegas += "Ω";
    writeFile(dir.file("src.geojson"),
              collection({feature(R"("s":")" + longText + R"(","t":")" + omegas + R"(")",
                                  R"({"type":"Point","coordinates":[1,2]})")}));
    ASSERT_EQ(run({"ogr2ogr", "-f", "ESRI Shapefile", "-lco", "ENCODING=UTF-8", "-lco", "RESIZE=YES", dir.file("w.shp"),
                   dir.file("src.geojson")}).exitCode, 0);
    const RunResult r = runDrovik({"w"}, dir.path());
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    std::string escapes;
    for (int i = 0; i < 36; ++i) escapes += "\\U+03A9";
    EXPECT_EQ(group1000Lines(readFile(dir.file("w.dxf"))),
              (std::vector<std::string>{"s=" + std::string(253, 'x'), "t=" + escapes}));
    EXPECT_EQ(drawingXData(dir.file("w.dxf")).size(), 1u);
}
