// The GPS tab's queue rows and its batch run, against the real gpsbabel,
// the GDAL GPX reader and ogr2ogr.
#include "testutil.h"
#include "catalogue/catalogue.h"
#include "common/paths.h"
#include "intake/rasteropen.h"
#include "workbench/batch/gpsbatch.h"
#include "workbench/batch/gpsjobs.h"
#include "workbench/batch/gpxsplit.h"

#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

using namespace orv;
using namespace orv::wb;

namespace {

// Holds three waypoints, one route of three points and one track of two segments, and the tests
// below count on exactly that: 3, 1 and 1 features after a split. The waypoint named Москва must
// stay first, because a test reads only the first feature to check its name and time.
const char* kGpx = R"(<?xml version="1.0" encoding="UTF-8"?>
<gpx version="1.1" creator="test" xmlns="http://www.topografix.com/GPX/1/1">
  <wpt lat="55.75" lon="37.62"><name>Москва</name><time>2024-05-01T10:00:00Z</time></wpt>
  <wpt lat="48.2" lon="16.37"><name>Wien</name></wpt>
  <wpt lat="47.37" lon="8.54"><name>Zürich</name></wpt>
  <rte><name>R1</name><rtept lat="48.0" lon="16.0"/><rtept lat="48.1" lon="16.1"/><rtept lat="48.2" lon="16.3"/></rte>
  <trk><name>T1</name>
    <trkseg><trkpt lat="47.0" lon="15.0"/><trkpt lat="47.1" lon="15.1"/></trkseg>
    <trkseg><trkpt lat="47.2" lon="15.2"/><trkpt lat="47.3" lon="15.3"/></trkseg>
  </trk>
</gpx>
)";

// One track with two points and nothing else, so a split yields a single set and a CSV of its
// points has two data rows.
const char* kTrackOnly = R"(<?xml version="1.0" encoding="UTF-8"?>
<gpx version="1.1" creator="test" xmlns="http://www.topografix.com/GPX/1/1">
  <trk><name>T1</name><trkseg><trkpt lat="47.0" lon="15.0"/><trkpt lat="47.1" lon="15.1"/></trkseg></trk>
</gpx>
)";

// Well-formed GPX with a root element and no content, so a job on it fails for want of data and
// not because the XML cannot be parsed.
const char* kEmpty = R"(<?xml version="1.0" encoding="UTF-8"?>
<gpx version="1.1" creator="test" xmlns="http://www.topografix.com/GPX/1/1"></gpx>
)";

// Lists one level only, folders included, and returns a set so that the order in which the file
// system yields entries does not matter. It throws if the folder does not exist.
std::set<std::string> namesIn(const std::string& dir) {
    std::set<std::string> out;
    for (auto& e : std::filesystem::directory_iterator(dir)) out.insert(e.path().filename().string());
    return out;
}

// Gives the id of the first catalogue row with this command, or 0 when there is none. Tests that
// need the id as an input key assert that it is above 0 before using it.
int keyOf(const std::string& command) {
    for (const auto& r : Catalogue().gpxRows())
        if (r.command == command) return r.id;
    return 0;
}

// The same id as decimal text, the form in which a job carries a catalogue target. "SHP", "TAB"
// and "MIF" are passed as words instead. A command that is not in the catalogue turns into "0".
std::string targetKey(const std::string& command) { return std::to_string(keyOf(command)); }

} // namespace

