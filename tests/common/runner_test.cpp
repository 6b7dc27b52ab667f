/*
 * Runs real GDAL and shell programs through generated scripts in temporary folders and checks the
 * files they leave and the results reported. WriteRunBat takes one list of commands for a work
 * folder, while WriteRunBats takes several lists that may run side by side or wait for one
 * another. Both answer with a RunResult, whose ok, exitCode, failedIndex, message and log the
 * tests read. The tool road, in-process or as separate processes, is process-wide state, so tests
 * that need both go through onRoad, which restores it afterwards. The environment set by ToolEnv
 * and the folder of run records are shared by the whole test process too.
 */
#include "common/runner.h"
#include "common/paths.h"
#include "testutil.h"

#include <gdal.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace orv;

namespace {
// Gives -1 when the file cannot be opened, so a missing or broken output fails the caller's width
// comparison instead of crashing the test. The drivers have to be registered before GDALOpen can
// recognise a format.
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
    // The blanks in the folder name put the work folder itself to the quoting test, not just the
    // arguments.
    orvtest::TempDir d("orv run dir");
    const std::string src = d.file("src.tif");
    orvtest::makeGeoTiff(src, 64, 32, 1, 10, 50, 0.1, 0.1, 4326);
    // Nearly every name holds something a shell or an option parser would treat specially: a
    // blank, quotes, a variable, a command separator, a background sign, command substitution or a
    // leading dash. The others bring non-ASCII letters and percent signs.
    const std::vector<std::string> names = {
        "a blank.tif", "it's.tif", "dq\"x.tif", "$x.tif", "semi;colon.tif", "amp&er.tif",
        "back`tick.tif", "-leading.tif", "grüße_ÆØ.tif", "pct%20%x%.tif",
    };
    std::vector<ToolCommand> cmds;
    // The "./" keeps "-leading.tif" from being read as an option. The source is 64 pixels wide and
    // the output 16, so finding 16 shows that the tool took its size arguments and wrote under
    // exactly this name.
    for (const auto& n : names)
        cmds.push_back({"gdal_translate", {"-q", "-of", "GTiff", "-outsize", "16", "8", "src.tif", "./" + n}, ""});
    RunResult r = WriteRunBat(d.path(), cmds);
    ASSERT_TRUE(r.ok) << r.message << r.log;
    for (const auto& n : names) EXPECT_EQ(rasterWidth(d.file(n)), 16) << n;
    EXPECT_FALSE(FileExists(d.file("run.bat"))) << "the script is removed after the run";
}

TEST(Runner, FailingToolIsReportedAndStopsTheRun) {
    orvtest::TempDir d;
    // The second command would succeed on its own and leave after.txt, so the absence of that file
    // shows that the run stopped at the first failure. failedIndex counts from zero, hence 0 for
    // gdal_translate.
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
    // The third field of a command names the file that receives its standard output. The blank and
    // the ampersand in it must be quoted like an argument, or the shell would split the
    // redirection.
    r = WriteRunBat(d.path(), {{"gdalinfo", {"s.tif"}, "info & more.txt"}}, Preamble::Short);
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_NE(orvtest::readFile(d.file("info & more.txt")).find("Size is 8, 8"), std::string::npos);

    // ExecCmd takes the program as the first word of its list, and the exit status 3 has to come
    // back unchanged rather than as a general failure.
    RunResult e = ExecCmd({"sh", "-c", "exit 3"}, d.path());
    EXPECT_FALSE(e.ok);
    EXPECT_EQ(e.exitCode, 3);
}

TEST(Runner, ScriptQuotesEveryWordAndKeepsThePreamble) {
    // Inside single quotes the shell expands nothing, so $HOME stays literal. A single quote
    // cannot stand inside them: it's becomes 'it'\''s', which closes the quotes, adds an escaped
    // quote and opens them again.
    std::string t = runBatText({{"gdal_translate", {"it's", "$HOME"}, "o;ut"}}, Preamble::FullPython);
    EXPECT_NE(t.find("'gdal_translate' 'it'\\''s' '$HOME' > 'o;ut'"), std::string::npos) << t;
    EXPECT_NE(t.find("$FWTOOLS_DIR/python"), std::string::npos);
    EXPECT_NE(t.find("GDAL_DATA"), std::string::npos);
    // An empty command list still gives a script text, which makes it possible to look at the
    // short preamble alone.
    std::string s = runBatText({}, Preamble::Short);
    EXPECT_EQ(s.find("GDAL_DATA"), std::string::npos);
}

