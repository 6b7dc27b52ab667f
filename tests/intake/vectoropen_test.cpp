/*
 * Opens vector layers through openVector, which has ogrinfo describe the file, turns its text into
 * a LayerSummary and adds the EPSG code. The parser is first fed hand-written summaries with
 * unusual lines; after that, layers made by ogr2ogr go the whole way, and applyVectorOpen carries
 * a good result over into a DatasetInfo. Two rules run through the tests: names reach ogrinfo as
 * single arguments, and an open leaves nothing new in the data folder, whether it worked or not.
 */
#include "intake/vectoropen.h"
#include "testutil.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Fields = std::vector<std::string>;

// A line layer made by the real ogr2ogr from a CSV with typed fields.
std::string makeLines(const orvtest::TempDir& dir, const std::string& name, const std::string& srs,
                      const std::string& coords, const std::vector<std::string>& extra = {}) {
    // The CSV gives two features with the same line, and the .csvt beside it fixes the types that
    // the summaries later show, for instance Integer(5) as Integer (5.0). Both helper files have
    // fixed names and stay in the folder, so a second call overwrites them.
    orvtest::writeFile(dir.file("src.csv"), "WKT,NAME,ID,LEN\n\"LINESTRING (" + coords +
                                                ")\",a,1,2.5\n\"LINESTRING (" + coords + ")\",b,2,3.25\n");
    orvtest::writeFile(dir.file("src.csvt"), "\"WKT\",\"String(20)\",\"Integer(5)\",\"Real(10.3)\"\n");
    std::vector<std::string> argv{"ogr2ogr", "-a_srs", srs, "-nlt", "LINESTRING"};
    // Extra options go in before the two names. The -oo options after the source make the WKT
    // column the geometry and keep it from turning up as a field as well. -a_srs only labels the
    // coordinates and does not transform them.
    argv.insert(argv.end(), extra.begin(), extra.end());
    argv.insert(argv.end(), {dir.file(name), dir.file("src.csv"), "-oo", "GEOM_POSSIBLE_NAMES=WKT", "-oo",
                             "KEEP_GEOM_COLUMNS=NO"});
    EXPECT_EQ(orvtest::runProgram(argv), 0);
    return dir.file(name);
}

// Compares text, not numbers: the summary keeps the digits as ogrinfo printed them, so -122.0 and
// 500000.000000 must match to the last zero.
void expectHeader(const orv::LayerSummary& s, const char* count, const char* geometry, const Fields& extent) {
    EXPECT_EQ(s.featurecount, count);
    EXPECT_EQ(s.geometry, geometry);
    EXPECT_EQ((Fields{s.xmin, s.ymin, s.xmax, s.ymax}), extent);
}

