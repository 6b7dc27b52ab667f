// The contour run against the real gdal_contour: every target format, the
// checks that refuse a run before any tool starts, no-data handling, and
// what a run may replace in Output.
#include "demfixture.h"
#include "testutil.h"
#include "common/paths.h"
#include "workbench/batch/demcontour.h"
#include "workbench/batch/deminput.h"
#include "workbench/batch/translatorlists.h"
#include "workbench/batch/vectorjobs.h"
#include "common/numtext.h"

#include <filesystem>
#include <gtest/gtest.h>

using namespace orv;
using orv::wb::kUnknownTarget;

namespace {

// The format text the list (or a typed text) gives for an extension.
std::string formatFor(const std::string& ext) {
    for (const char* f : {"ESRI Shape (*.SHP)", "MapInfo datasets (*.TAB)", "MapInfo (*.MIF)",
                          "Geography Markup Language (*.GML)", "Keyhole Markup Language Zipped (*.KMZ)",
                          "Keyhole Markup Language (*.KML)", "Comma Separated Value (*.CSV)", "AutoCAD DXF (*.DXF)",
                          "AutoCAD DWG (*.DWG)"})
        if (targetFormatExtension(f) == ext) return f;
    return "";
}

DemContourRequest defaults(const std::string& dem, const std::string& output) {
    DemContourRequest r;
    r.input = dem;
    r.output = output;
    r.format = formatFor(toLower(GetExtension(output)));
    r.attribute = "Elevation";
    r.interval = "100";
    r.noData = "-99999";
    r.offset = "0";
    return r;
}

DemContourResult planAndRun(const DemContourRequest& req, const wb::ReplaceCheck& mayReplace = orvtest::agreeToAll) {
    const DemContourPlan plan = planDemContour(req);
    EXPECT_EQ(plan.status, DemContourPlan::Status::Ready) << plan.message;
    return runDemContour(plan, req, mayReplace);
}

} // namespace