TEST(Runner, ToolEnvironmentExtendsPath) {
    const std::string before = ::getenv("PATH");
    // This changes the environment of the test process itself, and nothing here puts it back, so
    // tests that run later in the same process see the longer PATH.
    ToolEnv::setenv();
    const std::string after = ::getenv("PATH");
    // rfind with position 0 matches at the very start or not at all. The old value must therefore
    // come first, which keeps the user's own directories ahead of the added ones.
    EXPECT_EQ(after.rfind(before, 0), 0u) << "PATH is extended, never replaced";
    EXPECT_STREQ(::getenv("FWTOOLS_DIR"), ToolEnv::fwtoolsdir().c_str());
    const char* gd = ::getenv("GDAL_DATA");
    // GDAL_DATA may stay unset, but a value that is set must name an existing folder.
    if (gd) EXPECT_TRUE(DirExists(gd));
}

TEST(Runner, SideBySideScriptsReportTheFirstFailure) {
    orvtest::TempDir d;
    orvtest::makeGeoTiff(d.file("s.tif"), 16, 16, 1, 0, 0, 1, 1, 4326);
    std::vector<RunBatch> batches;
    // The second command of a batch reads the file its first command writes, so p0.tif to p5.tif
    // can appear only if the order inside a batch is kept while the batches themselves overlap.
    for (int i = 0; i < 6; ++i)
        batches.push_back({d.path(), {{"gdal_translate", {"-q", "s.tif", "o" + std::to_string(i) + ".tif"}, ""},
                                      {"gdal_translate", {"-q", "-outsize", "4", "4", "o" + std::to_string(i) + ".tif",
                                                          "p" + std::to_string(i) + ".tif"}, ""}}});
    RunResult r = WriteRunBats(batches, Preamble::Full, 3);
    ASSERT_TRUE(r.ok) << r.message;
    for (int i = 0; i < 6; ++i) EXPECT_TRUE(FileExists(d.file("p" + std::to_string(i) + ".tif"))) << i;

    // Both replaced arguments are input names: index 1 in the first command, and index 4 in the
    // second, after -q, -outsize, 4 and 4. Batch 2 now fails at command 0 and batch 4 at command
    // 1, so failedIndex tells which of the two was reported.
    batches[2].commands[0].args[1] = "missing.tif";
    batches[4].commands[1].args[4] = "missing.tif";
    r = WriteRunBats(batches, Preamble::Short, 2);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.failedIndex, 0) << "the first failing script, batch 2, failed at its first command";
    EXPECT_NE(r.message.find("gdal_translate failed"), std::string::npos) << r.message;
    for (int i = 0; i < 6; ++i) EXPECT_FALSE(FileExists(d.file("run-" + std::to_string(i) + ".bat"))) << i;
}

namespace {
// Runs f with the tool road set, and puts the default back.
template <class F> void onRoad(ToolRoad road, F f) {
    // A failed ASSERT inside f returns from f alone. The earlier road is still put back in that
    // case, and the calling test goes on after onRoad.
    const ToolRoad before = toolRoad();
    setToolRoad(road);
    f();
    setToolRoad(before);
}
const char* roadName(ToolRoad r) { return r == ToolRoad::InProcess ? "in-process" : "process"; }
} // namespace

