// The vector batch run against the real ogr2ogr, ogrinfo and the built
// converter.
#include "common/numtext.h"
#include "kmlcheck.h"
#include "testutil.h"
#include "vector_fixture.h"
#include "workbench/batch/vectorbatch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

using namespace orv;
using namespace orv::wb;

namespace {

// Builds a job through makeVectorJob, as the tab's choices would, from UTM 33 N to degrees. Tests
// that need a crop window, another geometry or a wrong system change the returned job, so those
// changes do not pass through makeVectorJob.
VectorJob roadsJob(const std::string& input, const std::string& combo1Text, const std::string& nameField = kNoLabel) {
    VectorAddChoices c;
    c.path = input;
    c.sourceEpsg = "32633";
    c.targetEpsg = "4326";
    c.combo1Text = combo1Text;
    c.nameField = nameField;
    c.geometry = "Line String";
    return makeVectorJob(c);
}

// The DXF road depends on this converter from the build folder; a later test points the path at
// nothing to make a DXF job fail.
VectorBatchSettings settings() {
    VectorBatchSettings s;
    s.drovikPath = std::string(ORV_BIN_DIR) + "/Drovik";
    return s;
}

// Counts matches that do not overlap, as each search resumes behind the last match. The searched
// text must not be empty: the position would then never advance.
size_t countOf(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + what.size())) ++n;
    return n;
}

bool contains(const std::vector<std::string>& v, const std::string& s) {
    return std::find(v.begin(), v.end(), s) != v.end();
}