// The accepted and refused paths are plain text here: the test creates none of these files, so the
// rows are built without any content to look at.
TEST(GpsJobs, AddMakesRowsAndRefusesBadInput) {
    std::vector<GpsTarget> targets = gpsTargets(Catalogue());
    // Must come before the index arithmetic: size() is unsigned, so with fewer than three entries
    // size() - 3 would wrap round to a huge index.
    ASSERT_GE(targets.size(), 4u);
    EXPECT_EQ(targets[targets.size() - 3].text, "ESRI Shape File (*.SHP)");
    // The shapefile entry is found by its place, third from the end of the list. Adding or moving
    // an entry at the end breaks this index, and the text check above is there to show it.
    int shp = int(targets.size() - 3);
    // Stays -1 if no entry matches, which the assertion after the loop catches. The loop does not
    // stop at a hit, so the last matching entry with a non-empty key wins.
    int gpxTarget = -1;
    for (size_t i = 0; i < targets.size(); ++i)
        if (!targets[i].key.empty() && targets[i].text.find("(*.gpx)") != std::string::npos) gpxTarget = int(i);
    ASSERT_GE(gpxTarget, 0);

    GpsAddResult a = makeGpsJob("/data/track.gpx", 41, targets[shp].text, shp, targets);
    ASSERT_TRUE(a.ok) << a.message;
    EXPECT_EQ(a.job.target, "SHP");
    EXPECT_EQ(a.job.inputKey, 41);
    EXPECT_EQ(a.job.output, "/data/Output/track_wpt.shp"); // a file not read yet: the waypoint set

    // A space in the folder name is accepted for this target. The refused case further down has
    // the space in the file name and the shapefile target.
    GpsAddResult b = makeGpsJob("/my data/track.gpx", 41, targets[gpxTarget].text, gpxTarget, targets);
    ASSERT_TRUE(b.ok) << b.message;
    EXPECT_EQ(b.job.target, targets[gpxTarget].key);
    EXPECT_EQ(b.job.output, "/my data/Output/track.gpx");

    struct Case { std::string path; int pos; std::string text; int index; std::string message; };
    // Each row spoils one part of an otherwise good request: no text and no index, text that
    // disagrees with a valid index, a space in the file name, and position 0 for the input format.
    const std::vector<Case> refused = {
        {"/data/track.gpx", 41, "", -1, kGpsSelectTarget},
        {"/data/track.gpx", 41, "Mine (*.xyz)", shp, kGpsSelectTarget},  // typed text, no entry
        {"/data/my track.gpx", 41, targets[shp].text, shp, kNoSpacesMessage},
        {"/data/track.gpx", 0, targets[shp].text, shp, "Please choose the format of the GPS file in the list of file types."},
    };
    for (const auto& c : refused) {
        GpsAddResult r = makeGpsJob(c.path, c.pos, c.text, c.index, targets);
        // The message is compared as well as the refusal, so a request turned down for the wrong
        // reason also fails the test.
        EXPECT_FALSE(r.ok) << c.path << " " << c.text;
        EXPECT_EQ(r.message, c.message) << c.path << " " << c.text;
    }
}

// The output list names the files the chain writes: lower case, one per
// set the GPX holds.
TEST(GpsJobs, ChainRowsNameTheSetsTheFileHolds) {
    orvtest::TempDir dir;
    // The files have to be on disk before makeGpsJob is called, since the sets named in the row
    // depend on what each file holds.
    orvtest::writeFile(dir.file("trip.gpx"), kGpx);
    orvtest::writeFile(dir.file("tracks.gpx"), kTrackOnly);
    const std::vector<GpsTarget> targets = gpsTargets(Catalogue());
    // The MapInfo TAB entry directly follows the shapefile one, so both indexes hang on the same
    // order at the end of the target list.
    const int shp = int(targets.size() - 3), tab = shp + 1;
    struct Case {
        const char* file;
        int target;
        std::vector<std::string> names;
    };
    // The names come in the order waypoints, tracks, routes, although the GPX text has its route
    // before its track. The vectors are compared in order, so this sequence is part of what is
    // tested.
    const Case cases[] = {
        {"trip.gpx", shp, {"trip_wpt.shp", "trip_trk.shp", "trip_rte.shp"}},
        {"trip.gpx", tab, {"trip_wpt.tab", "trip_trk.tab", "trip_rte.tab"}},
        {"tracks.gpx", shp, {"tracks_trk.shp"}},
    };
    for (const Case& c : cases) {
        const GpsAddResult a = makeGpsJob(dir.file(c.file), 41, targets[size_t(c.target)].text, c.target, targets);
        ASSERT_TRUE(a.ok) << a.message;
        std::vector<std::string> expected;
        for (const auto& n : c.names) expected.push_back(dir.file("Output/" + n));
        EXPECT_EQ(a.job.outputs, expected) << c.file;
        // The single output name is the first of the list. For the file with only a track that is
        // tracks_trk.shp, not the waypoint name used when nothing could be read.
        EXPECT_EQ(a.job.output, expected.front());
        // What the run delivers is what the row named.
        const JobResult r = runGpsJob(a.job);
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(r.results, expected) << c.file;
        for (const auto& f : expected) EXPECT_TRUE(orvtest::fileExists(f)) << f;
    }
    // Only the first file is shown with its folder; the following ones are cut to their bare
    // names.
    EXPECT_EQ(gpsOutputText({"/d/Output/t_wpt.shp", "/d/Output/t_trk.shp"}), "/d/Output/t_wpt.shp, t_trk.shp");
}