// The script records go to the program's own folder: a user's files of the
// same names in the data folder are left exactly as they were.
TEST(Runner, ScriptRecordsStayOutOfTheDataFolder) {
    orvtest::TempDir d;
    orvtest::makeGeoTiff(d.file("s.tif"), 8, 8, 1, 0, 0, 1, 1, 4326);
    // The mixed line ends make a rewrite that normalises them visible as well as a plain
    // overwrite.
    const std::string mine = "my own notes\r\nnot a script\n";
    // These are the script names a single run and a pair of batches would use, matching the two
    // kinds of run below.
    for (const char* n : {"run.bat", "run-0.bat", "run-1.bat"}) ASSERT_TRUE(writeFileAtomic(d.file(n), mine));
    for (ToolRoad road : {ToolRoad::InProcess, ToolRoad::Process}) {
        SCOPED_TRACE(roadName(road));
        onRoad(road, [&] {
            RunResult r = WriteRunBat(d.path(), {{"gdal_translate", {"-q", "s.tif", "./one.tif"}, ""}});
            ASSERT_TRUE(r.ok) << r.message;
            r = WriteRunBats({{d.path(), {{"gdal_translate", {"-q", "s.tif", "./a.tif"}, ""}}},
                              {d.path(), {{"gdal_translate", {"-q", "s.tif", "./b.tif"}, ""}}}});
            ASSERT_TRUE(r.ok) << r.message;
        });
        for (const char* n : {"run.bat", "run-0.bat", "run-1.bat"}) EXPECT_EQ(orvtest::readFile(d.file(n)), mine) << n;
    }
    const std::string records = runRecordFolder();
    ASSERT_FALSE(records.empty());
    // A result of 0 would mean that the record path begins with the data folder's path, that is,
    // lies inside it.
    EXPECT_NE(records.rfind(d.path(), 0), 0u);
    int left = 0;
    // Regular files alone are counted, so empty folders may remain after the runs.
    for (auto& e : std::filesystem::recursive_directory_iterator(records))
        if (e.is_regular_file()) ++left;
    EXPECT_EQ(left, 0) << "the records are removed after each run";
}

