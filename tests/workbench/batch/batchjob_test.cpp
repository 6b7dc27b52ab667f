// The batch conventions every tab shares, against the real gdal_translate.
#include "testutil.h"
#include "common/paths.h"
#include "workbench/batch/batchjob.h"

#include <gtest/gtest.h>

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
    {
        JobWorkDir work(out);
        workPath = work.path();
        for (const char* n : {"roads.shp", "roads.SHX", "roads.dbf", "roads.shp.xml", "roads_1.shp"})
            orvtest::writeFile(work.file(n), std::string("new ") + n);
        std::vector<std::string> files = companionFiles(work.path(), "roads");
        ASSERT_EQ(files.size(), 3u);
        EXPECT_TRUE(deliverFiles(files, out).ok);
    }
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