// Directory iteration has no fixed order, so the names are sorted by bytes; the lists they are
// compared with must be written in that order too.
std::vector<std::string> namesIn(const std::string& dir) {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(dir)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace

// Checks the ogr2ogr arguments as plain text. No program is started here, so the paths need not
// exist.
TEST(VectorBatch, CommandLineOfAJob) {
    VectorJob j = roadsJob("/d/roads.shp", "MapInfo (*.MIF)");
    j.crop = true;
    j.cropXmin = "10";
    j.cropYmin = "20";
    j.cropXmax = "30";
    j.cropYmax = "40.5";
    std::string err;
    // The whole list is compared, so order counts: the window goes as xmin, ymin, xmax, ymax, and
    // the output path stands before the input, as ogr2ogr expects.
    EXPECT_EQ(vectorOgrArgs(j, "/d/Output/w/roads.mif", err),
              (std::vector<std::string>{"-spat", "10", "20", "30", "40.5", "-f", "MapInfo File", "-dsco", "FORMAT=MIF",
                                        "-s_srs", "EPSG:32633", "-t_srs", "EPSG:4326", "/d/Output/w/roads.mif",
                                        "/d/roads.shp"}));

    // A name field only for KML and KMZ, and "No label" is none.
    struct Case { const char* combo; const char* field; bool nameArg; const char* driver; };
    const Case cases[] = {{"Keyhole Markup Language (*.KML)", "NAME", true, "KML"},
                          {"Keyhole Markup Language Zipped (*.KMZ)", "NAME", true, "KML"},
                          {"Keyhole Markup Language (*.KML)", "No label", false, "KML"},
                          {"Keyhole Markup Language (*.KML)", "", false, "KML"},
                          {"ESRI Shape (*.SHP)", "NAME", false, "ESRI Shapefile"},
                          {"MapInfo datasets (*.TAB)", "No label", false, "MapInfo File"}};
    for (const auto& c : cases) {
        std::vector<std::string> a = vectorOgrArgs(roadsJob("/d/roads.shp", c.combo, c.field), "/t/x", err);
        ASSERT_GE(a.size(), 2u);
        // These jobs have no crop, so "-f" comes first and the driver's name is at index 1. KMZ
        // expects the KML driver, since the packing is a separate step.
        EXPECT_EQ(a[1], c.driver) << c.combo;
        EXPECT_EQ(contains(a, "NameField=NAME"), c.nameArg) << c.combo << " " << c.field;
        EXPECT_FALSE(contains(a, "FORMAT=MIF")) << c.combo;
    }

    // CSV keeps its geometry: x and y for points, WKT for the rest.
    VectorJob csv = roadsJob("/d/roads.shp", "Comma Separated Value (*.CSV)");
    // The geometry chosen for the job decides between the two layouts, not the input file:
    // /d/roads.shp is never opened here, and changing the geometry to Point is enough to switch to
    // x and y.
    EXPECT_TRUE(contains(vectorOgrArgs(csv, "/t/x", err), "GEOMETRY=AS_WKT"));
    csv.geometry = "Point";
    EXPECT_TRUE(contains(vectorOgrArgs(csv, "/t/x", err), "GEOMETRY=AS_XY"));

    // An input given without folder cannot pass for an option.
    VectorJob dash = roadsJob("-roads.shp", "ESRI Shape (*.SHP)");
    EXPECT_EQ(vectorOgrArgs(dash, "/t/x", err).back(), "./-roads.shp");

    // Edges that are not numbers, and an unknown target, are no command.
    j.cropXmin = "1-2..3";
    // The window of the first case is reused with one edge spoilt. The value consists of
    // characters found in numbers, yet is none, and the error must quote it so the user can find
    // the field.
    EXPECT_TRUE(vectorOgrArgs(j, "/t/x", err).empty());
    EXPECT_NE(err.find("1-2..3"), std::string::npos);
    VectorJob unknown = roadsJob("/d/roads.shp", "nothing");
    EXPECT_TRUE(vectorOgrArgs(unknown, "/t/x", err).empty());
}

// Runs eight targets from one input into one Output folder, so their results share the base name
// "roads" and differ in extension. Files with names a run might use for itself are planted first
// and compared at the end, and a direct ogr2ogr run gives the reference for counts and extents.
TEST(VectorBatch, EveryTargetOfOneRunEndsInOutput) {
    orvtest::TempDir dir;
    const std::string in = dir.file("roads.shp");
    orvtest::makeRoads(in);
    // The user's own files with the names the old run used.
    orvtest::writeFile(dir.file("run.bat"), "my run.bat");
    orvtest::writeFile(dir.file("roads_i.txt"), "my summary");
    std::filesystem::create_directory(dir.file("Output"));
    orvtest::writeFile(dir.file("Output/temp.kml"), "my temp.kml");

    // What ogr2ogr writes when run directly.
    orvtest::TempDir ref;
    ASSERT_EQ(orvtest::runProgram({"ogr2ogr", "-f", "ESRI Shapefile", "-lco", "ENCODING=UTF-8", "-s_srs", "EPSG:32633", "-t_srs", "EPSG:4326",
                                   ref.file("roads.shp"), in}),
              0);
    const orvtest::LayerFacts direct = orvtest::layerFacts(ref.file("roads.shp"));
    // The fixture has 3 features with 1 + 2 + 1 = 4 parts. Formats that keep multi geometries are
    // held to 3 below, those that split them to 4.
    ASSERT_EQ(direct.features, 3);
    ASSERT_EQ(direct.geometryParts, 4);
    // Easting 500000 is the central meridian of zone 33, 15 degrees east. The roads reach 5 km
    // further east, about 0.07 degrees at this latitude, so the extent must lie between 14.9 and
    // 15.1.
    ASSERT_GT(direct.xmin, 14.9);
    ASSERT_LT(direct.xmax, 15.1);

    std::vector<VectorJob> jobs;
    for (const char* t : {"ESRI Shape (*.SHP)", "MapInfo datasets (*.TAB)", "MapInfo (*.MIF)",
                          "Geography Markup Language (*.GML)", "Comma Separated Value (*.CSV)",
                          "Keyhole Markup Language (*.KML)", "Keyhole Markup Language Zipped (*.KMZ)",
                          "AutoCAD DXF (*.DXF)"})
        jobs.push_back(roadsJob(in, t, "NAME"));
    std::vector<std::string> started;
    std::vector<JobResult> results;
    // The shapefile and the DXF both write roads.prj: the DXF job asks first.
    std::vector<std::vector<std::string>> asked;
    // The results are stored without their index, so the messages below pair results[i] with
    // jobs[i] by the order in which the calls arrive.
    BatchSummary s = runVectorBatch(
        jobs, settings(), [&](size_t i, size_t n) { started.push_back(progressText(i, n)); },
        [&](size_t, const JobResult& r) { results.push_back(r); },
        [&](size_t i, const std::vector<std::string>& files) {
            asked.push_back(files);
            // Consent is given to the last job alone, index 7, the DXF. A question from another
            // job would be answered no, and would also show up in the list compared below.
            return i == jobs.size() - 1;
        });
    EXPECT_EQ(asked, std::vector<std::vector<std::string>>{{dir.file("Output/roads.prj")}});
    for (size_t i = 0; i < results.size(); ++i) EXPECT_TRUE(results[i].ok) << jobs[i].output << ": " << results[i].error;
    EXPECT_FALSE(s.anyFailed());
    EXPECT_TRUE(s.warned.empty()) << "a sound input gives no tool error lines";
    ASSERT_EQ(started.size(), jobs.size());
    // The index counts from 0 but the text from 1: index 1 of 8 jobs reads as file 2.
    EXPECT_EQ(started[1], "Translating file 2 from 8");

    const std::string out = dir.file("Output");
    // A millionth of a degree is roughly a tenth of a metre on the ground, which leaves room for
    // the rounding of formats that write coordinates as text.
    auto near = [](double a, double b) { return std::abs(a - b) < 1e-6; };
    for (const char* name : {"roads.shp", "roads.tab", "roads.mif", "roads.gml"}) {
        orvtest::LayerFacts f = orvtest::layerFacts(out + "/" + name);
        // Without this stop, a file that cannot be opened would be compared through the zeros
        // LayerFacts starts with.
        ASSERT_TRUE(f.opened) << name;
        EXPECT_EQ(f.features, direct.features) << name;
        EXPECT_TRUE(near(f.xmin, direct.xmin) && near(f.ymin, direct.ymin) && near(f.xmax, direct.xmax) &&
                    near(f.ymax, direct.ymax))
            << name << " " << f.xmin << " " << f.ymin << " " << f.xmax << " " << f.ymax;
    }
    // UTF-8 shapefile with its code page file.
    EXPECT_TRUE(contains(orvtest::layerFacts(out + "/roads.shp").texts, "Москва"));
    // The comparison is exact, so even a line break after the name would fail it.
    EXPECT_EQ(orvtest::readFile(out + "/roads.cpg"), "UTF-8");
    // MapInfo interchange with its system and its data file.
    EXPECT_NE(orvtest::readFile(out + "/roads.mif").find("CoordSys Earth Projection 1, 104"), std::string::npos);
    EXPECT_TRUE(orvtest::fileExists(out + "/roads.mid"));
    EXPECT_TRUE(orvtest::fileExists(out + "/roads.xsd"));

    // CSV rows carry their coordinates in degrees.
    const std::string csv = orvtest::readFile(out + "/roads.csv");
    // Searching backwards from position 0 can match at the start alone, so 0 means the text begins
    // with the WKT column.
    EXPECT_EQ(csv.rfind("WKT,", 0), 0u) << csv;
    // Three rows, three matches: "MULTILINESTRING ((" also contains "LINESTRING (", once for the
    // whole feature however many parts it has.
    EXPECT_EQ(countOf(csv, "LINESTRING ("), 3u) << csv;
    EXPECT_NE(csv.find("(15.0"), std::string::npos) << csv;

    // KML: the program's document, one placemark per part, names from NAME.
    const std::string kml = out + "/roads.kml";
    EXPECT_TRUE(orvtest::xmllintAccepts(kml));
    const std::string k = orvtest::readFile(kml);
    EXPECT_EQ(countOf(k, "<Style id=\"FEATURES\">"), 1u);
    EXPECT_EQ(countOf(k, "<Style id=\"PFEATURES\">"), 1u);
    // The two-part road becomes two placemarks, so 3 features give 1 + 2 + 1 = 4. GDAL must read
    // the same 4 back below.
    EXPECT_EQ(countOf(k, "<Placemark>"), 4u);
    EXPECT_NE(k.find("<name>Москва</name>"), std::string::npos);
    EXPECT_NE(k.find("<Folder><name>roads</name>"), std::string::npos);
    EXPECT_NE(k.find("<color>FFFFFFFF</color>"), std::string::npos);
    EXPECT_NE(k.find("<outline>0</outline>"), std::string::npos);
    EXPECT_EQ(k.find("altitudeMode"), std::string::npos); // lines carry no altitude block
    orvtest::LayerFacts kf = orvtest::layerFacts(kml);
    EXPECT_EQ(kf.features, 4);
    EXPECT_TRUE(near(kf.xmin, direct.xmin) && near(kf.ymax, direct.ymax));

    // KMZ: one entry, the same document, which GDAL reads.
    std::string listing;
    ASSERT_EQ(orvtest::runProgram({"unzip", "-l", out + "/roads.kmz"}, &listing), 0);
    // The listing's heading shows the archive's own path, but that ends in .kmz, so a single match
    // means a single document.
    EXPECT_EQ(countOf(listing, ".kml"), 1u) << listing;
    EXPECT_NE(listing.find(" roads.kml"), std::string::npos) << listing;
    // GDAL reads into the archive through its /vsizip/ prefix, with the entry's name following the
    // archive's path.
    EXPECT_EQ(orvtest::layerFacts("/vsizip/" + out + "/roads.kmz/roads.kml").features, 4);
    std::string packed;
    ASSERT_EQ(orvtest::runProgram({"unzip", "-p", out + "/roads.kmz", "roads.kml"}, &packed), 0);
    // Byte for byte the document of the KML job, so the checks made on that text hold for the KMZ
    // as well.
    EXPECT_EQ(packed, k);

    // DXF: one entity per part with the attribute text; its system beside it;
    // the intermediate shapefile is gone.
    orvtest::LayerFacts df = orvtest::layerFacts(out + "/roads.dxf");
    ASSERT_TRUE(df.opened);
    EXPECT_EQ(df.driver, "DXF");
    EXPECT_EQ(df.features, 4);
    // layerFacts asks GDAL for raw extended data, so each text arrives with its group code in
    // front: 1000 marks a string.
    EXPECT_TRUE(contains(df.texts, "1000 NAME=Third"));
    // Text outside ASCII as the drawing's own \U+ escapes, or decoded.
    EXPECT_TRUE(contains(df.texts, "1000 NAME=Москва") ||
                contains(df.texts, "1000 NAME=\\U+041C\\U+043E\\U+0441\\U+043A\\U+0432\\U+0430"));
    // Both entities made from the two-part road carry the full attributes of their feature, hence
    // 2.
    EXPECT_EQ(std::count(df.texts.begin(), df.texts.end(), "1000 NAME=Two parts"), 2);
    EXPECT_TRUE(orvtest::fileExists(out + "/roads.prj"));

    // Nothing but results in Output, the user's files untouched.
    EXPECT_EQ(namesIn(out),
              (std::vector<std::string>{"roads.cpg", "roads.csv", "roads.dat", "roads.dbf", "roads.dxf", "roads.gml",
                                        "roads.id", "roads.kml", "roads.kmz", "roads.map", "roads.mid", "roads.mif", "roads.prj",
                                        "roads.shp", "roads.shx", "roads.tab", "roads.xsd", "temp.kml"}));
    EXPECT_EQ(orvtest::readFile(dir.file("run.bat")), "my run.bat");
    EXPECT_EQ(orvtest::readFile(dir.file("roads_i.txt")), "my summary");
    EXPECT_EQ(orvtest::readFile(out + "/temp.kml"), "my temp.kml");
}

// The window is given in the source's metres although the result is in degrees. It spans x 499000
// to 501500: the first road runs from 500000 to 501000 and lies inside, while the others start at
// 502000 and 503000.
TEST(VectorBatch, CropWindowSelectsFeatures) {
    orvtest::TempDir dir;
    orvtest::makeRoads(dir.file("roads.shp"));
    VectorJob j = roadsJob(dir.file("roads.shp"), "ESRI Shape (*.SHP)");
    j.crop = true;
    // A job holds its window edges as text, so the fixture's numbers are formatted first.
    j.cropXmin = fmtG15(orvtest::kRoadsCropOne[0]);
    j.cropYmin = fmtG15(orvtest::kRoadsCropOne[1]);
    j.cropXmax = fmtG15(orvtest::kRoadsCropOne[2]);
    j.cropYmax = fmtG15(orvtest::kRoadsCropOne[3]);
    JobResult r = runVectorJob(j, settings());
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(orvtest::layerFacts(dir.file("Output/roads.shp")).features, 1);
}

// An input without features, or a crop window that holds none of them,
// gives no result: the job fails naming the file (and the window), and the
// earlier result stays.
TEST(VectorBatch, AnInputWithoutFeaturesInTheWindowGivesNoResult) {
    orvtest::TempDir dir;
    orvtest::makeRoads(dir.file("roads.shp"));
    // A condition that is never true gives a valid shapefile with its fields and no rows, so the
    // failure comes from emptiness and not from a broken input.
    ASSERT_EQ(orvtest::runProgram({"ogr2ogr", "-f", "ESRI Shapefile", "-where", "0 = 1", dir.file("none.shp"),
                                   dir.file("roads.shp")}),
              0);
    struct Case {
        const char* input;
        const char* target;
        bool crop; // a window beside the roads
        const char* says;
    };
    const Case cases[] = {
        {"roads", "ESRI Shape (*.SHP)", true, " holds no features within the crop window (0, 0) - (10, 10): "},
        {"roads", "Keyhole Markup Language (*.KML)", true, " holds no features within the crop window"},
        {"roads", "AutoCAD DXF (*.DXF)", true, " holds no features within the crop window"},
        {"none", "Geography Markup Language (*.GML)", false, " holds no features: there is nothing to translate."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.input) + " to " + c.target);
        const std::string in = dir.file(std::string(c.input) + ".shp");
        VectorJob j = roadsJob(in, c.target);
        if (c.crop) {
            j.crop = true;
            // In UTM metres this square near the origin is far from the roads, whose x starts at
            // 500000 and y at 5500000.
            j.cropXmin = j.cropYmin = "0";
            j.cropXmax = j.cropYmax = "10";
        }
        std::filesystem::create_directories(dir.file("Output"));
        // The planted text is no real result of its format; it serves to show whether the failed
        // job touched the file.
        orvtest::writeFile(j.output, "the earlier result");
        // Agreeing to each question keeps a refusal from being the cause, and the check on skipped
        // below tells the two outcomes apart.
        JobResult r = runVectorJob(j, settings(), orvtest::agreeToAll);
        EXPECT_FALSE(r.ok);
        EXPECT_FALSE(r.skipped);
        EXPECT_EQ(r.error.rfind("The file " + in + c.says, 0), 0u) << r.error;
        // The listing must hold the planted file alone: no side files of the target and no working
        // folder may stay behind.
        EXPECT_EQ(namesIn(dir.file("Output")), std::vector<std::string>{fileNameOf(j.output)});
        EXPECT_EQ(orvtest::readFile(j.output), "the earlier result");
        // The cases share Output, so a file left here would appear in the next case's listing.
        std::filesystem::remove(j.output);
    }
}