TEST(GpsBatch, GpxToShapefilesSplitsLayersAndLeavesTheInputAlone) {
    orvtest::TempDir dir;
    const std::string in = dir.file("trip.gpx");
    orvtest::writeFile(in, kGpx);
    // The Output folder does not exist yet, so the run has to create it.
    GpsJob job{in, 41, "SHP", dir.file("Output/trip_wpt.shp")};
    // The second pass finds the first one's files under the same names and must still succeed,
    // leaving one complete set of results.
    for (int run = 0; run < 2; ++run) {
        JobResult r = runGpsJob(job, orvtest::agreeToAll);
        ASSERT_TRUE(r.ok) << "run " << run << ": " << r.error;
    }
    EXPECT_EQ(orvtest::readFile(in), kGpx);
    // An exact comparison: a working file left beside the input would show up as a third name.
    EXPECT_EQ(namesIn(dir.path()), (std::set<std::string>{"trip.gpx", "Output"}));
    // Three layers times five extensions make 15 names. As the whole folder is compared, a missing
    // companion file fails the test just as an extra one does.
    std::set<std::string> expected;
    for (const char* l : {"_wpt", "_trk", "_rte"})
        for (const char* e : {".shp", ".shx", ".dbf", ".prj", ".cpg"}) expected.insert(std::string("trip") + l + e);
    EXPECT_EQ(namesIn(dir.file("Output")), expected);
    EXPECT_EQ(featureCount(dir.file("Output/trip_wpt.shp")), 3);
    // Points do not count here: the route's three points become one line feature, and so do the
    // track's two segments.
    EXPECT_EQ(featureCount(dir.file("Output/trip_rte.shp")), 1);
    EXPECT_EQ(featureCount(dir.file("Output/trip_trk.shp")), 1);

    GDALDatasetUniquePtr trk(GDALDataset::Open(dir.file("Output/trip_trk.shp").c_str(), GDAL_OF_VECTOR));
    ASSERT_TRUE(trk);
    // The feature is owned by this pointer, and it is declared after the dataset so that it is
    // destroyed first. The geometry used below belongs to the feature.
    OGRFeatureUniquePtr t(trk->GetLayer(0)->GetNextFeature());
    ASSERT_TRUE(t && t->GetGeometryRef());
    // wkbFlatten drops the Z and M variants, so the check holds whether or not the layer carries
    // heights. The two track segments must remain two parts of one geometry and not be joined into
    // one line.
    ASSERT_EQ(wkbFlatten(t->GetGeometryRef()->getGeometryType()), wkbMultiLineString);
    EXPECT_EQ(t->GetGeometryRef()->toMultiLineString()->getNumGeometries(), 2);

    GDALDatasetUniquePtr wpt(GDALDataset::Open(dir.file("Output/trip_wpt.shp").c_str(), GDAL_OF_VECTOR));
    ASSERT_TRUE(wpt);
    OGRFeatureUniquePtr w(wpt->GetLayer(0)->GetNextFeature());
    ASSERT_TRUE(w);
    // Shows that the Cyrillic name survives the attribute table and reads back as UTF-8.
    EXPECT_STREQ(w->GetFieldAsString("name"), "Москва");
    // Looks only for the clock time, because the date and zone may be formatted differently from
    // the GPX text.
    EXPECT_NE(std::string(w->GetFieldAsString("time")).find("10:00:00"), std::string::npos);
}