// The same commands read the same on both roads: outputs byte for byte,
// relative names taken in the work folder, the failing command and the
// tool's own error line.
TEST(Runner, BothRoadsGiveTheSameFilesAndFailures) {
    orvtest::TempDir d("orv roads");
    orvtest::makeGeoTiff(d.file("s.tif"), 40, 30, 3, 10, 50, 0.01, 0.01, 4326);
    ASSERT_TRUE(writeFileAtomic(d.file("p.geojson"),
                                "{\"type\":\"FeatureCollection\",\"features\":[{\"type\":\"Feature\",\"properties\":"
                                "{\"name\":\"a & b\"},\"geometry\":{\"type\":\"Point\",\"coordinates\":[10.5,49.5]}}]}"));
    struct Case {
        const char* what;
        ToolCommand cmd;
        const char* out; // written into the work folder
    };
    const std::vector<Case> cases = {
        {"translate", {"gdal_translate", {"-of", "PNG", "-co", "WORLDFILE=ON", "-outsize", "20", "15", "s.tif", "./o.png"}, ""}, "o.png"},
        {"warp", {"gdalwarp", {"-q", "-of", "GTiff", "-t_srs", "EPSG:3857", "s.tif", "o.tif"}, ""}, "o.tif"},
        {"vector", {"ogr2ogr", {"-f", "KML", "o.kml", "p.geojson"}, ""}, "o.kml"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Indexed by the comparison with InProcess below: 0 holds the output of the process road,
        // 1 that of the in-process road.
        std::string bytes[2];
        for (ToolRoad road : {ToolRoad::Process, ToolRoad::InProcess}) {
            // Without this, the file left by the first road could pass for the output of the
            // second, and the comparison would prove nothing.
            std::remove(d.file(c.out).c_str());
            onRoad(road, [&] {
                const RunResult r = WriteRunBat(d.path(), {c.cmd});
                ASSERT_TRUE(r.ok) << roadName(road) << ": " << r.message << r.log;
            });
            bytes[road == ToolRoad::InProcess] = orvtest::readFile(d.file(c.out));
        }
        // Two empty results would also compare equal, so the content is checked first.
        EXPECT_FALSE(bytes[0].empty());
        // Comparing inside EXPECT_TRUE keeps a mismatch from printing whole binary files into the
        // test output.
        EXPECT_TRUE(bytes[0] == bytes[1]) << "the two roads wrote different files";
        // c.out is a relative name, so this looks in the test program's current folder. An
        // in-process call that resolved names there instead of in the work folder would be caught
        // here.
        EXPECT_FALSE(FileExists(c.out)) << "nothing is written into the program's own folder";
    }

    for (ToolRoad road : {ToolRoad::Process, ToolRoad::InProcess}) {
        SCOPED_TRACE(roadName(road));
        onRoad(road, [&] {
            // Two batches fail side by side; each one's message is its own.
            std::vector<RunBatch> batches = {
                {d.path(), {{"gdal_translate", {"-q", "s.tif", "./x0.tif"}, ""}}},
                {d.path(), {{"gdal_translate", {"-q", "s.tif", "./x1.tif"}, ""},
                            {"gdal_translate", {"-q", "first-missing.tif", "./y1.tif"}, ""}}},
                {d.path(), {{"gdal_translate", {"-q", "second-missing.tif", "./y2.tif"}, ""}}},
            };
            // Batch 1 fails at its second command and batch 2 at its first, so batch 2 may well
            // fail earlier in time. The report must still be that of batch 1, the first in list
            // order: failedIndex is 1, and the name from batch 2 must not appear in the message.
            const RunResult r = WriteRunBats(batches, Preamble::Full, 3);
            EXPECT_FALSE(r.ok);
            EXPECT_EQ(r.exitCode, 1);
            EXPECT_EQ(r.failedIndex, 1);
            EXPECT_EQ(r.message.rfind("gdal_translate failed (exit status 1):\n", 0), 0u) << r.message;
            EXPECT_NE(r.message.find("ERROR 4: "), std::string::npos) << r.message;
            const size_t first = r.message.find("first-missing.tif: ");
            ASSERT_NE(first, std::string::npos) << r.message;
            // The text from the file name onward is handed over, so the headline and the error
            // number before it cannot satisfy the check.
            EXPECT_TRUE(orvtest::tellsNoSuchFile(r.message.substr(first))) << r.message;
            EXPECT_EQ(r.message.find("second-missing"), std::string::npos) << r.message;
        });
    }
}

// A tool that reports an error and still ends with 0 (ogr2ogr on a cut
// shapefile): the run succeeds and its error line is in the run's log, on
// both roads.
TEST(Runner, ErrorLinesOfASuccessfulRunReachTheLog) {
    orvtest::TempDir d;
    ASSERT_TRUE(writeFileAtomic(d.file("pts.csv"), "WKT,name\n\"POINT (1 2)\",a\n\"POINT (3 4)\",b\n"));
    // The open option makes the WKT column the geometry, which gives a point shapefile with two
    // records to damage.
    ASSERT_EQ(orvtest::runProgram({"ogr2ogr", "-f", "ESRI Shapefile", d.file("pts.shp"), d.file("pts.csv"), "-oo",
                                   "GEOM_POSSIBLE_NAMES=WKT"}),
              0);
    // A shapefile has a 100-byte header and each point record takes 28 bytes, so the whole file is
    // 156 bytes. Cutting at 130 keeps the first point complete and leaves two bytes of the second,
    // which makes the reader report an error midway.
    std::filesystem::resize_file(d.file("pts.shp"), 130);
    for (ToolRoad road : {ToolRoad::Process, ToolRoad::InProcess}) {
        SCOPED_TRACE(roadName(road));
        std::remove(d.file("out.gml").c_str());
        onRoad(road, [&] {
            const RunResult r = WriteRunBat(d.path(), {{"ogr2ogr", {"-f", "GML", "out.gml", "pts.shp"}, ""}});
            ASSERT_TRUE(r.ok) << r.message;
            const std::vector<std::string> errors = toolErrorLines(r.log);
            ASSERT_EQ(errors.size(), 1u) << r.log;
            EXPECT_EQ(errors[0].rfind("ERROR 1: Error in fread() reading object of size ", 0), 0u) << errors[0];
        });
    }
    // The error is found behind progress output on the same line, and that progress text is
    // dropped from the result. The warning, the bare word ERROR and the line without a number
    // after ERROR do not count.
    EXPECT_EQ(toolErrorLines("0...10...ERROR 4: gone\nWarning 1: w\nNo ERROR here\nERROR x: no\n"),
              std::vector<std::string>{"ERROR 4: gone"});
}

// A batch with `after` starts once that batch succeeded, and never after it failed.
TEST(Runner, DependentBatchesWaitForTheirSource) {
    orvtest::TempDir d;
    orvtest::makeGeoTiff(d.file("s.tif"), 16, 16, 1, 0, 0, 1, 1, 4326);
    // The number after the commands is the index of the batch to wait for. Batch 1 cuts its window
    // from big.tif, which batch 0 writes, and batch 3 depends on batch 2, which is bound to fail
    // because its input does not exist.
    std::vector<RunBatch> batches = {
        {d.path(), {{"gdal_translate", {"-q", "-outsize", "64", "64", "s.tif", "./big.tif"}, ""}}},
        {d.path(), {{"gdal_translate", {"-q", "-srcwin", "32", "32", "32", "32", "big.tif", "./part.tif"}, ""}}, 0},
        {d.path(), {{"gdal_translate", {"-q", "nothing.tif", "./n.tif"}, ""}}},
        {d.path(), {{"gdal_translate", {"-q", "n.tif", "./after-failure.tif"}, ""}}, 2},
    };
    for (ToolRoad road : {ToolRoad::InProcess, ToolRoad::Process}) {
        SCOPED_TRACE(roadName(road));
        onRoad(road, [&] {
            // The two good batches run alone first, so that success of a dependent batch is
            // checked apart from the failing pair.
            RunResult r = WriteRunBats({batches[0], batches[1]}, Preamble::Full, 4);
            EXPECT_TRUE(r.ok) << r.message;
            EXPECT_EQ(rasterWidth(d.file("part.tif")), 32);
            r = WriteRunBats(batches, Preamble::Full, 4);
            EXPECT_FALSE(r.ok);
            EXPECT_NE(r.message.find("nothing.tif"), std::string::npos) << r.message;
            EXPECT_FALSE(FileExists(d.file("after-failure.tif")));
            // A wait for itself or a later batch would never end: refused, nothing run.
            for (int after : {1, 2}) {
                // The new batch stands at index 1, so 1 names itself and 2 a place after it. Its
                // input s.tif exists, so a missing w.tif means that the batch was refused, not
                // that the tool failed.
                r = WriteRunBats({batches[0], {d.path(), {{"gdal_translate", {"-q", "s.tif", "./w.tif"}, ""}}, after}},
                                 Preamble::Full, 4);
                EXPECT_FALSE(r.ok);
                EXPECT_NE(r.message.find("does not come before it"), std::string::npos) << r.message;
                EXPECT_FALSE(FileExists(d.file("w.tif")));
            }
        });
    }
}

// Start hooks run on the calling thread, in batch order, for the batches
// that ran; a batch that never starts (after a failure) is not announced.
TEST(Runner, StartHooksRunInOrderOnTheCallingThread) {
    orvtest::TempDir d;
    orvtest::makeGeoTiff(d.file("s.tif"), 16, 16, 1, 0, 0, 1, 1, 4326);
    const std::thread::id caller = std::this_thread::get_id();
    // The hooks write order and elsewhere without a lock, which is sound as long as they run on
    // the calling thread, the very rule this test checks.
    std::vector<int> order;
    bool elsewhere = false;
    // The number is captured by value because the returned function outlives this call, while the
    // variables taken by reference live until the test ends.
    auto hook = [&](int i) {
        return [&, i] {
            order.push_back(i);
            if (std::this_thread::get_id() != caller) elsewhere = true;
        };
    };
    // An after of -1 stands for a batch that waits for nothing. The last argument is the number
    // the hook records, and the calls below pass the batch's own position for it.
    auto cut = [&](const std::string& src, const std::string& dst, int after, int i) {
        return RunBatch{d.path(), {{"gdal_translate", {"-q", src, "./" + dst}, ""}}, after, hook(i)};
    };
    for (ToolRoad road : {ToolRoad::InProcess, ToolRoad::Process}) {
        SCOPED_TRACE(roadName(road));
        onRoad(road, [&] {
            order.clear();
            RunResult r = WriteRunBats({cut("s.tif", "a.tif", -1, 0), cut("a.tif", "b.tif", 0, 1),
                                        cut("s.tif", "c.tif", -1, 2), cut("c.tif", "e.tif", 2, 3)},
                                       Preamble::Full, 4);
            EXPECT_TRUE(r.ok) << r.message;
            // Batch 2 waits for nothing and could begin while batch 1 still waits for a.tif, yet
            // the announcements must follow the list.
            EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3}));
            order.clear();
            r = WriteRunBats({cut("missing.tif", "x.tif", -1, 0), cut("x.tif", "y.tif", 0, 1)}, Preamble::Full, 4);
            EXPECT_FALSE(r.ok);
            // Batch 0 is announced although it fails, because it did start. Batch 1 depends on it
            // and must stay silent.
            EXPECT_EQ(order, (std::vector<int>{0}));
        });
    }
    EXPECT_FALSE(elsewhere);
}

