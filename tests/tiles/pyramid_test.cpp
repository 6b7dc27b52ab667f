/*
 * Cuts tile pyramids of 1024, 2048 and 4096 pixels from generated rasters and checks the returned
 * result, the files on disk and the tiles' pixels. Each test fills a CutJob, by singleJob for one
 * image or by hand for a folder, and passes it to the entry point for its size together with a
 * writer and a status callback. RecordingWriter takes the place of the real writer, so the tests
 * see what it would be asked for without any KML being made. Refused jobs are recognised by zero
 * tool runs, an untouched folder and a writer that was not called.
 */
#include "tiles/pyramid.h"
#include "common/paths.h"
#include "intake/imagefolder.h"
#include "testutil.h"
#include "tilecheck.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace orv;
namespace fs = std::filesystem;

namespace {

// Files in dir with the given extension, sorted.
std::vector<std::string> filesWith(const std::string& dir, const std::string& ext) {
    // The extension is compared with its dot and its case. A missing folder gives an empty list,
    // so a check that no files are left also passes when the folder itself is absent; where that
    // matters, DirExists is checked as well.
    std::vector<std::string> out;
    std::error_code ec;
    for (auto& e : fs::directory_iterator(dir, ec))
        if (e.is_regular_file() && e.path().extension() == ext) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

// A writer that records what it was asked for.
struct RecordingWriter {
    std::vector<PyramidWriteRequest> calls;
    // Success by default; the text is what the 2048 test expects back in the result's statlab.
    WriteOutcome outcome{true, "", "KML files were written successfully..."};
    PyramidWriter fn() {
        // The function refers to this object, so the recorder must outlive the run and stay where
        // it is. Requests are copied and can be read after the run.
        return [this](const PyramidWriteRequest& r) {
            calls.push_back(r);
            return outcome;
        };
    }
};

// Leaves job.paths unset: a test puts the pyramid's root into group1dir for 1024, root2048 for
// 2048 or root4096 for 4096. bands is the count as text with a leading blank, such as " 3".
CutJob singleJob(const std::string& path, const std::string& format, const std::string& ext, const std::string& bands) {
    CutJob j;
    j.singlemode = true;
    j.Projectimage = path;
    const ProjDirParts p = GetProjDir(path);
    j.projdir = p.dir;
    j.imagename = p.imagename;
    j.out.format = format;
    j.out.ext = ext;
    j.out.bands = bands;
    return j;
}

} // namespace

TEST(PyramidRules, NamesAndRefusals) {
    // Each number is a quadrant from 0 to 3, one per level below the top, so pic_3_0_2 lies three
    // levels down: quadrant 2 of quadrant 0 of quadrant 3.
    EXPECT_EQ(QuadPath("pic", {3, 0, 2}), "pic_3_0_2");
    EXPECT_EQ(QuadPath("pic", {}), "pic");
    EXPECT_EQ(tileBaseName("MAP.TIF"), "MAP");
    // The image extension is dropped whatever its case, and dropped again when it is doubled.
    EXPECT_EQ(tileBaseName("a.tif.tif"), "a");
    EXPECT_EQ(tileBaseName("pic1-2.png"), "pic1-2");

    struct FormatCase {
        const char* format;
        const char* bands;
        bool refused;
    };
    // JPEG takes 1, 3 or 4 bands but not 2 or 5, GIF takes 1 but not 3, and PNG takes 2 as well as
    // 4. A count of zero or no count at all is refused too.
    const FormatCase formats[] = {
        {"JPEG", " 3", false}, {"JPEG", " 2", true}, {"JPEG", " 1", false}, {"JPEG", " 4", false},
        {"JPEG", " 5", true},  {"PNG", " 2", false}, {"PNG", " 4", false}, {"GIF", " 1", false},
        {"GIF", " 3", true},   {"GTiff", " 2", false}, {"PNG", " 0", true}, {"PNG", "", true},
    };
    for (const auto& c : formats)
        EXPECT_EQ(!tileFormatProblem(c.format, c.bands).empty(), c.refused) << c.format << c.bands;

    struct NameCase {
        std::vector<std::string> images;
        int levels;
        bool clash;
    };
    // Two images clash when one's own base name equals a tile name of the other: the top tile of
    // pic_1.tif is pic_1, which is also quadrant 1 of pic.tif. With 4 levels names carry up to
    // three digits, so pic_1_0_3 clashes; with 3 levels they stop at two. pic_5 is free because 5
    // is no quadrant, and pic.png and pic.tif share one base name.
    const NameCase names[] = {
        {{"pic.tif", "pic_1.tif"}, 4, true},
        {{"pic_1_0_3.tif", "pic.tif"}, 4, true},
        {{"pic.tif", "pic_1_0_3.tif"}, 3, false},  // deeper than a 1024 pyramid names its tiles
        {{"pic.tif", "pic_5.tif"}, 4, false},
        {{"pic.png", "pic.tif"}, 4, true},
        {{"pic1-1.png", "pic2-1.png", "pic1-2.png", "pic11-1.png"}, 5, false},
    };
    // The failure message reads the first two names, so every row needs at least two images.
    for (const auto& c : names)
        EXPECT_EQ(!tileNameCollision(c.images, c.levels).empty(), c.clash) << c.images[0] << " " << c.images[1];
}

TEST(Pyramid2048, PngRunCutsEveryTileFromItsSourceWindow) {
    // The blanks and the ampersand end up in every path of this run, so a path that is split or
    // misread on its way to the tool makes the test fail.
    orvtest::TempDir d("orv 2048 & co");
    const std::string src = d.file("pic.tif");
    orvtest::makeGeoTiff(src, 2048, 2048, 3, 10, 50, 10.0 / 2048, 10.0 / 2048, 4326);
    CutJob job = singleJob(src, "PNG", "png", " 3");
    const std::string R = d.file("pic");
    job.paths.root2048 = R;
    RecordingWriter writer;
    std::vector<std::string> statuses;
    CutResult r = Command22_Click(job, {writer.fn(), [&](const std::string& s) { statuses.push_back(s); }});
    ASSERT_TRUE(r.ok) << r.message;
    // The count fits one run per file cut: 1+4+16+64 = 85 tiles and 4+16 = 20 intermediate pieces.
    EXPECT_EQ(r.toolRuns, 105);
    EXPECT_EQ(r.statlab, "KML files were written successfully...");
    EXPECT_NE(std::find(statuses.begin(), statuses.end(), "Transforming image 1 of 1 ... "), statuses.end());
    // This is the source's extension, not that of the tiles.
    EXPECT_EQ(r.fileext, "tif");

    EXPECT_EQ(r.paths.group1dir, R + "/Tgroup1");
    EXPECT_EQ(r.paths.sub1dir, R + "/Tgroup1/Sgroup1");
    EXPECT_EQ(r.paths.sub2dir, R + "/Tgroup1/Sgroup2");
    // Tgroup1.txt holds the tile extension and also marks the folder as a pyramid of this program,
    // which a later cut into the same root depends on. The other two hold just a blank; all end in
    // CR LF.
    EXPECT_EQ(orvtest::readFile(R + "/Tgroup1.txt"), "png\r\n");
    EXPECT_EQ(orvtest::readFile(R + "/Tgroup1/Sgroup1/Sgroup1.txt"), " \r\n");
    EXPECT_EQ(orvtest::readFile(R + "/Tgroup1/Sgroup2/Sgroup2.txt"), " \r\n");
    for (const char* k : {"/kml", "/Tgroup1/Sgroup1/kml", "/Tgroup1/Sgroup2/kml"}) EXPECT_TRUE(DirExists(R + k)) << k;

    // The top tile and its four quadrants share Tgroup1; the 16 tiles of the next level go to
    // Sgroup1 and the 64 deepest to Sgroup2.
    EXPECT_EQ(filesWith(R + "/Tgroup1", ".png"),
              (std::vector<std::string>{"pic.png", "pic_0.png", "pic_1.png", "pic_2.png", "pic_3.png"}));
    EXPECT_EQ(filesWith(R + "/Tgroup1/Sgroup1", ".png").size(), 16u);
    EXPECT_EQ(filesWith(R + "/Tgroup1/Sgroup2", ".png").size(), 64u);
    EXPECT_TRUE(orvtest::fileExists(R + "/Tgroup1/Sgroup2/pic_3_0_2.png"));
    // Intermediate pieces are gone; the world files of the 1024 pieces stay.
    EXPECT_TRUE(filesWith(R + "/kml", ".png").empty());
    EXPECT_TRUE(filesWith(R + "/Tgroup1/Sgroup1/kml", ".png").empty());
    EXPECT_EQ(filesWith(R + "/kml", ".wld"),
              (std::vector<std::string>{"pic_0.wld", "pic_1.wld", "pic_2.wld", "pic_3.wld"}));
    // World file for the top tile only.
    EXPECT_EQ(filesWith(R + "/Tgroup1", ".wld"), (std::vector<std::string>{"pic.wld"}));
    EXPECT_TRUE(filesWith(R + "/Tgroup1/Sgroup2", ".wld").empty());

    // The writer is called once per run, after the cutting, not once per image or tile.
    ASSERT_EQ(writer.calls.size(), 1u);
    const PyramidWriteRequest& w = writer.calls[0];
    EXPECT_EQ(w.size, 2048);
    EXPECT_TRUE(w.singlemode);
    EXPECT_EQ(w.root, R);
    EXPECT_EQ(w.tileExt, "png");
    EXPECT_EQ(w.paths.sub2dir, R + "/Tgroup1/Sgroup2");

    // Tells the comparison which folder holds each level, with 0 for the top tile; it must agree
    // with the counts checked above.
    auto folder = [&](int level) {
        return level < 2 ? R + "/Tgroup1" : level == 2 ? R + "/Tgroup1/Sgroup1" : R + "/Tgroup1/Sgroup2";
    };
    EXPECT_EQ(tilecheck::expectPyramidMatches(src, 2048, "pic", "png", folder, 3), 85);
}

TEST(Pyramid2048, FailuresStopBeforeTheWriter) {
    orvtest::TempDir d;
    RecordingWriter writer;
    // A source the tool cannot read.
    CutJob job = singleJob(d.file("gone.tif"), "PNG", "png", " 3");
    // The root is set as for a good job, so that the unreadable source is what fails, and the
    // message must name the tool.
    job.paths.root2048 = d.file("gone");
    // The status callback is left empty here; a run must do without one.
    CutResult r = Command22_Click(job, {writer.fn(), {}});
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.message.find("gdal_translate"), std::string::npos) << r.message;
    EXPECT_EQ(r.statlab, "...");
    EXPECT_TRUE(writer.calls.empty());

