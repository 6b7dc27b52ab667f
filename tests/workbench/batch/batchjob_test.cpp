// The batch conventions every tab shares, against the real gdal_translate.
#include "demfixture.h"
#include "raster_fixture.h"
#include "testutil.h"
#include "vector_fixture.h"
#include "common/paths.h"
#include "workbench/batch/batchjob.h"
#include "workbench/batch/demcontour.h"
#include "workbench/batch/gpsbatch.h"
#include "workbench/batch/vectorbatch.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

using namespace orv;
using namespace orv::wb;

TEST(BatchJob, ToolRunIsJudgedByExitStatusAndFreshOutputs) {
    orvtest::TempDir dir;
    orvtest::makeGeoTiff(dir.file("in.tif"), 64, 32, 1, 10, 50, 0.01, 0.01, 4326);
    std::string out = ensureOutputDir(dir.file("in.tif"));
    ASSERT_EQ(out, dir.file("Output"));
    JobWorkDir work(out);
    ASSERT_TRUE(work.ok());

    // A good run with its output.
    JobResult ok = runTools(work.path(), {{"gdal_translate", {"-of", "PNG", dir.file("in.tif"), work.file("in.png")}, ""}},
                            {work.file("in.png")});
    EXPECT_TRUE(ok.ok) << ok.error;

    // A failing tool is a failure even when an earlier file of that name exists.
    JobResult bad = runTools(work.path(), {{"gdal_translate", {"-of", "PNG", dir.file("missing.tif"), work.file("in.png")}, ""}},
                             {work.file("in.png")});
    EXPECT_FALSE(bad.ok);
    EXPECT_FALSE(bad.error.empty());

    // Exit 0 but the expected file is not there.
    JobResult none = runTools(work.path(), {{"true", {}, ""}}, {work.file("nothing.png")});
    EXPECT_FALSE(none.ok);
    EXPECT_NE(none.error.find("nothing.png"), std::string::npos);

    // Exit 0 with an empty file.
    orvtest::writeFile(work.file("empty.png"), "");
    JobResult empty = runTools(work.path(), {{"true", {}, ""}}, {work.file("empty.png")});
    EXPECT_FALSE(empty.ok);
}

TEST(BatchJob, CompanionsAreDeliveredByRenameAndTheWorkFolderGoes) {
    orvtest::TempDir dir;
    std::string out = ensureOutputDir(dir.file("roads.shp"));
    orvtest::writeFile(joinPath(out, "roads.shp"), "old");
    std::string workPath;
    std::vector<std::string> asked;
    {
        JobWorkDir work(out);
        workPath = work.path();
        for (const char* n : {"roads.shp", "roads.SHX", "roads.dbf", "roads.shp.xml", "roads_1.shp"})
            orvtest::writeFile(work.file(n), std::string("new ") + n);
        std::vector<std::string> files = companionFiles(work.path(), "roads");
        ASSERT_EQ(files.size(), 3u);
        EXPECT_TRUE(deliverFiles(files, out, [&](const std::vector<std::string>& f) {
                        asked = f;
                        return true;
                    }).ok);
    }
    EXPECT_EQ(asked, std::vector<std::string>{joinPath(out, "roads.shp")}) << "only the file written over is asked about";
    EXPECT_EQ(orvtest::readFile(joinPath(out, "roads.shp")), "new roads.shp");
    EXPECT_TRUE(orvtest::fileExists(joinPath(out, "roads.SHX")));
    EXPECT_FALSE(orvtest::fileExists(joinPath(out, "roads_1.shp")));
    EXPECT_FALSE(DirExists(workPath));
}

TEST(BatchJob, OneFailingJobDoesNotStopTheOthers) {
    std::vector<std::string> seen;
    BatchSummary s = runJobs(
        3,
        [](size_t i) -> JobResult {
            if (i == 1) throw std::runtime_error("boom");
            return JobResult::success();
        },
        [&](size_t i, size_t n) { seen.push_back(progressText(i, n)); });
    EXPECT_EQ(s.total, 3u);
    ASSERT_EQ(s.failed, std::vector<size_t>{1});
    EXPECT_EQ(seen, (std::vector<std::string>{"Translating file 1 from 3", "Translating file 2 from 3",
                                              "Translating file 3 from 3"}));
}