TEST(DemContour, EveryTargetCountsAsManyContoursAsADirectRun) {
    orvtest::TempDir dir;
    const std::string dem = dir.file("dem.tif");
    demtest::makeDem(dem);
    struct Case {
        const char* format;
        const char* ext;
        std::vector<std::string> directArgs;
    };
    const std::vector<std::string> common = {"-a", "Elevation", "-i", "100"};
    const Case cases[] = {
        {"ESRI Shape (*.SHP)", "shp", {"-f", "ESRI Shapefile"}},
        {"MapInfo datasets (*.TAB)", "tab", {"-f", "MapInfo File"}},
        {"MapInfo (*.MIF)", "mif", {"-f", "MapInfo File", "-dsco", "FORMAT=MIF"}},
        {"Geography Markup Language (*.GML)", "gml", {"-f", "GML"}},
        // KMZ before KML: the KML beside the archive must be gone, and the
        // KML target's own result is another job's.
        {"Keyhole Markup Language Zipped (*.KMZ)", "kmz", {"-f", "KML"}},
        {"Keyhole Markup Language (*.KML)", "kml", {"-f", "KML"}},
        {"Comma Separated Value (*.CSV)", "csv", {"-f", "CSV", "-lco", "GEOMETRY=AS_WKT"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        ASSERT_EQ(targetFormatExtension(c.format), c.ext);
        const std::string output = dir.file("Output/dem." + std::string(c.ext));
        const DemContourResult r = planAndRun(defaults(dem, output));
        ASSERT_TRUE(r.ok) << (r.logLines.empty() ? "" : r.logLines.back());
        EXPECT_EQ(r.resultPath, output);
        EXPECT_EQ(r.closing, kDemFinished);

        std::vector<std::string> args = common;
        args.insert(args.end(), c.directArgs.begin(), c.directArgs.end());
        args.insert(args.end(), {"-snodata", "-99999"});
        orvtest::TempDir direct("direct");
        const std::string directExt = std::string(c.ext) == "kmz" ? "kml" : c.ext;
        const long expected = demtest::directCount(args, dem, direct.file("dem." + directExt));
        ASSERT_GT(expected, 5);

        if (std::string(c.ext) == "kmz") {
            std::string out;
            EXPECT_EQ(orvtest::runProgram({"unzip", "-tq", output}, &out), 0) << out;
            EXPECT_EQ(demtest::featureCount("/vsizip/" + output + "/dem.kml"), expected);
            EXPECT_FALSE(orvtest::fileExists(dir.file("Output/dem.kml")));
        } else {
            EXPECT_EQ(demtest::featureCount(output), expected);
        }
        if (std::string(c.ext) == "csv")
            EXPECT_EQ(orvtest::readFile(output).rfind("WKT,", 0), 0u) << "the CSV carries its geometry";
    }
    // Nothing but results is left in Output: no work folder, no script.
    EXPECT_FALSE(orvtest::fileExists(dir.file("Output/run.bat")));
    std::string listing;
    orvtest::runProgram({"ls", "-A", dir.file("Output")}, &listing);
    EXPECT_EQ(listing.find(".orv-work"), std::string::npos) << listing;
}

TEST(DemContour, BadOptionsAreRefusedBeforeAnyToolRuns) {
    orvtest::TempDir dir;
    const std::string dem = dir.file("dem.tif");
    demtest::makeDem(dem);
    const std::string output = dir.file("Output/dem.shp");
    struct Case {
        const char* attribute;
        const char* interval;
        const char* message;
    };
    const Case cases[] = {
        {"Elevation", "-10", kDemBadInterval},
        {"Elevation", "0", kDemBadInterval},
        {"Elevation", "abc", kDemBadInterval},
        {"Elevation", "", kDemBadInterval},
        {"Elevation", "10x", kDemBadInterval},
        {"Elevation", "nan", kDemBadInterval},
        {"a<b", "100", kDemBadAttribute},
        {"a<b&\"c", "100", kDemBadAttribute},
        {"ID", "100", kDemReservedAttribute},
        {"id", "100", kDemReservedAttribute},
        {"ElevationMeters", "100", kDemLongAttribute},
        {"Elev.meters", "100", kDemBadAttribute},
        {"1st", "100", kDemBadAttribute},
        {"Elev.m", "100", kDemBadAttribute},
        {"Elev m", "100", kDemBadAttribute},
        {"h\xC3\xB6he", "100", kDemBadAttribute},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.attribute) + " / " + c.interval);
        DemContourRequest req = defaults(dem, output);
        req.attribute = c.attribute;
        req.interval = c.interval;
        const DemContourPlan plan = planDemContour(req);
        EXPECT_EQ(plan.status, DemContourPlan::Status::Refused);
        EXPECT_EQ(plan.message, c.message);
    }
    // An interval that would make more than 10000 levels over the range.
    DemContourRequest tiny = defaults(dem, output);
    tiny.interval = "0.001";
    DemContourPlan plan = planDemContour(tiny);
    EXPECT_EQ(plan.status, DemContourPlan::Status::Refused);
    EXPECT_NE(plan.message.find("too small"), std::string::npos) << plan.message;
    // Garbage no-data and offset texts.
    DemContourRequest junk = defaults(dem, output);
    junk.noData = "-";
    EXPECT_EQ(planDemContour(junk).status, DemContourPlan::Status::Refused);
    junk = defaults(dem, output);
    junk.offset = "5-";
    EXPECT_EQ(planDemContour(junk).status, DemContourPlan::Status::Refused);
    // No planning wrote anything.
    EXPECT_FALSE(DirExists(dir.file("Output")));

    // Good names and intervals pass; an empty name becomes "Elevation".
    for (const char* good : {"E", "Elev_2", "ELEVATION1", "IDX"}) {
        DemContourRequest req = defaults(dem, output);
        req.attribute = good;
        EXPECT_EQ(planDemContour(req).status, DemContourPlan::Status::Ready) << good;
    }
    DemContourRequest empty = defaults(dem, output);
    empty.attribute = "";
    empty.interval = "2.5";
    plan = planDemContour(empty);
    EXPECT_EQ(plan.status, DemContourPlan::Status::Ready) << plan.message;
    EXPECT_EQ(plan.attribute, "Elevation");
    EXPECT_GT(plan.levels, 300); // about 1050 m of range over 2.5 m
    EXPECT_LT(plan.levels, 500);

    // No input, or a missing file: nothing happens and nothing is said.
    EXPECT_EQ(planDemContour(defaults("", output)).status, DemContourPlan::Status::Nothing);
    EXPECT_EQ(planDemContour(defaults(dir.file("none.tif"), output)).status, DemContourPlan::Status::Nothing);
}