    // Two bands cannot become JPEG tiles: refused before anything is made.
    orvtest::makeGeoTiff(d.file("two.tif"), 2048, 2048, 2, 10, 50, 0.001, 0.001, 4326);
    job = singleJob(d.file("two.tif"), "JPEG", "jpg", " 2");
    job.paths.root2048 = d.file("two");
    r = Command22_Click(job, {writer.fn(), {}});
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.message.find("JPEG"), std::string::npos) << r.message;
    EXPECT_FALSE(DirExists(d.file("two")));
    // Zero runs tell a refusal made beforehand from a tool that failed. The recorder serves both
    // halves of the test, so the last check covers both.
    EXPECT_EQ(r.toolRuns, 0);
    EXPECT_TRUE(writer.calls.empty());
}

TEST(Pyramid1024, SinglePngRunAndTransparencyForcesPng) {
    orvtest::TempDir d;
    const std::string src = d.file("pic.tif");
    orvtest::makeGeoTiff(src, 1024, 1024, 3, 10, 50, 0.001, 0.001, 4326);
    CutJob job = singleJob(src, "JPEG", "jpg", " 3");
    job.out.transparent = true;  // cuts PNG whatever the format said
    const std::string R = d.file("pic");
    // For a 1024 job group1dir is the root itself, and the run makes Tgroup1 below it. In the
    // results of the larger sizes group1dir names the Tgroup1 folder.
    job.paths.group1dir = R;
    RecordingWriter writer;
    CutResult r = Command2_Click(job, {writer.fn(), {}});
    ASSERT_TRUE(r.ok) << r.message;
    // The result carries the format really used, so later steps must take format and extension
    // from r.out and not from the job.
    EXPECT_EQ(r.out.format, "PNG");
    EXPECT_EQ(r.out.ext, "png");
    // 1+4+16 = 21 tiles and 4 intermediate pieces.
    EXPECT_EQ(r.toolRuns, 25);
    EXPECT_EQ(orvtest::readFile(R + "/Tgroup1.txt"), "png\r\n");
    EXPECT_EQ(r.paths.sub1dir, R + "/Tgroup1/Sgroup1");
    // All three levels of this size lie in one folder, so both paths name it and no Sgroup2 is
    // made.
    EXPECT_EQ(r.paths.sub2dir, r.paths.sub1dir);
    EXPECT_TRUE(DirExists(R + "/kml"));
    EXPECT_FALSE(DirExists(R + "/Tgroup1/Sgroup2"));
    EXPECT_EQ(filesWith(R + "/Tgroup1/Sgroup1", ".png").size(), 21u);
    EXPECT_TRUE(filesWith(R + "/Tgroup1/Sgroup1/kml", ".png").empty());
    ASSERT_EQ(writer.calls.size(), 1u);
    EXPECT_EQ(writer.calls[0].size, 1024);
    EXPECT_EQ(writer.calls[0].root, R);
    EXPECT_EQ(tilecheck::expectPyramidMatches(src, 1024, "pic", "png", [&](int) { return R + "/Tgroup1/Sgroup1"; }, 3),
              21);
}