TEST(GpsBatch, MapInfoTargetsCarryEveryLayerInWgs84) {
    orvtest::TempDir dir;
    const std::string in = dir.file("trip.gpx");
    orvtest::writeFile(in, kGpx);
    for (const std::string target : {"TAB", "MIF"}) {
        // The requested name ends in upper case, such as trip_wpt.TAB, while the results are
        // looked for in lower case. On a case-sensitive file system this shows that the run
        // chooses the extension itself.
        GpsJob job{in, 41, target, dir.file("Output/trip_wpt." + target)};
        JobResult r = runGpsJob(job);
        ASSERT_TRUE(r.ok) << target << ": " << r.error;
        const std::string ext = target == "TAB" ? ".tab" : ".mif";
        EXPECT_EQ(featureCount(dir.file("Output/trip_wpt" + ext)), 3) << target;
        EXPECT_EQ(featureCount(dir.file("Output/trip_rte" + ext)), 1) << target;
        EXPECT_EQ(featureCount(dir.file("Output/trip_trk" + ext)), 1) << target;
        GDALDatasetUniquePtr ds(GDALDataset::Open(dir.file("Output/trip_wpt" + ext).c_str(), GDAL_OF_VECTOR));
        ASSERT_TRUE(ds);
        // The reference belongs to the layer, so the dataset has to stay open while it is used.
        const OGRSpatialReference* srs = ds->GetLayer(0)->GetSpatialRef();
        ASSERT_TRUE(srs) << target;
        EXPECT_TRUE(srs->IsGeographic()) << target;
        // 6378137 m is the semi-major axis of the WGS 84 ellipsoid, compared to within a
        // millimetre.
        EXPECT_NEAR(srs->GetSemiMajor(), 6378137.0, 1e-3) << target;
    }
}

TEST(GpsBatch, TrackOnlySucceedsAndEmptyFails) {
    orvtest::TempDir dir;
    orvtest::writeFile(dir.file("tracks.gpx"), kTrackOnly);
    // The job names a waypoint file although the input has no waypoints. The run follows the
    // content: it writes the track set and no empty waypoint file.
    JobResult r = runGpsJob({dir.file("tracks.gpx"), 41, "SHP", dir.file("Output/tracks_wpt.shp")});
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_TRUE(orvtest::fileExists(dir.file("Output/tracks_trk.shp")));
    EXPECT_FALSE(orvtest::fileExists(dir.file("Output/tracks_wpt.shp")));

    orvtest::writeFile(dir.file("none.gpx"), kEmpty);
    JobResult e = runGpsJob({dir.file("none.gpx"), 41, "SHP", dir.file("Output/none_wpt.shp")});
    EXPECT_FALSE(e.ok);
    EXPECT_NE(e.error.find("no waypoints, tracks or routes"), std::string::npos) << e.error;
}

TEST(GpsBatch, OtherFormatGoesThroughGpxWithoutTouchingTheNeighbour) {
    orvtest::TempDir dir;
    orvtest::writeFile(dir.file("src.gpx"), kGpx);
    // The input is made by gpsbabel itself; -w, -r and -t make it carry over waypoints, routes and
    // tracks, so the GTM file holds all three kinds.
    ASSERT_EQ(orvtest::runProgram({"gpsbabel", "-w", "-r", "-t", "-i", "gpx", "-f", dir.file("src.gpx"), "-o", "gtm",
                                   "-F", dir.file("mine.gtm")}),
              0);
    // This file has the input's base name with the GPX extension, the very place where an
    // intermediate GPX written beside the input would land. Its odd content makes any overwriting
    // visible.
    const std::string neighbour = "<not really gpx, but the user's own file>";
    orvtest::writeFile(dir.file("mine.gpx"), neighbour);
    const int gtm = keyOf("gtm");
    ASSERT_GT(gtm, 0);
    JobResult r = runGpsJob({dir.file("mine.gtm"), gtm, "SHP", dir.file("Output/mine_wpt.shp")});
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(orvtest::readFile(dir.file("mine.gpx")), neighbour);
    // The same 3, 1 and 1 as from the GPX text, so nothing was lost on the way through GTM and
    // back.
    EXPECT_EQ(featureCount(dir.file("Output/mine_wpt.shp")), 3);
    EXPECT_EQ(featureCount(dir.file("Output/mine_rte.shp")), 1);
    EXPECT_EQ(featureCount(dir.file("Output/mine_trk.shp")), 1);
}