TEST(VectorBatch, AFailedJobKeepsTheEarlierResultAndTheOthersFinish) {
    orvtest::TempDir dir;
    orvtest::makeRoads(dir.file("roads.shp"));
    orvtest::makeRoads(dir.file("-roads.shp"));
    ASSERT_TRUE(runVectorJob(roadsJob(dir.file("roads.shp"), "ESRI Shape (*.SHP)"), settings()).ok);
    // The shapefile job has already written roads.prj, which the DXF writes too, so this job needs
    // an answer to the question about replacing it.
    ASSERT_TRUE(runVectorJob(roadsJob(dir.file("roads.shp"), "AutoCAD DXF (*.DXF)"), settings(), orvtest::agreeToAll).ok);
    const std::string shpBefore = orvtest::readFile(dir.file("Output/roads.shp"));
    const std::string dxfBefore = orvtest::readFile(dir.file("Output/roads.dxf"));

    VectorJob wrongSystem = roadsJob(dir.file("roads.shp"), "ESRI Shape (*.SHP)");
    // No EPSG system has this code, so the job must fail at the source system. Its target is the
    // roads.shp just made, whose bytes are compared below.
    wrongSystem.sourceEpsg = "999999";
    VectorJob missing = roadsJob(dir.file("gone.shp"), "Geography Markup Language (*.GML)");
    VectorJob dashed = roadsJob("-roads.shp", "Geography Markup Language (*.GML)");
    // Full paths replace those derived from the bare name, so the run finds the file in the test's
    // folder while the file names still begin with a dash.
    dashed.input = dir.file("-roads.shp");
    dashed.output = dir.file("Output/-roads.gml");
    VectorBatchSettings noConverter = settings();
    noConverter.drovikPath = dir.file("no-such-converter");
    VectorJob dxf = roadsJob(dir.file("roads.shp"), "AutoCAD DXF (*.DXF)");

    // The two failing jobs come first, so the third shows that a run goes on after failures.
    std::vector<VectorJob> jobs{wrongSystem, missing, dashed};
    std::vector<JobResult> results;
    BatchSummary s = runVectorBatch(jobs, settings(), {}, [&](size_t, const JobResult& r) { results.push_back(r); });
    // Failures are reported as positions in the job list, counted from 0.
    EXPECT_EQ(s.failed, (std::vector<size_t>{0, 1}));
    ASSERT_EQ(results.size(), 3u);
    EXPECT_NE(results[0].error.find("999999"), std::string::npos) << results[0].error;
    EXPECT_NE(results[1].error.find("gone.shp"), std::string::npos) << results[1].error;
    EXPECT_TRUE(results[2].ok) << results[2].error;
    EXPECT_EQ(orvtest::layerFacts(dir.file("Output/-roads.gml")).features, 3);

    // The input and its system are sound here; the converter's path is the one thing changed, and
    // the error must name it.
    JobResult noDxf = runVectorJob(dxf, noConverter);
    EXPECT_FALSE(noDxf.ok);
    EXPECT_NE(noDxf.error.find("no-such-converter"), std::string::npos) << noDxf.error;

    EXPECT_EQ(orvtest::readFile(dir.file("Output/roads.shp")), shpBefore);
    EXPECT_EQ(orvtest::readFile(dir.file("Output/roads.dxf")), dxfBefore);
    // A working folder left by a failed or a finished job would show up here by its prefix.
    for (const auto& n : namesIn(dir.file("Output"))) EXPECT_NE(n.rfind(".orv-work", 0), 0u) << n;
}