TEST(Pyramid1024, FolderModeUsesTheNamesAsListed) {
    orvtest::TempDir d;
    orvtest::makeGeoTiff(d.file("MAP.TIF"), 1024, 1024, 1, 10, 50, 0.001, 0.001, 4326);
    // West is 10 + 1024 * 0.001 = 11.024, so this image adjoins the first on its east side.
    orvtest::makeGeoTiff(d.file("b.tif"), 1024, 1024, 1, 11.024, 50, 0.001, 0.001, 4326);
    CutJob job;
    job.singlemode = false;
    job.images = listFolderImages(d.path());
    // The flag is only handed on to the writer. The recorder deletes nothing and the cut must not
    // either, since the sources are read again below to check the tiles.
    job.deleteImages = true;
    // In folder mode the root is the images' own folder, which holds files but no marker and is
    // still accepted.
    job.paths.group1dir = d.path();
    job.out.format = "PNG";
    job.out.ext = "png";
    job.out.bands = " 1";
    RecordingWriter writer;
    std::vector<std::string> statuses;
    CutResult r = Command2_Click(job, {writer.fn(), [&](const std::string& s) { statuses.push_back(s); }});
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_NE(std::find(statuses.begin(), statuses.end(), "Transforming image 2 of 2 ... "), statuses.end());
    ASSERT_EQ(writer.calls.size(), 1u);
    EXPECT_FALSE(writer.calls[0].singlemode);
    // Names keep their case and extension, and upper case sorts before lower case. The tiles drop
    // the extension, as the MAP and b below show.
    EXPECT_EQ(writer.calls[0].images, (std::vector<std::string>{"MAP.TIF", "b.tif"}));
    EXPECT_TRUE(writer.calls[0].deleteImages);
    const std::string s1 = d.file("Tgroup1/Sgroup1");
    EXPECT_EQ(tilecheck::expectPyramidMatches(d.file("MAP.TIF"), 1024, "MAP", "png", [&](int) { return s1; }, 1), 21);
    EXPECT_EQ(tilecheck::expectPyramidMatches(d.file("b.tif"), 1024, "b", "png", [&](int) { return s1; }, 1), 21);
}