TEST(GpsBatch, DirectRoadWritesTheFormatAndAFailureLeavesNothing) {
    orvtest::TempDir dir;
    orvtest::writeFile(dir.file("trip.gpx"), kGpx);
    JobResult r = runGpsJob({dir.file("trip.gpx"), 41, targetKey("gtm"), dir.file("Output/trip.gtm")});
    ASSERT_TRUE(r.ok) << r.error;
    std::string out;
    // Converts the result back to GPX on standard output, which is captured in out, so the check
    // rests on content and not just on the file being there.
    ASSERT_EQ(orvtest::runProgram({"gpsbabel", "-w", "-r", "-t", "-i", "gtm", "-f", dir.file("Output/trip.gtm"), "-o",
                                   "gpx", "-F", "-"},
                                  &out),
              0);
    // Counts occurrences of a tag, starting each search one character after the last hit.
    auto count = [&](const std::string& tag) {
        size_t n = 0;
        for (size_t p = out.find(tag); p != std::string::npos; p = out.find(tag, p + 1)) ++n;
        return n;
    };
    // The ends of the tags matter: "<wpt " allows for the attributes that follow, while the
    // closing bracket in "<rte>" and "<trk>" keeps <rtept>, <trkpt> and <trkseg> out of the count.
    EXPECT_EQ(count("<wpt "), 3u);
    EXPECT_EQ(count("<rte>"), 1u);
    EXPECT_EQ(count("<trk>"), 1u);

    const std::string unicsv = targetKey("unicsv");
    // Without this, an unknown format would also make the job fail and the checks below would pass
    // for the wrong reason.
    ASSERT_NE(unicsv, "0");
    // The job is put together by hand, so it reaches the run without makeGpsJob having a say. The
    // input holds three kinds of data, which this format cannot take.
    JobResult bad = runGpsJob({dir.file("trip.gpx"), 41, unicsv, dir.file("Output/trip.csv")});
    EXPECT_FALSE(bad.ok);
    EXPECT_FALSE(orvtest::fileExists(dir.file("Output/trip.csv")));
    // The earlier result is still there and the failed job has added nothing, not even a partial
    // file under another name.
    EXPECT_EQ(namesIn(dir.file("Output")), (std::set<std::string>{"trip.gtm"}));
}