TEST(DemContour, CommandLineCarriesTheOptionsInOrder) {
    orvtest::TempDir dir;
    const std::string dem = dir.file("dem.tif");
    demtest::makeDem(dem);
    DemContourRequest req = defaults(dem, dir.file("Output/dem.mif"));
    req.threeD = true;
    req.ignoreNoData = true;
    req.offset = "05";
    const DemContourPlan plan = planDemContour(req);
    ASSERT_EQ(plan.status, DemContourPlan::Status::Ready) << plan.message;
    const std::vector<std::string> expected = {"-a", "Elevation", "-i", "100", "-f", "MapInfo File", "-dsco",
                                               "FORMAT=MIF", "-3d", "-inodata", "-snodata", "-99999", "-off",
                                               "05", dem};
    EXPECT_EQ(plan.args, expected);
    // Empty no-data and an offset of "0" add nothing; an unknown extension
    // gives no format option.
    req = defaults(dem, dir.file("Output/dem.dxf"));
    req.noData = "";
    const DemContourPlan bare = planDemContour(req);
    EXPECT_EQ(bare.args, (std::vector<std::string>{"-a", "Elevation", "-i", "100", dem}));
}

TEST(DemContour, DeclaredNoDataGivesTheToolsOwnCount) {
    orvtest::TempDir dir;
    const std::string dem = dir.file("voids.tif");
    demtest::DemSpec spec;
    spec.type = GDT_Int16;
    spec.hasNoData = true;
    spec.noData = -32768;
    spec.voids = true;
    demtest::makeDem(dem, spec);

    // The DEM input proposes the band's own value.
    const DemInputResult in = openDem(dem, 13, "ESRI Shape (*.SHP)", nullptr);
    ASSERT_EQ(in.status, DemInputStatus::Loaded);
    EXPECT_TRUE(in.hasNoData);
    EXPECT_EQ(in.noData, "-32768");

    DemContourRequest req = defaults(dem, in.outputPath);
    req.noData = in.noData;
    const DemContourResult r = planAndRun(req);
    ASSERT_TRUE(r.ok);
    orvtest::TempDir direct("direct");
    const long own = demtest::directCount({"-a", "Elevation", "-i", "100"}, dem, direct.file("own.shp"));
    EXPECT_EQ(demtest::featureCount(in.outputPath), own);
    // The old default would have drawn the voids' edges as contours.
    const long forced = demtest::directCount({"-a", "Elevation", "-i", "100", "-snodata", "-99999"}, dem,
                                             direct.file("forced.shp"));
    EXPECT_NE(forced, own);
}