// How a run closes, from its jobs' results: a failure or a tool's errors
// make it end with errors; a run in which every job was skipped translated
// nothing and says how many were skipped.
TEST(BatchJob, TheClosingTextFollowsWhatTheJobsDid) {
    JobResult warned = JobResult::success();
    warned.toolErrors = {"ERROR 1: a feature could not be read"};
    const JobResult ok = JobResult::success(), failed = JobResult::failure("x"), skipped = JobResult::skip("kept");
    struct Case {
        std::vector<JobResult> jobs;
        std::string closing;
    };
    const std::vector<Case> cases = {
        {{ok, skipped}, kBatchFinished},
        {{skipped}, "Nothing was translated: 1 job was skipped."},
        {{skipped, skipped, skipped}, "Nothing was translated: 3 jobs were skipped."},
        {{skipped, failed}, kBatchWithErrors},
        {{skipped, warned}, kBatchWithErrors},
        {{ok, ok}, kBatchFinished},
    };
    for (const Case& c : cases) {
        const BatchSummary s = runJobs(c.jobs.size(), [&](size_t i) { return c.jobs[i]; });
        EXPECT_EQ(batchClosingText(s), c.closing) << c.jobs.size() << " jobs";
    }
}

// The question before a result replaces an earlier one names what is
// written over and what is removed, and names every file that only looks
// like the result's, however many files there are.
TEST(BatchJob, TheReplaceQuestionNamesWhatGoes) {
    Replacement r;
    for (int i = 1; i <= 15; ++i) r.removed.push_back("/o/t_" + std::to_string(i) + "_1.tif");
    r.writtenOver = {"/o/t_1_1.wld"};
    r.removed.push_back("/o/t_9_9.tif");
    r.unrecorded = {"/o/t_9_9.tif"};
    const std::string q = overwriteQuestion(r, "raster file");
    EXPECT_EQ(q.rfind("This file only looks like a file of this result: this program has no record of making it. "
                      "It will be removed or overwritten too:\n/o/t_9_9.tif\n",
                      0),
              0u)
        << q;
    EXPECT_NE(q.find("\nThis output file will be overwritten:\n/o/t_1_1.wld\n"), std::string::npos) << q;
    EXPECT_NE(q.find("\nThese 15 earlier files of this result will be removed:\n/o/t_1_1.tif\n"), std::string::npos) << q;
    EXPECT_NE(q.find("\nand 3 more\nDo you want to replace them?"), std::string::npos) << q;
    EXPECT_EQ(q.find("t_9_9.tif"), q.rfind("t_9_9.tif")) << "named once, among the look-alikes";
    // Without files to remove the question stays the plain one.
    EXPECT_EQ(overwriteQuestion(Replacement{{"/o/a.tif"}, {}, {}}, "raster file"),
              "The output raster file [ /o/a.tif ] already exists. Do you want to overwrite it?");
}