TEST(Pyramid1024, CollidingTileNamesAreRefused) {
    orvtest::TempDir d;
    orvtest::makeGeoTiff(d.file("pic.tif"), 1024, 1024, 1, 10, 50, 0.001, 0.001, 4326);
    // Its top tile would be named pic_1, the name of quadrant 1 of pic.tif, and both would be
    // written to the same folder.
    orvtest::makeGeoTiff(d.file("pic_1.tif"), 1024, 1024, 1, 11, 50, 0.001, 0.001, 4326);
    CutJob job;
    job.singlemode = false;
    job.images = listFolderImages(d.path());
    job.paths.group1dir = d.path();
    job.out = {"PNG", "png", false, " 1"};
    RecordingWriter writer;
    CutResult r = Command2_Click(job, {writer.fn(), {}});
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.message.find("pic_1.tif"), std::string::npos) << r.message;
    EXPECT_EQ(r.toolRuns, 0);
    EXPECT_FALSE(DirExists(d.file("Tgroup1")));
    EXPECT_TRUE(writer.calls.empty());
}

// A single image's pyramid goes into a folder named after it. A folder of
// that name which holds no pyramid of this program's (no Tgroup1.txt) is
// the user's: the cut is refused, naming it, before anything is written
// into it, even where a file of it bears the name of a piece the cut would
// write and then delete. An empty folder of that name takes the pyramid.
TEST(Pyramid, AUsersFolderAtTheRootsNameIsRefused) {
    orvtest::TempDir d;
    const std::string src = d.file("pic.tif");
    orvtest::makeGeoTiff(src, 1024, 1024, 3, 10, 50, 0.001, 0.001, 4326);
    const std::string R = d.file("pic");
    fs::create_directories(R + "/kml");
    orvtest::writeFile(R + "/notes.txt", "the user's notes");
    orvtest::writeFile(R + "/kml/pic_0.png", "the user's picture at a piece's name");
    // The snapshot covers the source image as well as the user's folder, and serves all three
    // sizes because none of them may change anything.
    const auto before = orvtest::folderContents(d.path());
    for (const int size : {1024, 2048, 4096}) {
        SCOPED_TRACE(size);
        CutJob job = singleJob(src, "PNG", "png", " 3");
        // Each size reads its root from a different member; the same folder must be refused
        // through all three.
        if (size == 4096) job.paths.root4096 = R;
        else if (size == 2048) job.paths.root2048 = R;
        else job.paths.group1dir = R;
        RecordingWriter writer;
        const CutResult r = cutPyramid(size, job, {writer.fn(), {}});
        EXPECT_FALSE(r.ok);
        EXPECT_NE(r.message.find("The folder " + R + " already exists"), std::string::npos) << r.message;
        EXPECT_EQ(r.statlab, "...");
        EXPECT_EQ(r.toolRuns, 0);
        EXPECT_TRUE(writer.calls.empty());
        // Compared inside EXPECT_TRUE because EXPECT_EQ would print both maps, image bytes
        // included, on failure.
        EXPECT_TRUE(orvtest::folderContents(d.path()) == before) << "the folder changed";
    }

    fs::remove_all(R);
    fs::create_directories(R);
    CutJob job = singleJob(src, "PNG", "png", " 3");
    job.paths.group1dir = R;
    RecordingWriter writer;
    const CutResult r = Command2_Click(job, {writer.fn(), {}});
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(orvtest::readFile(R + "/Tgroup1.txt"), "png\r\n");
    // Its own pyramid is cut again in place.
    orvtest::writeFile(R + "/notes.txt", "notes kept beside the pyramid");
    // The folder is no longer empty, so it is the marker from the first cut that lets this one
    // through; files that are not the pyramid's must survive it.
    ASSERT_TRUE(Command2_Click(job, {writer.fn(), {}}).ok);
    EXPECT_EQ(orvtest::readFile(R + "/notes.txt"), "notes kept beside the pyramid");
}