// gpsbabel writes one kind of data at a time into the universal CSV: a
// file holding one kind goes into it with that kind's flag; a GPX file
// holding more is refused at the add, any file holding more at the run,
// saying what it holds, and nothing reaches Output.
TEST(GpsBatch, UniversalCsvTakesTheOneKindOfDataAFileHolds) {
    orvtest::TempDir dir;
    const std::string head = "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\" creator=\"t\" "
                             "xmlns=\"http://www.topografix.com/GPX/1/1\">\n";
    orvtest::writeFile(dir.file("wpt.gpx"), head + "<wpt lat=\"48.2\" lon=\"16.37\"><name>Wien</name></wpt>\n"
                                                   "<wpt lat=\"47.37\" lon=\"8.54\"><name>Zurich</name></wpt>\n</gpx>\n");
    orvtest::writeFile(dir.file("trk.gpx"), kTrackOnly);
    orvtest::writeFile(dir.file("rte.gpx"), head + "<rte><name>R1</name><rtept lat=\"48.0\" lon=\"16.0\"/>"
                                                   "<rtept lat=\"48.1\" lon=\"16.1\"/><rtept lat=\"48.2\" "
                                                   "lon=\"16.3\"/></rte>\n</gpx>\n");
    orvtest::writeFile(dir.file("all.gpx"), kGpx);
    const int gtm = keyOf("gtm");
    ASSERT_GT(gtm, 0);
    // A GTM version of the one-kind file and of the mixed file, to cover inputs that are not GPX
    // when the row is added.
    for (const char* name : {"wpt", "all"})
        ASSERT_EQ(orvtest::runProgram({"gpsbabel", "-w", "-r", "-t", "-i", "gpx", "-f", dir.file(std::string(name) + ".gpx"),
                                       "-o", "gtm", "-F", dir.file(std::string(name) + ".gtm")}),
                  0);
    const std::vector<GpsTarget> targets = gpsTargets(Catalogue());
    int csv = -1;
    for (size_t i = 0; i < targets.size(); ++i)
        if (targets[i].key == targetKey("unicsv")) csv = int(i);
    ASSERT_GE(csv, 0);
    struct Case {
        const char* file;
        int key;
        // For tracks and routes a row is a point, not a feature: the track's two points give 2 and
        // the route's three give 3.
        size_t rows;            // lines after the header; 0: refused
        const char* refusedAt;  // "add", "run" or ""
    } cases[] = {
        {"wpt.gpx", kGpxFilterKey, 2, ""},
        {"trk.gpx", kGpxFilterKey, 2, ""},
        {"rte.gpx", kGpxFilterKey, 3, ""},
        {"wpt.gtm", gtm, 2, ""},
        {"all.gpx", kGpxFilterKey, 0, "add"},
        {"all.gtm", gtm, 0, "run"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // Each case starts without results. Otherwise a CSV from an earlier success would still be
        // there when a refused case checks that the folder is empty.
        std::filesystem::remove_all(dir.file("Output"));
        const std::string in = dir.file(c.file);
        const std::string says = "The file " + in + " holds waypoints, tracks and routes";
        const GpsAddResult a = makeGpsJob(in, c.key, targets[size_t(csv)].text, csv, targets);
        if (std::string(c.refusedAt) == "add") {
            EXPECT_FALSE(a.ok);
            EXPECT_NE(a.message.find("\"Universal csv\" holds one kind of data"), std::string::npos) << a.message;
            EXPECT_NE(a.message.find(says), std::string::npos) << a.message;
        } else {
            ASSERT_TRUE(a.ok) << a.message;
        }
        // When the add refuses, there is no job to take over, so one is built by hand. That way
        // all.gpx also tests the refusal in the run itself, not only the one at the add.
        const GpsJob job = a.ok ? a.job : GpsJob{in, c.key, targetKey("unicsv"), dir.file("Output/all.csv")};
        const JobResult r = runGpsJob(job, orvtest::agreeToAll);
        // Covers both refusals, at the add and at the run: in either case the run must fail with
        // the same sentence about the content.
        if (c.rows == 0) {
            EXPECT_FALSE(r.ok);
            EXPECT_NE(r.error.find(says), std::string::npos) << r.error;
            EXPECT_TRUE(orvtest::listDir(dir.file("Output")).empty());
            continue;
        }
        ASSERT_TRUE(r.ok) << r.error;
        std::vector<std::string> lines;
        ASSERT_TRUE(readTextLines(job.output, lines)) << job.output;
        ASSERT_FALSE(lines.empty());
        // rfind with position 0 tests only the start of the line, so further columns after these
        // three are allowed.
        EXPECT_EQ(lines.front().rfind("No,Latitude,Longitude", 0), 0u) << lines.front();
        EXPECT_EQ(lines.size() - 1, c.rows);
    }
}

// A long name keeps its extension in both roads: the result is named in full.
TEST(GpsBatch, LongInputNameKeepsTheWholeResultName) {
    orvtest::TempDir dir;
    // With 120 letters the input name has 124 characters and the longest result checked here,
    // ending in _wpt.shp, has 128.
    const std::string base(120, 'w');
    orvtest::writeFile(dir.file(base + ".gpx"), kGpx);
    JobResult direct = runGpsJob({dir.file(base + ".gpx"), 41, targetKey("gtm"), dir.file("Output/" + base + ".gtm")});
    ASSERT_TRUE(direct.ok) << direct.error;
    EXPECT_TRUE(orvtest::fileExists(dir.file("Output/" + base + ".gtm")));
    // A direct conversion logs exactly one line, and that line must hold the full path with
    // nothing shortened.
    ASSERT_EQ(direct.logLines.size(), 1u);
    EXPECT_EQ(direct.logLines[0], "Written: " + dir.file("Output/" + base + ".gtm"));

    JobResult chain = runGpsJob({dir.file(base + ".gpx"), 41, "SHP", dir.file("Output/" + base + "_wpt.shp")});
    ASSERT_TRUE(chain.ok) << chain.error;
    EXPECT_EQ(featureCount(dir.file("Output/" + base + "_wpt.shp")), 3);
}

// A GPX file cut part way (GDAL counts the waypoints before the cut, the
// read then fails) and one without waypoints, tracks or routes: no target
// gets a result, the job fails naming the file, and Output stays empty.
TEST(GpsBatch, CutOrEmptyGpxGivesNoResultForAnyTarget) {
    orvtest::TempDir dir;
    std::string whole = "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\" creator=\"t\" "
                        "xmlns=\"http://www.topografix.com/GPX/1/1\">\n";
    for (int i = 0; i < 200; ++i)
        whole += "<wpt lat=\"" + std::to_string(50 + i * 0.001) + "\" lon=\"15\"><name>WP" + std::to_string(i) +
                 "</name></wpt>\n";
    whole += "<trk><name>T</name><trkseg><trkpt lat=\"47\" lon=\"15\"/><trkpt lat=\"47.1\" lon=\"15.1\"/>"
             "</trkseg></trk>\n</gpx>\n";
    // Keeps 60 percent of the bytes. The waypoints make up nearly all of the text, so the cut
    // falls at about the 120th of 200, and the track and the closing tag are gone.
    orvtest::writeFile(dir.file("longcut.gpx"), whole.substr(0, whole.size() * 6 / 10));
    orvtest::writeFile(dir.file("none.gpx"), kEmpty);
    struct Case {
        const char* file;
        std::string target, result;
        const char* says;
    };
    const std::string kml = targetKey("kml"), gtm = targetKey("gtm");
    // The targets include both the split into sets and the direct conversion, so both roads have
    // to check the input and report it in the same words.
    const std::vector<Case> cases = {
        {"longcut", "SHP", "longcut_wpt.shp", "cannot be read whole as GPX"},
        {"longcut", "TAB", "longcut_wpt.tab", "cannot be read whole as GPX"},
        {"longcut", "MIF", "longcut_wpt.mif", "cannot be read whole as GPX"},
        {"longcut", kml, "longcut.kml", "cannot be read whole as GPX"},
        {"none", "SHP", "none_wpt.shp", "holds no waypoints, tracks or routes"},
        {"none", "MIF", "none_wpt.mif", "holds no waypoints, tracks or routes"},
        {"none", kml, "none.kml", "holds no waypoints, tracks or routes"},
        {"none", gtm, "none.gtm", "holds no waypoints, tracks or routes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " to " + c.target);
        const std::string in = dir.file(std::string(c.file) + ".gpx");
        JobResult r = runGpsJob({in, 41, c.target, dir.file("Output/" + c.result)}, orvtest::agreeToAll);
        EXPECT_FALSE(r.ok);
        // A job can end without success by being skipped; this one has to count as a real failure.
        EXPECT_FALSE(r.skipped);
        // The space after the path shows that the message goes on after the complete file name.
        EXPECT_NE(r.error.find("The file " + in + " "), std::string::npos) << r.error;
        EXPECT_NE(r.error.find(c.says), std::string::npos) << r.error;
        // Output is not cleared between cases, so a file left by one of them would fail the later
        // ones too.
        EXPECT_TRUE(orvtest::listDir(dir.file("Output")).empty());
    }
    // The split on its own fails the same way on the cut file.
    std::filesystem::create_directory(dir.file("sets"));
    // Called without the job around it, with a folder the test has made beforehand. This shows
    // that the split notices the failed read by itself.
    const GpxSplitResult split = splitGpx(dir.file("longcut.gpx"), dir.file("sets"), "longcut");
    EXPECT_FALSE(split.ok);
    EXPECT_NE(split.error.find(dir.file("longcut.gpx")), std::string::npos) << split.error;
    // Expects GDAL's own error line inside the message, so the test depends on the wording of
    // GDAL's GPX reader.
    EXPECT_NE(split.error.find("ERROR 1: XML parsing of GPX file failed"), std::string::npos) << split.error;
}