TEST(DemContour, ARunReplacesOnlyItsOwnResultInOutput) {
    orvtest::TempDir dir;
    const std::string dem = dir.file("dem.tif");
    demtest::makeDem(dem);
    const std::string demBytes = orvtest::readFile(dem);
    orvtest::writeFile(dir.file("keep.shp"), "not ours");

    // A result box edited to name the input DEM itself, however spelt, is
    // refused before anything runs, saying why.
    for (const std::string& self : {dem, dir.path() + "/./dem.tif", dir.file("Output/../dem.tif")}) {
        DemContourRequest req = defaults(dem, self);
        req.format = "ESRI Shape (*.SHP)";
        const DemContourPlan plan = planDemContour(req);
        EXPECT_EQ(plan.status, DemContourPlan::Status::Refused) << self;
        EXPECT_NE(plan.message.find("is the DEM itself"), std::string::npos) << plan.message;
    }
    EXPECT_EQ(orvtest::readFile(dem), demBytes);
    EXPECT_FALSE(DirExists(dir.file("Output")));
    // What is written is Output/<name>: where Output leads back to the DEM's
    // folder, a DEM read from text (an XYZ grid named .csv) would be replaced.
    {
        orvtest::TempDir linked;
        const std::string grid = linked.file("grid.csv");
        orvtest::writeFile(grid, "X,Y,Z\n0,1,5\n1,1,6\n0,0,7\n1,0,8\n");
        std::filesystem::create_directory_symlink(linked.path(), linked.file("Output"));
        DemContourRequest req = defaults(grid, linked.file("other/grid.csv"));
        req.format = "Comma Separated Value (*.CSV)";
        const DemContourPlan plan = planDemContour(req);
        EXPECT_EQ(plan.status, DemContourPlan::Status::Refused);
        EXPECT_NE(plan.message.find("is the DEM itself"), std::string::npos) << plan.message;
        EXPECT_EQ(orvtest::readFile(grid), "X,Y,Z\n0,1,5\n1,1,6\n0,0,7\n1,0,8\n");
    }
    // Edited to a file of another folder: refused before the run, naming the
    // folder the contours go to; that file stays and nothing is written.
    for (const std::string& elsewhere : {dir.file("keep.shp"), dir.file("other/keep.shp")}) {
        const DemContourPlan away = planDemContour(defaults(dem, elsewhere));
        EXPECT_EQ(away.status, DemContourPlan::Status::Refused) << elsewhere;
        EXPECT_NE(away.message.find("written into the folder " + dir.file("Output") + " beside the DEM"),
                  std::string::npos)
            << away.message;
        EXPECT_NE(away.message.find(GetDir(elsewhere)), std::string::npos) << away.message;
    }
    EXPECT_EQ(orvtest::readFile(dir.file("keep.shp")), "not ours");
    EXPECT_FALSE(DirExists(dir.file("Output")));
    // A bare name, or a path through another spelling of Output, is Output.
    for (const std::string& here : {std::string("keep.shp"), dir.path() + "/./Output/keep.shp"})
        EXPECT_EQ(planDemContour(defaults(dem, here)).status, DemContourPlan::Status::Ready) << here;
    DemContourResult r = planAndRun(defaults(dem, dir.file("Output/keep.shp")));
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.resultPath, dir.file("Output/keep.shp"));

    // A second run replaces the shapefile with its companions; files of
    // other results in Output stay.
    orvtest::writeFile(dir.file("Output/keep.cpg"), "stale");
    orvtest::writeFile(dir.file("Output/keep.shp.xml"), "someone's metadata");
    orvtest::writeFile(dir.file("Output/keeper.shp"), "another result");
    r = planAndRun(defaults(dem, dir.file("Output/keep.shp")));
    ASSERT_TRUE(r.ok);
    EXPECT_GT(demtest::featureCount(dir.file("Output/keep.shp")), 5);
    EXPECT_FALSE(orvtest::fileExists(dir.file("Output/keep.cpg"))); // a companion this run did not write
    EXPECT_EQ(orvtest::readFile(dir.file("Output/keep.shp.xml")), "someone's metadata");
    EXPECT_EQ(orvtest::readFile(dir.file("Output/keeper.shp")), "another result");

    // A stale result does not make a failing run a success.
    orvtest::writeFile(dir.file("Output/dem.dwg"), "stale");
    r = planAndRun(defaults(dem, dir.file("Output/dem.dwg")));
    EXPECT_FALSE(r.ok);
    ASSERT_FALSE(r.logLines.empty());
    EXPECT_EQ(r.logLines.front(), "Error in Translating file " + dem + " No Output file is Translated!");
}

