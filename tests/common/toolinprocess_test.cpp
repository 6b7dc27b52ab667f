// Which commands the runner takes in-process, and how it splits them into
// options and file names resolved in the work folder: a command the library
// form might read otherwise goes as a process.
#include "common/toolinprocess.h"
#include "testutil.h"

#include <gtest/gtest.h>

using namespace orv;

// Each row is planned against the same temporary folder, and its yes-or-no answer is checked
// before anything else. A refused row ends there, so the content of the call is compared only for
// accepted rows.
TEST(InProcessPlan, TakesOnlyWhatTheLibraryReadsTheSameWay) {
    orvtest::TempDir d;
    const std::string wd = d.path();
    // The row that passes prj.txt to -a_srs needs this file, since its case is an option value
    // that names something present in the work folder. Inputs such as s.tif are not created, so
    // the accepted rows also show that planning does not need them to exist.
    orvtest::writeFile(d.file("prj.txt"), "EPSG:4326");
    using V = std::vector<std::string>;
    using Tool = InProcessCall::Tool;
    struct Case {
        const char* what;
        ToolCommand cmd;
        bool inProcess;
        // In refused rows this is only a filler and is not compared: the gdal_contour row carries
        // Translate.
        Tool tool;
        // A relative name is joined to the folder without being tidied, so "./t.png" is expected
        // as wd + "/./t.png", while "/data/s.tif" stays as it is.
        V files;   // resolved, in command order
        V options; // the rest, unchanged
    };
    const Case cases[] = {
        {"translate with option values",
         {"gdal_translate", {"-srcwin", "0", "0", "256", "256", "-of", "PNG", "s.tif", "./t.png"}, ""},
         true, Tool::Translate, {wd + "/s.tif", wd + "/./t.png"},
         {"-srcwin", "0", "0", "256", "256", "-of", "PNG"}},
        {"absolute names stay", {"gdal_translate", {"-q", "/data/s.tif", "/out/t.tif"}, ""}, true, Tool::Translate,
         {"/data/s.tif", "/out/t.tif"}, {"-q"}},
        {"ogr2ogr names the destination first",
         {"ogr2ogr", {"-f", "ESRI Shapefile", "out.shp", "in.gml"}, ""}, true, Tool::VectorTranslate,
         {wd + "/out.shp", wd + "/in.gml"}, {"-f", "ESRI Shapefile"}},
        {"gdalwarp with two sources", {"gdalwarp", {"-t_srs", "EPSG:3857", "a.tif", "b.tif", "./w.tif"}, ""}, true,
         Tool::Warp, {wd + "/a.tif", wd + "/b.tif", wd + "/./w.tif"}, {"-t_srs", "EPSG:3857"}},
        {"ogr2ogr with a layer name", {"ogr2ogr", {"out.shp", "in.gml", "roads"}, ""}, false, Tool::VectorTranslate,
         {}, {}},
        {"open option", {"gdal_translate", {"-oo", "NUM_THREADS=2", "s.tif", "./t.tif"}, ""}, false, Tool::Translate,
         {}, {}},
        {"config option", {"gdal_translate", {"--config", "GDAL_CACHEMAX", "8", "s.tif", "./t.tif"}, ""}, false,
         Tool::Translate, {}, {}},
        {"update mode", {"ogr2ogr", {"-update", "-append", "out.shp", "in.gml"}, ""}, false, Tool::VectorTranslate,
         {}, {}},
        {"connection string", {"gdal_translate", {"NETCDF:a.nc:v", "./t.tif"}, ""}, false, Tool::Translate, {}, {}},
        {"option value naming a work-folder file", {"gdal_translate", {"-a_srs", "prj.txt", "s.tif", "./t.tif"}, ""},
         false, Tool::Translate, {}, {}},
        {"tool named by its path", {"/usr/bin/gdal_translate", {"s.tif", "./t.tif"}, ""}, false, Tool::Translate, {},
         {}},
        {"another program", {"gdal_contour", {"-i", "10", "dem.tif", "./c.shp"}, ""}, false, Tool::Translate, {},
         {}},
        {"standard output to a file", {"ogr2ogr", {"out.shp", "in.gml"}, "log.txt"}, false, Tool::VectorTranslate, {},
         {}},
        {"option the parser refuses", {"gdal_translate", {"-no-such-option", "s.tif", "./t.tif"}, ""}, false,
         Tool::Translate, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh call for each row keeps one row's files and options out of the next comparison.
        InProcessCall call;
        // A wrong answer ends the whole test here, so the rows after it are not tried.
        ASSERT_EQ(planInProcess(c.cmd, wd, call), c.inProcess);
        if (!c.inProcess) continue;
        EXPECT_EQ(call.tool, c.tool);
        EXPECT_EQ(call.files, c.files);
        EXPECT_EQ(call.options, c.options);
    }
}