// Several things here can mislead a line parser: a field called Geometry after the real geometry
// line, two lines after the WKT that have the colon of a field line but are none, and AUTHORITY
// entries nested at several depths.
const char* kProjectedSummary = R"(INFO: Open of `roads.shp'
      using driver `ESRI Shapefile' successful.

Layer name: roads
Metadata:
  DBF_DATE_LAST_UPDATE=2026-12-17
Geometry: Line String
Feature Count: 12
Extent: (-123.5, 45.25) - (-122.0, 46.75)
Layer SRS WKT:
PROJCS["NAD83 / UTM zone 10N",
    GEOGCS["NAD83",
        DATUM["North_American_Datum_1983",
            SPHEROID["GRS 1980",6378137,298.257222101,
                AUTHORITY["EPSG","7019"]],
            AUTHORITY["EPSG","6269"]],
        PRIMEM["Greenwich",0,
            AUTHORITY["EPSG","8901"]],
        UNIT["degree",0.0174532925199433,
            AUTHORITY["EPSG","9122"]],
        AUTHORITY["EPSG","4269"]],
    PROJECTION["Transverse_Mercator"],
    PARAMETER["latitude_of_origin",0],
    PARAMETER["central_meridian",-123],
    PARAMETER["scale_factor",0.9996],
    PARAMETER["false_easting",500000],
    PARAMETER["false_northing",0],
    UNIT["metre",1,
        AUTHORITY["EPSG","9001"]],
    AXIS["Easting",EAST],
    AXIS["Northing",NORTH],
    AUTHORITY["EPSG","26910"]]
Data axis to CRS axis mapping: 1,2
Coordinate epoch: 2010.0
NAME: String (50.0)
Geometry: String (10.0)
TIME: DateTime (0.0)
)";

TEST(LayerSummary, ParsesEveryLineKind) {
    orv::LayerSummary s = orv::parseLayerInfoText(kProjectedSummary);
    EXPECT_FALSE(s.failed);
    EXPECT_TRUE(s.error.empty());
    EXPECT_EQ(s.layerCount, 1);
    // The geometry is not that of the field named Geometry.
    expectHeader(s, "12", "Line String", {"-123.5", "45.25", "-122.0", "46.75"});
    EXPECT_EQ(s.projcs, " NAD83 / UTM zone 10N");
    EXPECT_EQ(s.geogcs, " NAD83");
    EXPECT_EQ(s.datum, " North_American_Datum_1983");
    EXPECT_EQ(s.projection, " Transverse_Mercator");
    EXPECT_EQ(s.wkt.rfind("PROJCS[\"NAD83 / UTM zone 10N\",\n", 0), 0u);
    // Of the AUTHORITY codes in the text, the one wanted belongs to PROJCS itself and comes last;
    // the first, 7019, is that of the spheroid.
    EXPECT_EQ(orv::crsNamesFromWkt(s.wkt).epsgCode, "26910");
    EXPECT_EQ(s.fields, (Fields{"NAME: String (50.0)", "Geometry: String (10.0)", "TIME: DateTime (0.0)"}));
}

TEST(LayerSummary, OlderAndOddSummaries) {
    {
        SCOPED_TRACE("ESRI names on one line, CR LF ends");
        // The whole WKT is on one line here and the field line follows at once, so the end of the
        // definition cannot be told by indentation. No carriage return may stay on the values.
        orv::LayerSummary s = orv::parseLayerInfoText(
            "Geometry: Point\r\nFeature Count: 3\r\nLayer SRS WKT:\r\n"
            "GEOGCS[\"GCS_WGS_1984\",DATUM[\"D_WGS_1984\",SPHEROID[\"WGS_1984\",6378137.0,298.257223563]],"
            "PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]]\r\nID: Integer (10.0)\r\n");
        EXPECT_EQ(s.geogcs, " GCS_WGS_1984");
        EXPECT_EQ(s.datum, " D_WGS_1984");
        EXPECT_TRUE(s.projcs.empty() && s.projection.empty());
        EXPECT_EQ(s.fields, (Fields{"ID: Integer (10.0)"}));
        EXPECT_TRUE(orv::Wgs84Rule(s.projcs, s.geogcs));
    }
    {
        SCOPED_TRACE("no system");
        // "(unknown)" is no definition: the WKT stays empty, and the next line is already a field.
        orv::LayerSummary s =
            orv::parseLayerInfoText("Geometry: Polygon\nFeature Count: 1\nLayer SRS WKT:\n(unknown)\nA: Real (8.2)\n");
        EXPECT_TRUE(s.geogcs.empty());
        EXPECT_EQ(s.fields, (Fields{"A: Real (8.2)"}));
        EXPECT_TRUE(s.wkt.empty());
    }
    {
        SCOPED_TRACE("compound system keeps the horizontal datum");
        // VERT_DATUM[ also contains the text DATUM[, so a search that took the last hit would
        // report the vertical datum.
        orv::LayerSummary s = orv::parseLayerInfoText(
            "Layer SRS WKT:\nCOMPD_CS[\"x\",\n    GEOGCS[\"WGS 84\",\n        DATUM[\"WGS_1984\",\n"
            "            SPHEROID[\"WGS 84\",6378137,298.257223563]]],\n    VERT_CS[\"h\",\n"
            "        VERT_DATUM[\"Ordnance Datum Newlyn\",2005]]]\nZ: Real (8.2)\n");
        EXPECT_EQ(s.datum, " WGS_1984");
        EXPECT_EQ(s.fields, (Fields{"Z: Real (8.2)"}));
    }
    {
        SCOPED_TRACE("failure stops the reading");
        orv::LayerSummary s = orv::parseLayerInfoText(
            "Geometry: Point\nFAILURE: Couldn't fetch requested layer x!\nFeature Count: 3\n");
        EXPECT_TRUE(s.failed);
        EXPECT_EQ(s.geometry, "Point");
        EXPECT_TRUE(s.featurecount.empty());
    }
    {
        SCOPED_TRACE("malformed extent");
        orv::LayerSummary s = orv::parseLayerInfoText("Extent: (1, 2) (3, 4)\n");
        EXPECT_FALSE(s.error.empty());
    }
    EXPECT_TRUE(orv::parseLayerInfoText("").empty());
    EXPECT_TRUE(orv::parseLayerInfoText("\n\n").empty());
}

TEST(VectorOpen, ProjectedShapefileOpensWithItsSummary) {
    orvtest::TempDir dir("vec dir");  // a blank in the folder is fine
    std::string shp = makeLines(dir, "roads.shp", "EPSG:32633", "500000 4000000,504000 4003000");
    orv::VectorOpenInput in;
    in.vectorfile = shp;
    orv::VectorOpenResult r = orv::openVector(in);
    ASSERT_TRUE(r.ok) << r.error << r.run.log;
    EXPECT_EQ(r.status, "Vector file loaded...");
    const orv::LayerSummary& s = r.summary;
    expectHeader(s, "2", "Line String", {"500000.000000", "4000000.000000", "504000.000000", "4003000.000000"});
    EXPECT_EQ(s.fields, (Fields{"NAME: String (20.0)", "ID: Integer (5.0)", "LEN: Real (10.3)"}));
    EXPECT_EQ(s.projcs, " WGS 84 / UTM zone 33N");
    EXPECT_EQ(s.geogcs, " WGS 84");
    EXPECT_EQ(s.projection, " Transverse_Mercator");
    EXPECT_EQ(r.epsgcode, "32633");
    EXPECT_TRUE(r.match.setsPicker());
    EXPECT_FALSE(orvtest::fileExists(dir.file("roads_i.txt")));
    EXPECT_FALSE(orvtest::fileExists(dir.file("run.bat")));

    // A description left from a raster: applying the vector result must empty its raster fields,
    // or the two datasets would mix.
    orv::DatasetInfo d;
    d.xsize = "2048";
    d.Rasterfile = "/x/scan.tif";
    orv::applyVectorOpen(r, shp, d);
    EXPECT_TRUE(d.xsize.empty() && d.Rasterfile.empty());
    EXPECT_EQ(d.vectorfile, shp);
    EXPECT_EQ(d.imagename, "roads");
    EXPECT_EQ(d.completerfilename, "roads.shp");
    EXPECT_EQ(d.projdir, dir.path());
    EXPECT_EQ(d.geometry, "Line String");
    EXPECT_EQ(d.fieldlist.size(), 3u);
    EXPECT_EQ(d.epsgcode, "32633");
}

TEST(VectorOpen, LeavesTheDataFolderAsItWas) {
    orvtest::TempDir dir("vec");
    const std::string shp = makeLines(dir, "roads.shp", "EPSG:32633", "500000 4000000,504000 4003000");
    std::remove(dir.file("src.csv").c_str());
    std::remove(dir.file("src.csvt").c_str());
    // The user's own notes under the name of the summary.
    orvtest::writeFile(dir.file("roads_i.txt"), "my notes on the roads\r\n");
    const auto before = orvtest::listDir(dir.path());
    // Opened twice, since a leftover of the first open might only get in the way of the second.
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        orv::VectorOpenResult r = orv::openVector({shp, "", ""});
        ASSERT_TRUE(r.ok) << r.error << r.run.log;
        EXPECT_EQ(r.summary.featurecount, "2");
        EXPECT_EQ(orvtest::readFile(dir.file("roads_i.txt")), "my notes on the roads\r\n");
        EXPECT_EQ(orvtest::listDir(dir.path()), before);
        // The path is still in the result but the file is gone by then, so what a caller needs has
        // to come from r.summary.
        EXPECT_FALSE(orvtest::fileExists(r.summaryPath));
    }
    // A failed open leaves nothing behind either.
    orvtest::writeFile(dir.file("bad.shp"), "not a shapefile");
    EXPECT_FALSE(orv::openVector({dir.file("bad.shp"), "", ""}).ok);
    EXPECT_FALSE(orvtest::fileExists(dir.file("bad_i.txt")));
    // A folder the user cannot write to (root writes anywhere: not tried).
    if (::geteuid() != 0) {
        // Without write permission, an open that had to put a file beside the data would fail. The
        // mode is put back straight after the call, ahead of the check.
        ASSERT_EQ(::chmod(dir.path().c_str(), 0555), 0);
        orv::VectorOpenResult r = orv::openVector({shp, "", ""});
        ::chmod(dir.path().c_str(), 0755);
        EXPECT_TRUE(r.ok) << r.error;
    }
}

TEST(VectorOpen, NamesStartingWithADashAreNoOptions) {
    orvtest::TempDir dir;
    // ogrinfo has an -al option of its own, so the second name would be taken for it if it were
    // passed bare. The feature count shows that the file itself was read.
    for (const char* name : {"-t.shp", "-al.shp"}) {
        std::string shp = makeLines(dir, name, "EPSG:32633", "500000 4000000,504000 4003000");
        orv::VectorOpenResult r = orv::openVector({shp, "", ""});
        ASSERT_TRUE(r.ok) << name << ": " << r.error << r.run.log;
        EXPECT_EQ(r.summary.featurecount, "2");
        EXPECT_EQ(r.epsgcode, "32633");
    }
}

TEST(VectorOpen, LayerOutsideTheCatalogueHasNoCode) {
    orvtest::TempDir dir("vec");
    orv::VectorOpenInput in;
    // A valid projection with an unusual meridian and false easting: the open succeeds, and the
    // code stays empty instead of taking a near match.
    in.vectorfile = makeLines(dir, "local.shp", "+proj=tmerc +lat_0=0 +lon_0=17.3 +k=1 +x_0=123 +y_0=0 +ellps=GRS80",
                              "500000 4000000,504000 4003000");
    orv::VectorOpenResult r = orv::openVector(in);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.summary.projection, " Transverse_Mercator");
    EXPECT_EQ(r.epsgcode, "");
}

TEST(VectorOpen, GeographicLayerGetsWgs84Code) {
    orvtest::TempDir dir("vec");
    orv::VectorOpenInput in;
    in.vectorfile = makeLines(dir, "tracks.shp", "EPSG:4326", "15.1 45.2,15.3 45.4");
    orv::VectorOpenResult r = orv::openVector(in);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.epsgcode, "4326");
    EXPECT_TRUE(r.summary.projcs.empty() && r.summary.projection.empty());
    EXPECT_EQ(r.summary.geogcs, " WGS 84");
}

TEST(VectorOpen, LayerNotNamedAfterItsFileStillOpens) {
    orvtest::TempDir dir("vec");
    orv::VectorOpenInput in;
    // The layer is called road and the file survey, so asking ogrinfo for a layer by the file's
    // base name would find nothing. With no layer name the command uses -al, which reports
    // whatever layers are there.
    in.vectorfile = makeLines(dir, "survey.gml", "EPSG:32633", "500000 4000000,504000 4003000",
                              {"-f", "GML", "-nln", "road"});
    orv::VectorOpenResult r = orv::openVector(in);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.summary.layerName, "road");
    EXPECT_EQ(r.summary.featurecount, "2");
}

TEST(VectorOpen, FailuresGetTheMessageAndLoadNothing) {
    orvtest::TempDir dir("vec");
    orvtest::writeFile(dir.file("bad.shp"), "not a shapefile");
    orvtest::writeFile(dir.file("parcels.mdb"), "not a database");
    ASSERT_EQ(::mkfifo(dir.file("pipe.shp").c_str(), 0600), 0);
    const struct {
        const char* name;
        std::string file;
        std::string why;
    } cases[] = {
        {"unreadable file", dir.file("bad.shp"), "Unable to open datasource"},
        {"missing file", dir.file("none.shp"), "does not exist"},
        {"FIFO", dir.file("pipe.shp"), "Cannot open file \"" + dir.file("pipe.shp") + "\". Not a regular file"},
        {"geodatabase that does not open", dir.file("parcels.mdb"), "FAILURE"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        orv::VectorOpenResult r = orv::openVector({c.file, "areas", ""});
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.status, "Error, Unable to Load the vector file...");
        EXPECT_NE(r.error.find(c.why), std::string::npos) << r.error;
    }
    // This file does not exist either, so the message shows that the name is checked before the
    // file is looked for.
    orv::VectorOpenResult blank = orv::openVector({dir.file("my roads.shp"), "", ""});
    EXPECT_FALSE(blank.ok);
    EXPECT_EQ(blank.message, "Please Do not use spaces in the file name!");
    // No summary is left beside the data; a geodatabase without a layer
    // name runs nothing.
    EXPECT_FALSE(orvtest::fileExists(dir.file("parcels_i.txt")));
    // A layer name of blanks counts as none. The result is marked cancelled, which sets it apart
    // from a failed open, and the status shows dots instead of the error text.
    orv::VectorOpenResult noLayer = orv::openVector({dir.file("parcels.mdb"), " ", ""});
    EXPECT_FALSE(noLayer.ok);
    EXPECT_TRUE(noLayer.cancelled);
    EXPECT_EQ(noLayer.status, "...");
    EXPECT_FALSE(orvtest::fileExists(dir.file("parcels_i.txt")));
    // A typed layer name is one argument of ogrinfo, never shell text.
    orv::VectorOpenResult odd = orv::openVector({dir.file("parcels.mdb"), "x; touch pwned; #", ""});
    EXPECT_FALSE(odd.ok);
    // The command names the file as ./parcels.mdb, so ogrinfo runs in the data folder, and a
    // command split off by a shell would have left its file here.
    EXPECT_FALSE(orvtest::fileExists(dir.file("pwned")));
}

TEST(VectorOpen, CommandsPassNamesAsSingleArguments) {
    orv::ProjDirParts p = orv::GetProjDir("/data/x/parcels.mdb");
    orv::ToolCommand c = orv::ogrinfoCommand(p, "areas; rm -rf ~ 'x'", "parcels_i.txt");
    EXPECT_EQ(c.program, "ogrinfo");
    // WKT1 has to be asked for, since the parser looks for keywords such as PROJCS and GEOGCS,
    // which WKT2 spells differently. A layer name follows the file as one argument; without it,
    // -al stands before the file. The output file travels apart from the arguments, so no
    // redirection shows up among them.
    EXPECT_EQ(c.args, (Fields{"-so", "-wkt_format", "WKT1", "./parcels.mdb", "areas; rm -rf ~ 'x'"}));
    EXPECT_EQ(c.outputFile, "parcels_i.txt");
    EXPECT_EQ(orv::ogrinfoCommand(p, "", "parcels_i.txt").args,
              (Fields{"-so", "-wkt_format", "WKT1", "-al", "./parcels.mdb"}));
    EXPECT_TRUE(orv::needsLayerName("/a/b.MDB"));
    EXPECT_FALSE(orv::needsLayerName("/a/b.shp"));
}

} // namespace