// The output box names a KMZ result as it names every other: a name of the
// user's own choosing is kept, the DEM's name is not used.
TEST(DemContour, KmzTakesTheNameOfTheOutputBox) {
    orvtest::TempDir dir;
    const std::string dem = dir.file("hill.tif");
    demtest::makeDem(dem);
    const std::string output = dir.file("Output/relief.kmz");
    const DemContourResult r = planAndRun(defaults(dem, output));
    ASSERT_TRUE(r.ok) << (r.logLines.empty() ? "" : r.logLines.back());
    EXPECT_EQ(r.resultPath, output);
    EXPECT_GT(demtest::featureCount("/vsizip/" + output + "/relief.kml"), 5);
    std::string listing;
    orvtest::runProgram({"ls", "-A", dir.file("Output")}, &listing);
    EXPECT_EQ(listing, "relief.kmz\n");
}

TEST(DemContour, KmlNeedsACoordinateSystem) {
    orvtest::TempDir dir;
    const std::string dem = dir.file("plain.tif");
    demtest::DemSpec spec;
    spec.epsg = 0;
    demtest::makeDem(dem, spec);
    for (const char* ext : {"kml", "kmz"}) {
        const DemContourPlan plan = planDemContour(defaults(dem, dir.file("Output/plain." + std::string(ext))));
        EXPECT_EQ(plan.status, DemContourPlan::Status::Refused) << ext;
        EXPECT_NE(plan.message.find("coordinate system"), std::string::npos);
    }
    // Other targets carry the DEM's own coordinates.
    EXPECT_TRUE(planAndRun(defaults(dem, dir.file("Output/plain.shp"))).ok);
}

// The format chosen in the list is the one written: an output name of
// another format is refused before anything runs, never written as the
// wrong format.
TEST(DemContour, TheListsFormatIsWrittenOrTheRunRefused) {
    orvtest::TempDir dir;
    const std::string dem = dir.file("dem.tif");
    demtest::makeDem(dem);
    struct Case {
        const char* output;
        const char* format;
        const char* says; // "" when the plan is ready
    };
    const Case cases[] = {
        {"Output/dem.shp", "Keyhole Markup Language Zipped (*.KMZ)", "does not fit the target format"},
        {"Output/dem.kmz", "ESRI Shape (*.SHP)", "does not fit the target format"},
        {"Output/dem.SHP", "ESRI Shape (*.SHP)", ""},
        {"Output/dem.csv", "Text File (*.txt)", ""},
        {"Output/dem.shp", "", kUnknownTarget},
        {"Output/dem.shp", "esri shape (*.shp)", kUnknownTarget},
    };
    for (const Case& c : cases) {
        DemContourRequest req = defaults(dem, dir.file(c.output));
        req.format = c.format;
        const DemContourPlan plan = planDemContour(req);
        SCOPED_TRACE(std::string(c.output) + " / " + c.format);
        if (!*c.says) {
            EXPECT_EQ(plan.status, DemContourPlan::Status::Ready) << plan.message;
            continue;
        }
        EXPECT_EQ(plan.status, DemContourPlan::Status::Refused);
        EXPECT_NE(plan.message.find(c.says), std::string::npos) << plan.message;
    }
    EXPECT_FALSE(DirExists(dir.file("Output")));

    // The box following the list: same folder and name, the format's extension.
    EXPECT_EQ(demOutputForFormat("/d/Output/dem.shp", "Keyhole Markup Language Zipped (*.KMZ)"), "/d/Output/dem.kmz");
    EXPECT_EQ(demOutputForFormat("/d.x/Output/my.dem", "MapInfo (*.MIF)"), "/d.x/Output/my.mif");
    EXPECT_EQ(demOutputForFormat("/d/Output/dem.shp", "Keyhole"), "/d/Output/dem.shp");
    EXPECT_EQ(demOutputForFormat("", "MapInfo (*.MIF)"), "");
}