TEST(VectorBatch, EachKmzHoldsItsOwnDocument) {
    orvtest::TempDir dir;
    orvtest::makeRoads(dir.file("roads.shp"));
    orvtest::makeRoads(dir.file("paths.shp"));
    // Both jobs write to one Output folder in one run. An intermediate document shared between
    // them could end up in the wrong archive or under the wrong name.
    BatchSummary s = runVectorBatch({roadsJob(dir.file("roads.shp"), "Keyhole Markup Language Zipped (*.KMZ)"),
                                     roadsJob(dir.file("paths.shp"), "Keyhole Markup Language Zipped (*.KMZ)")},
                                    settings());
    EXPECT_FALSE(s.anyFailed());
    for (const char* base : {"roads", "paths"}) {
        std::string listing;
        ASSERT_EQ(orvtest::runProgram({"unzip", "-Z1", dir.file(std::string("Output/") + base + ".kmz")}, &listing), 0);
        // With -Z1 unzip prints bare entry names, one to a line, so an exact match proves one
        // entry, named after its own input.
        EXPECT_EQ(listing, std::string(base) + ".kml\n");
    }
    EXPECT_EQ(namesIn(dir.file("Output")), (std::vector<std::string>{"paths.kmz", "roads.kmz"}));
}

TEST(VectorBatch, PointLayersKeepTheirCoordinatesAndAltitude) {
    orvtest::TempDir dir;
    orvtest::writeFile(dir.file("pts.csv"), "X,Y,NAME\n500000,5500000,a\n501000,5501000,b\n");
    // The open options name the coordinate columns and then drop them from the attributes. X and Y
    // in the translated CSV therefore come from the geometry, not from fields carried along.
    ASSERT_EQ(orvtest::runProgram({"ogr2ogr", "-f", "ESRI Shapefile", "-a_srs", "EPSG:32633", "-oo", "X_POSSIBLE_NAMES=X",
                                   "-oo", "Y_POSSIBLE_NAMES=Y", "-oo", "KEEP_GEOM_COLUMNS=NO", dir.file("pts.shp"),
                                   dir.file("pts.csv")}),
              0);
    VectorJob csv = roadsJob(dir.file("pts.shp"), "Comma Separated Value (*.CSV)");
    csv.geometry = "Point";
    VectorJob kml = roadsJob(dir.file("pts.shp"), "Keyhole Markup Language (*.KML)", "NAME");
    kml.geometry = "Point";
    EXPECT_FALSE(runVectorBatch({csv, kml}, settings()).anyFailed());
    const std::string c = orvtest::readFile(dir.file("Output/pts.csv"));
    EXPECT_EQ(c.rfind("X,Y,NAME", 0), 0u) << c;
    // Point a lies on the central meridian at easting 500000, so its longitude is exactly 15. The
    // leading line break ties the match to the start of a row, with longitude before latitude.
    EXPECT_NE(c.find("\n15.0,49.65"), std::string::npos) << c;
    const std::string k = orvtest::readFile(dir.file("Output/pts.kml"));
    // Two points give two altitude blocks, one for each placemark; the line document in the
    // earlier test must have none.
    EXPECT_EQ(countOf(k, "<altitudeMode>relativeToGround</altitudeMode>"), 2u) << k;
    EXPECT_EQ(countOf(k, "<extrude>1</extrude>"), 2u);
    EXPECT_NE(k.find("<name>b</name>"), std::string::npos);
}