// Nothing in Output changes before the job may write there: a folder of a
// delivered name is replaced only when this program made it, any other
// folder fails the job naming it, and existing files (and stale side files
// to remove) are asked about; No skips the job and moves nothing.
TEST(BatchJob, DeliveryAsksAboutFilesAndReplacesOnlyItsOwnFolders) {
    orvtest::TempDir dir;
    const std::string out = dir.file("Output"), work = dir.file("work");
    ASSERT_FALSE(ensureDir(out).empty());
    ASSERT_FALSE(ensureDir(work).empty());
    std::vector<std::vector<std::string>> asked;
    bool answer = false;
    const ReplaceCheck check = [&](const std::vector<std::string>& f) {
        asked.push_back(f);
        return answer;
    };
    auto resultFolder = [&](const std::string& content) {
        ASSERT_FALSE(ensureDir(joinPath(work, "scan.hkv")).empty());
        orvtest::writeFile(joinPath(work, "scan.hkv/image_data"), content);
    };

    // The user's folder of the result's name stays whole; the job fails naming it.
    ASSERT_FALSE(ensureDir(joinPath(out, "scan.hkv")).empty());
    orvtest::writeFile(joinPath(out, "scan.hkv/mine.txt"), "the user's");
    resultFolder("first");
    JobResult r = deliverFiles({joinPath(work, "scan.hkv")}, out, check);
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.skipped);
    EXPECT_NE(r.error.find("The folder " + joinPath(out, "scan.hkv") + " already exists and was not made by this program"),
              std::string::npos)
        << r.error;
    EXPECT_EQ(orvtest::readFile(joinPath(out, "scan.hkv/mine.txt")), "the user's");
    EXPECT_TRUE(asked.empty());

    // A folder it delivered carries the mark, and a later one replaces it unasked.
    ASSERT_TRUE(std::filesystem::remove_all(joinPath(out, "scan.hkv")) > 0);
    ASSERT_TRUE(deliverFiles({joinPath(work, "scan.hkv")}, out, check).ok);
    EXPECT_TRUE(FileExists(joinPath(out, std::string("scan.hkv/") + kResultFolderMark)));
    resultFolder("second");
    ASSERT_TRUE(deliverFiles({joinPath(work, "scan.hkv")}, out, check).ok);
    EXPECT_EQ(orvtest::readFile(joinPath(out, "scan.hkv/image_data")), "second");
    EXPECT_TRUE(asked.empty());

    // Files: asked about, the stale side file with them; No keeps them all.
    orvtest::writeFile(joinPath(out, "roads.kml"), "the user's own");
    orvtest::writeFile(joinPath(out, "roads.kml.aux.xml"), "side");
    orvtest::writeFile(joinPath(work, "roads.kml"), "new");
    orvtest::writeFile(joinPath(work, "roads.gfs"), "new side");
    r = deliverFiles({joinPath(work, "roads.kml"), joinPath(work, "roads.gfs")}, out, check,
                     {joinPath(out, "roads.kml.aux.xml")});
    EXPECT_TRUE(r.skipped);
    EXPECT_FALSE(r.ok);
    const std::vector<std::string> both = {joinPath(out, "roads.kml"), joinPath(out, "roads.kml.aux.xml")};
    EXPECT_EQ(asked, std::vector<std::vector<std::string>>{both});
    EXPECT_EQ(r.error, "the existing files were kept:\n" + both[0] + "\n" + both[1]);
    EXPECT_EQ(orvtest::readFile(joinPath(out, "roads.kml")), "the user's own");
    EXPECT_TRUE(FileExists(joinPath(out, "roads.kml.aux.xml")));
    EXPECT_FALSE(FileExists(joinPath(out, "roads.gfs"))) << "nothing moves before the answer";
    EXPECT_EQ(jobSkippedText("/d/roads.shp", r.error), "Skipped /d/roads.shp: " + r.error);
    // No check at all agrees to nothing.
    EXPECT_TRUE(deliverFiles({joinPath(work, "roads.kml")}, out, {}).skipped);
    answer = true;
    ASSERT_TRUE(deliverFiles({joinPath(work, "roads.kml"), joinPath(work, "roads.gfs")}, out, check,
                             {joinPath(out, "roads.kml.aux.xml")})
                    .ok);
    EXPECT_EQ(orvtest::readFile(joinPath(out, "roads.kml")), "new");
    EXPECT_FALSE(FileExists(joinPath(out, "roads.kml.aux.xml")));
    EXPECT_EQ(overwriteQuestion({both[0]}, "vector file"),
              "The output vector file [ " + both[0] + " ] already exists. Do you want to overwrite it?");
}

TEST(BatchJob, ConsentCoversAFileOnlyAsItWasWhenAgreed) {
    orvtest::TempDir dir;
    const std::string a = dir.file("a.kml"), b = dir.file("b.kml"), later = dir.file("later.kml");
    orvtest::writeFile(a, "one");
    orvtest::writeFile(b, "two");
    OutputConsent agreed;
    agreed.agree({a, b, later});
    EXPECT_TRUE(agreed.uncovered({a, b}).empty());
    orvtest::writeFile(later, "made after the answer");
    orvtest::writeFile(b, "changed after the answer");
    std::filesystem::remove(a);
    orvtest::writeFile(a, "one"); // the same text in a new file
    EXPECT_EQ(agreed.uncovered({a, b, later}), (std::vector<std::string>{a, b, later}));
}