// gdal_contour keeps the DEM's coordinate system: when the chosen target
// system differs, the log says so.
TEST(DemContour, ATargetSystemTheRunDoesNotApplyIsNoted) {
    orvtest::TempDir dir;
    const std::string dem = dir.file("dem.tif");
    demtest::makeDem(dem); // EPSG 32633
    demtest::DemSpec bare;
    bare.epsg = 0;
    demtest::makeDem(dir.file("plain.tif"), bare);
    struct Case {
        std::string dem;
        const char* ext;
        const char* target;
        const char* says; // "" for no note
    };
    const Case cases[] = {
        {dem, "shp", "4326", "not the target system EPSG 4326"},
        {dem, "gml", "32634", "not the target system EPSG 32634"},
        {dem, "shp", "32633", ""},
        {dem, "shp", "", ""},
        {dem, "kml", "3857", ""}, // KML is always written in WGS 84
        {dir.file("plain.tif"), "shp", "4326", "has no coordinate system"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dem + " " + c.ext + " " + c.target);
        DemContourRequest req = defaults(c.dem, dir.file(std::string("Output/x.") + c.ext));
        req.targetEpsg = c.target;
        const DemContourPlan plan = planDemContour(req);
        ASSERT_EQ(plan.status, DemContourPlan::Status::Ready) << plan.message;
        if (!*c.says) {
            EXPECT_TRUE(plan.notes.empty()) << plan.notes.front();
        } else {
            ASSERT_EQ(plan.notes.size(), 1u);
            EXPECT_NE(plan.notes[0].find(c.says), std::string::npos) << plan.notes[0];
        }
    }
}

// A DEM without a contour to trace: flat, one pixel, or only no-data. The
// run says so and delivers nothing; an earlier result stays.
TEST(DemContour, ADemWithoutContoursSaysSoAndKeepsTheEarlierResult) {
    struct Case {
        const char* name;
        int width, height;
        double value;
        bool noData; // the value is the DEM's declared no-data value
        const char* says;
    };
    const Case cases[] = {
        {"flat", 50, 40, 100, false, "it is flat: every pixel holds the elevation 100."},
        {"one pixel", 1, 1, 150, false, "at 1 x 1 pixels it is too small to trace a contour line."},
        {"no data", 50, 40, -9999, true, "it holds no data: every pixel is no-data."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        orvtest::TempDir dir;
        const std::string dem = dir.file("dem.tif");
        {
            GDALDatasetH ds = demtest::createDem(dem, c.width, c.height, 1, GDT_Float32);
            GDALRasterBandH band = GDALGetRasterBand(ds, 1);
            if (c.noData) GDALSetRasterNoDataValue(band, c.value);
            GDALFillRaster(band, c.value, 0);
            GDALClose(ds);
        }
        std::filesystem::create_directories(dir.file("Output"));
        orvtest::writeFile(dir.file("Output/dem.kml"), "the earlier contours");
        DemContourRequest req = defaults(dem, dir.file("Output/dem.kml"));
        req.noData.clear(); // the DEM's own no-data value counts
        const DemContourResult r = planAndRun(req);
        EXPECT_FALSE(r.ok);
        EXPECT_FALSE(r.skipped);
        EXPECT_EQ(r.closing, kDemFinishedWithErrors);
        ASSERT_EQ(r.logLines.size(), 2u);
        EXPECT_EQ(r.logLines[0], wb::jobFailureText(dem));
        EXPECT_EQ(r.logLines[1], "The DEM " + dem + " gave no contours: " + c.says);
        EXPECT_EQ(orvtest::listDir(dir.file("Output")), std::vector<std::string>{"dem.kml"});
        EXPECT_EQ(orvtest::readFile(dir.file("Output/dem.kml")), "the earlier contours");
    }
}