TEST(Pyramid4096, FiveLevelsFromQuartersAndPieces) {
    orvtest::TempDir d;
    const std::string src = d.file("pic.tif");
    orvtest::makeGeoTiff(src, 4096, 4096, 1, 10, 50, 0.001, 0.001, 4326);
    CutJob job = singleJob(src, "PNG", "png", " 1");
    // A quarter left by an earlier run (whose marker is there) is not cut
    // again.
    const std::string R = d.file("pic");
    fs::create_directories(R + "/Tgroup2/kml");
    // Without this marker the folder made above would count as the user's and the run would be
    // refused.
    orvtest::writeFile(R + "/Tgroup1.txt", "png\r\n");
    // A readable raster of a quarter's size, made as a TIFF and then renamed: GDAL goes by
    // content, so a run that picked up every .png in the folder would cut it without an error and
    // leave old_0_0.png, which is checked for below.
    orvtest::makeGeoTiff(R + "/Tgroup2/kml/old_0.png.tif", 2048, 2048, 1, 10, 50, 0.001, 0.001, 4326);
    fs::rename(R + "/Tgroup2/kml/old_0.png.tif", R + "/Tgroup2/kml/old_0.png");
    RecordingWriter writer;
    std::vector<std::string> statuses;
    CutResult r = Command20_Click(job, {writer.fn(), [&](const std::string& s) { statuses.push_back(s); }});
    ASSERT_TRUE(r.ok) << r.message;
    ASSERT_FALSE(statuses.empty());
    EXPECT_EQ(statuses.front(), "Transforming image 1 of 1 ... ");
    EXPECT_FALSE(orvtest::fileExists(R + "/Tgroup1/old_0_0.png"));
    // The job named no root, so this one was derived from the image's folder and base name.
    EXPECT_EQ(r.paths.root4096, R);
    EXPECT_EQ(r.paths.root2048, R + "/Tgroup2");
    EXPECT_EQ(r.paths.group1dir, R + "/Tgroup1");
    // 1+4+16+64+256 = 341 tiles and 4+16+64 = 84 intermediate pieces; the old quarter adds none.
    EXPECT_EQ(r.toolRuns, 425);
    EXPECT_EQ(orvtest::readFile(R + "/pic.txt"), " \r\n");
    EXPECT_EQ(orvtest::readFile(R + "/Tgroup1.txt"), "png\r\n");
    EXPECT_EQ(orvtest::readFile(R + "/Tgroup2/Tgroup2.txt"), " \r\n");
    EXPECT_FALSE(DirExists(R + "/kml"));
    EXPECT_TRUE(DirExists(R + "/Tgroup1/kml"));
    EXPECT_EQ(filesWith(R + "/Tgroup2", ".png").size(), 5u);
    // Four quarters of this run and the old one, which stays but has no world file, hence 5
    // pictures and 4 world files.
    EXPECT_EQ(filesWith(R + "/Tgroup2/kml", ".png").size(), 5u);
    EXPECT_EQ(filesWith(R + "/Tgroup2/kml", ".wld").size(), 4u);
    // These 16 are the 1024 pieces, kept with their world files, and not tiles. The tiles of
    // levels 2 and 3 lie together in Sgroup1 (16+64 = 80), and level 4 has its 256 in Sgroup2.
    EXPECT_EQ(filesWith(R + "/Tgroup1", ".png").size(), 16u);
    EXPECT_EQ(filesWith(R + "/Tgroup1", ".wld").size(), 16u);
    EXPECT_EQ(filesWith(R + "/Tgroup1/Sgroup1", ".png").size(), 80u);
    EXPECT_EQ(filesWith(R + "/Tgroup1/Sgroup2", ".png").size(), 256u);
    EXPECT_TRUE(filesWith(R + "/Tgroup1/Sgroup1/kml", ".png").empty());
    ASSERT_EQ(writer.calls.size(), 1u);
    EXPECT_EQ(writer.calls[0].size, 4096);
    EXPECT_EQ(writer.calls[0].root, R);
    auto folder = [&](int level) {
        return level < 2 ? R + "/Tgroup2" : level < 4 ? R + "/Tgroup1/Sgroup1" : R + "/Tgroup1/Sgroup2";
    };
    EXPECT_EQ(tilecheck::expectPyramidMatches(src, 4096, "pic", "png", folder, 1), 341);
}

