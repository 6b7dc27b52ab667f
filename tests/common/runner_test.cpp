#include "common/runner.h"
#include "common/paths.h"
#include "testutil.h"

#include <gdal.h>
#include <gtest/gtest.h>

using namespace orv;

namespace {
int rasterWidth(const std::string& path) {
    GDALAllRegister();
    GDALDatasetH ds = GDALOpen(path.c_str(), GA_ReadOnly);
    if (!ds) return -1;
    int w = GDALGetRasterXSize(ds);
    GDALClose(ds);
    return w;
}
} // namespace

TEST(Runner, ArgumentsReachTheToolIntact) {
    orvtest::TempDir d("orv run dir");
    const std::string src = d.file("src.tif");
    orvtest::makeGeoTiff(src, 64, 32, 1, 10, 50, 0.1, 0.1, 4326);
    const std::vector<std::string> names = {
        "a blank.tif", "it's.tif", "dq\"x.tif", "$x.tif", "semi;colon.tif", "amp&er.tif",
        "back`tick.tif", "-leading.tif", "grüße_ÆØ.tif", "pct%20%x%.tif",
    };
    std::vector<ToolCommand> cmds;
    for (const auto& n : names)
        cmds.push_back({"gdal_translate", {"-q", "-of", "GTiff", "-outsize", "16", "8", "src.tif", "./" + n}, ""});
    RunResult r = WriteRunBat(d.path(), cmds);
    ASSERT_TRUE(r.ok) << r.message << r.log;
    for (const auto& n : names) EXPECT_EQ(rasterWidth(d.file(n)), 16) << n;
    EXPECT_FALSE(FileExists(d.file("run.bat"))) << "the script is removed after the run";
}

TEST(Runner, FailingToolIsReportedAndStopsTheRun) {
    orvtest::TempDir d;
    std::vector<ToolCommand> cmds = {
        {"gdal_translate", {"-q", "missing.tif", "out.tif"}, ""},
        {"sh", {"-c", "echo after > after.txt"}, ""},
    };
    RunResult r = WriteRunBat(d.path(), cmds);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.exitCode, 0);
    EXPECT_EQ(r.failedIndex, 0);
    EXPECT_NE(r.message.find("gdal_translate"), std::string::npos) << r.message;
    EXPECT_FALSE(FileExists(d.file("after.txt")));
    EXPECT_FALSE(FileExists(d.file("run.bat")));
}

TEST(Runner, MissingProgramAndOutputRedirection) {
    orvtest::TempDir d;
    RunResult r = WriteRunBat(d.path(), {{"no-such-tool-orv", {"x"}, ""}});
    EXPECT_FALSE(r.ok);

    const std::string src = d.file("s.tif");
    orvtest::makeGeoTiff(src, 8, 8, 1, 0, 0, 1, 1, 4326);
    r = WriteRunBat(d.path(), {{"gdalinfo", {"s.tif"}, "info & more.txt"}}, Preamble::Short);
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_NE(orvtest::readFile(d.file("info & more.txt")).find("Size is 8, 8"), std::string::npos);

    RunResult e = ExecCmd({"sh", "-c", "exit 3"}, d.path());
    EXPECT_FALSE(e.ok);
    EXPECT_EQ(e.exitCode, 3);
}

TEST(Runner, ScriptQuotesEveryWordAndKeepsThePreamble) {
    std::string t = runBatText({{"gdal_translate", {"it's", "$HOME"}, "o;ut"}}, Preamble::FullPython);
    EXPECT_NE(t.find("'gdal_translate' 'it'\\''s' '$HOME' > 'o;ut'"), std::string::npos) << t;
    EXPECT_NE(t.find("$FWTOOLS_DIR/python"), std::string::npos);
    EXPECT_NE(t.find("GDAL_DATA"), std::string::npos);
    std::string s = runBatText({}, Preamble::Short);
    EXPECT_EQ(s.find("GDAL_DATA"), std::string::npos);
}

TEST(Runner, ToolEnvironmentExtendsPath) {
    const std::string before = ::getenv("PATH");
    ToolEnv::setenv();
    const std::string after = ::getenv("PATH");
    EXPECT_EQ(after.rfind(before, 0), 0u) << "PATH is extended, never replaced";
    EXPECT_STREQ(::getenv("FWTOOLS_DIR"), ToolEnv::fwtoolsdir().c_str());
    const char* gd = ::getenv("GDAL_DATA");
    if (gd) EXPECT_TRUE(DirExists(gd));
}

TEST(Runner, SideBySideScriptsReportTheFirstFailure) {
    orvtest::TempDir d;
    orvtest::makeGeoTiff(d.file("s.tif"), 16, 16, 1, 0, 0, 1, 1, 4326);
    std::vector<RunBatch> batches;
    for (int i = 0; i < 6; ++i)
        batches.push_back({d.path(), {{"gdal_translate", {"-q", "s.tif", "o" + std::to_string(i) + ".tif"}, ""},
                                      {"gdal_translate", {"-q", "-outsize", "4", "4", "o" + std::to_string(i) + ".tif",
                                                          "p" + std::to_string(i) + ".tif"}, ""}}});
    RunResult r = WriteRunBats(batches, Preamble::Full, 3);
    ASSERT_TRUE(r.ok) << r.message;
    for (int i = 0; i < 6; ++i) EXPECT_TRUE(FileExists(d.file("p" + std::to_string(i) + ".tif"))) << i;

    batches[2].commands[0].args[1] = "missing.tif";
    batches[4].commands[1].args[4] = "missing.tif";
    r = WriteRunBats(batches, Preamble::Short, 2);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.failedIndex, 0) << "the first failing script, batch 2, failed at its first command";
    EXPECT_NE(r.message.find("gdal_translate failed"), std::string::npos) << r.message;
    for (int i = 0; i < 6; ++i) EXPECT_FALSE(FileExists(d.file("run-" + std::to_string(i) + ".bat"))) << i;
}