// Many library calls side by side as the first thing a program does: the
// writers' first requests for their option lists meet at once (JPEG builds
// its list then, without a lock). Each round is a fresh child process, as
// that happens once a process, and every child must cut all its tiles and
// exit normally.
TEST(Runner, ColdWritersTakeSideBySideCalls) {
    orvtest::TempDir d;
    orvtest::makeGeoTiff(d.file("s.tif"), 2048, 2048, 3, 10, 50, 0.01, 0.01, 4326);
    const int rounds = 8;
    for (int round = 0; round < rounds; ++round) {
        const std::string dir = d.file("round" + std::to_string(round));
        std::filesystem::create_directory(dir);
        // Forking also keeps a crash in the library calls out of the test process, where it would
        // end the remaining tests as well.
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        // The child has to leave through _exit below. Returning would let it carry on with the
        // test run it inherited, and a normal exit would run the parent's exit handlers and flush
        // its copied output buffers.
        if (pid == 0) {
            setToolRoad(ToolRoad::InProcess);
            std::vector<RunBatch> batches;
            const char* formats[] = {"JPEG", "JPEG", "JPEG", "JPEG", "JPEG", "JPEG", "PNG", "GTiff"};
            // The eight formats are used twice, giving twelve JPEG, two PNG and two GTiff writers.
            // The windows start at 64 * i, so the last covers columns 960 to 1983 and still fits
            // into the 2048-pixel source.
            for (int i = 0; i < 16; ++i) {
                const std::string fmt = formats[i % 8];
                const std::string out = "./t" + std::to_string(i) + (fmt == "JPEG" ? ".jpg" : fmt == "PNG" ? ".png" : ".tif");
                // The GTiff writer has its own name for the option that writes a world file, so
                // the side option depends on the format.
                const std::string side = fmt == "GTiff" ? "TFW=YES" : "WORLDFILE=ON";
                // The work folder is the round's own folder, so the shared source is reached one
                // level up and rounds do not meet each other's tiles.
                batches.push_back({dir,
                                   {{"gdal_translate",
                                     {"-co", side, "-srcwin", std::to_string(64 * i), "0", "1024", "1024", "-outsize",
                                      "256", "256", "-of", fmt, "../s.tif", out},
                                     ""}}});
            }
            const RunResult r = WriteRunBats(batches, Preamble::Full, 8);
            ::_exit(r.ok ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        // The exit status means something only for a child that ended normally, so WIFEXITED is
        // asked first and a death by signal is reported separately.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << (WIFSIGNALED(status) ? "killed by signal " + std::to_string(WTERMSIG(status)) : "exit status " + std::to_string(WEXITSTATUS(status)));
    }
}

// The record folders of instances that no longer run are cleared: what
// lies in them goes, links removed but never followed; a running instance's
// folder and other names stay.
TEST(Runner, RecordsOfEndedInstancesAreCleared) {
    namespace fs = std::filesystem;
    orvtest::TempDir d;
    const std::string runs = d.file("runs");
    // A child that ends at once supplies a process id that was real and no longer runs. It must be
    // waited for, since an ended child that has not been collected still counts as an existing
    // process.
    pid_t ended = ::fork();
    ASSERT_GE(ended, 0);
    if (ended == 0) ::_exit(0);
    ASSERT_EQ(::waitpid(ended, nullptr, 0), ended);
    // The folders are named after process ids: the stale one after the ended child, the live one
    // after this test process. "notes" is no number and so belongs to no instance.
    const std::string stale = runs + "/" + std::to_string(ended);
    const std::string alive = runs + "/" + std::to_string(::getpid());
    fs::create_directories(stale + "/3");
    fs::create_directories(alive);
    fs::create_directories(runs + "/notes");
    orvtest::writeFile(stale + "/3/run.bat", "echo");
    fs::create_directories(d.file("outside"));
    orvtest::writeFile(d.file("outside/keep.txt"), "mine");
    // Clearing the stale folder by following this link would delete keep.txt, which is why its
    // content is read afterwards.
    fs::create_directory_symlink(d.file("outside"), stale + "/link");

    clearStaleRecords(runs);
    // symlink_status looks at the name itself without following a link, so nothing of any kind may
    // remain under it.
    EXPECT_FALSE(fs::exists(fs::symlink_status(stale)));
    EXPECT_EQ(orvtest::readFile(d.file("outside/keep.txt")), "mine");
    EXPECT_TRUE(fs::exists(alive));
    EXPECT_TRUE(fs::exists(runs + "/notes"));
}

// A cache cleaner that takes the program's record folder away mid-session
// does not stop later tool runs: the folder is made again.
TEST(Runner, RecordFolderRemovedWhileRunningIsMadeAgain) {
    namespace fs = std::filesystem;
    const std::string records = runRecordFolder();
    ASSERT_FALSE(records.empty());
    // An earlier run in this process may already have used the folder, so a path remembered as
    // created must not be relied on in the next run.
    fs::remove_all(records);
    orvtest::TempDir d;
    RunResult r = WriteRunBat(d.path(), {{"sh", {"-c", "echo made > made.txt"}, ""}});
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(orvtest::readFile(d.file("made.txt")), "made\n");
    EXPECT_TRUE(fs::is_directory(records));
}

// The output size a command asks for, as the pixel budget and the check of
// written images read it: pixels only, the last "-outsize" counting.
TEST(Runner, OutputSizeOfACommand) {
    struct Case {
        std::vector<std::string> args;
        bool found;
        long long w, h;
    };
    // Percentages and a zero height give no pixel size, and neither does a command without the
    // option. With two -outsize options the later 512 by 256 replaces 64 by 64. The last case ends
    // after the width, so the search must not read past the end of the arguments.
    const Case cases[] = {
        {{"-outsize", "256", "128", "a.tif", "./b.tif"}, true, 256, 128},
        {{"-outsize", "50%", "50%", "a.tif", "./b.tif"}, false, 0, 0},
        {{"-outsize", "256", "0", "a.tif", "./b.tif"}, false, 0, 0},
        {{"-outsize", "64", "64", "-outsize", "512", "256", "a.tif", "./b.tif"}, true, 512, 256},
        {{"-of", "PNG", "a.tif", "./b.png"}, false, 0, 0},
        {{"-outsize", "256"}, false, 0, 0},
    };
    for (const Case& c : cases) {
        long long w = 0, h = 0;
        EXPECT_EQ(outputSize({"gdal_translate", c.args, ""}, w, h), c.found) << c.args[1];
        // The sizes are compared only for commands that have one; what w and h hold after a false
        // answer is left open.
        if (c.found) {
            EXPECT_EQ(w, c.w);
            EXPECT_EQ(h, c.h);
        }
    }
}