TEST(BatchJob, ExistingOutputsAreTheResultAndItsFormatsSideFiles) {
    orvtest::TempDir dir;
    for (const char* n : {"roads.shp", "roads.SHX", "roads.dbf", "roads.prj", "roads.kml", "roads.shp.xml", "roads_1.shp"})
        orvtest::writeFile(dir.file(n), "x");
    ASSERT_FALSE(ensureDir(dir.file("roads.cpg")).empty()); // a folder is no file to write over
    EXPECT_EQ(existingOutputs(dir.path(), "roads", outputExtensions("shp")),
              (std::vector<std::string>{dir.file("roads.SHX"), dir.file("roads.dbf"), dir.file("roads.prj"),
                                        dir.file("roads.shp")}));
    EXPECT_EQ(existingOutputs(dir.path(), "roads", outputExtensions("kml")), std::vector<std::string>{dir.file("roads.kml")});
}

// A job whose "Output" folder cannot be made (a file holds the name) fails
// on every tab with the file-access text and the system's reason; nothing
// of the user's is touched.
TEST(BatchJob, EveryTabFailsAJobThatCannotWriteItsOutputWithTheFileAccessText) {
    orvtest::TempDir dir;
    orvtest::writeFile(dir.file("Output"), "a file of the user's named Output");
    orvtest::makeGeoTiff(dir.file("scan.tif"), 40, 30, 1, 500000, 5000000, 30, 30, 32633);
    orvtest::makeRoads(dir.file("roads.shp"));
    orvtest::writeFile(dir.file("trip.gpx"),
                       "<?xml version=\"1.0\"?><gpx version=\"1.1\" creator=\"t\" "
                       "xmlns=\"http://www.topografix.com/GPX/1/1\"><wpt lat=\"48\" lon=\"16\"/></gpx>\n");
    demtest::makeDem(dir.file("dem.tif"));
    struct Case {
        const char* tab;
        std::function<std::string()> run; // the failure text the tab shows
    };
    const std::vector<Case> cases = {
        {"raster", [&] { return runRasterJob(rbtest::rasterJob(dir.file("scan.tif"), "PNG", "png", "32633", "32633", false, 0)).error; }},
        {"tiles",
         [&] {
             RasterJobInput j = rbtest::rasterJob(dir.file("scan.tif"), "PNG", "png", "32633", "32633", false, 0);
             j.tiled = true;
             j.tileWidth = j.tileHeight = 16;
             return runRasterJob(j).error;
         }},
        {"vector",
         [&] {
             VectorAddChoices c;
             c.path = dir.file("roads.shp");
             c.sourceEpsg = "32633";
             c.targetEpsg = "4326";
             c.combo1Text = "Keyhole Markup Language (*.KML)";
             return runVectorJob(makeVectorJob(c), VectorBatchSettings{}).error;
         }},
        {"GPS", [&] { return runGpsJob({dir.file("trip.gpx"), 41, "SHP", dir.file("Output/trip_wpt.shp")}).error; }},
        {"DEM",
         [&] {
             DemContourRequest req;
             req.input = dir.file("dem.tif");
             req.output = dir.file("Output/dem.shp");
             req.format = "ESRI Shape (*.SHP)";
             req.interval = "100";
             const DemContourResult r = runDemContour(planDemContour(req), req);
             std::string text;
             for (const auto& l : r.logLines) text += l + "\n";
             return text;
         }},
    };
    for (const Case& c : cases) {
        const std::string text = c.run();
        EXPECT_NE(text.find(std::string(kFileAccessError) + "\nCannot make the folder " + dir.file("Output") + ": "),
                  std::string::npos)
            << c.tab << ": " << text;
    }
    EXPECT_EQ(orvtest::readFile(dir.file("Output")), "a file of the user's named Output");
}