TEST(Pyramid1024, FormatsAndBandCounts) {
    struct Case {
        const char* format;
        const char* ext;
        int bands;
        bool transparent;
        int tileBands;
        const char* worldFile; // beside the top tile; "" when none
    };
    // The third number is the source's band count and the fifth the tiles': a JPEG cut from 4
    // bands keeps 3, while a transparent PNG keeps all 4.
    const Case cases[] = {
        {"GTiff", "tif", 3, false, 3, ""},  // the GTiff top tile is asked for no world file
        {"GIF", "gif", 1, false, 1, "pic.wld"},
        {"JPEG", "jpg", 4, false, 3, "pic.wld"},
        {"PNG", "png", 4, true, 4, ""},
    };
    for (const auto& c : cases) {
        // A new folder for each case, so that no format finds the pyramid of the one before at its
        // root.
        orvtest::TempDir d;
        const std::string src = d.file("pic.tif");
        orvtest::makeGeoTiff(src, 1024, 1024, c.bands, 10, 50, 0.001, 0.001, 4326);
        CutJob job = singleJob(src, c.format, c.ext, " " + std::to_string(c.bands));
        job.out.transparent = c.transparent;
        job.paths.group1dir = d.file("pic");
        // Neither a writer nor a status callback is given, and the cut must still succeed.
        CutResult r = Command2_Click(job, {});
        ASSERT_TRUE(r.ok) << c.format << ": " << r.message;
        const std::string s1 = d.file("pic/Tgroup1/Sgroup1");
        EXPECT_EQ(filesWith(s1, std::string(".") + c.ext).size(), 21u) << c.format;
        // pic_3_1 is on the deepest level of a 1024 pyramid. There is one checksum per band, so
        // their number is the tile's band count.
        EXPECT_EQ(tilecheck::fileChecksums(s1 + "/pic_3_1." + c.ext).size(), static_cast<size_t>(c.tileBands))
            << c.format;
        if (*c.worldFile) EXPECT_TRUE(orvtest::fileExists(s1 + "/" + c.worldFile)) << c.format;
        else EXPECT_TRUE(filesWith(s1, ".wld").empty()) << c.format;
    }
}
